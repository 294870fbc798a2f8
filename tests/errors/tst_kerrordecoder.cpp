// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors/kerrordecoder.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Checks the text that kerrordecoder_describe() gives for a numeric error code, in two ways. A
// table pairs chosen codes with their exact texts: the ends of each group, the kinds within it and
// neighbours just outside. A sweep over the whole 16-bit range then checks the wording and the
// form of the fallback texts, without knowing which text belongs to which code. Both go through
// the free describe() helper, so the decoder is called in one place.
class TestKErrorDecoder : public QObject
{
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
    void everySixteenBitCodeReadsAsVocabulary();
};

namespace {

// Shares its name with the test slot. Inside a member function the plain name finds the slot, so
// the tests call this one as ::describe().
QString describe(quint32 code)
{
    return QString::fromStdString(kerrordecoder_describe(KErrorCode(code)));
}

// Adds one table row. The code in hexadecimal becomes part of the row name, so rows that share a
// label stay apart in a test report: "exact 0x100" and "exact 0x101".
void row(const char *label, quint32 code, const char *text)
{
    QTest::addRow("%s 0x%X", label, code) << code << QString::fromLatin1(text);
}

QString number(quint32 code)
{
    return QString::number(code);
}

} // namespace

void TestKErrorDecoder::describe_data()
{
    // The column type has to match what the rows stream in and what describe() fetches. row()
    // takes a quint32, so plain int literals in the calls below are converted before they reach
    // the table.
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");

    // ADC: unit in bits 10..4, kind in bits 3..0; kinds without a text read as unknown codes.
    row("adc first", 0x8000, "ADC 0 initialization error");
    // 32849 is 0x8000 + 81, and 81 is (5 << 4) + 1: unit 5, kind 1.
    row("adc kind 1", 32849, "ADC 5 conversion timeout");
    row("adc kind 2", 0x8000 + (64 << 4) + 2, "ADC 64 conversion result inaccurate");
    row("adc kind 3", 0x8000 + (127 << 4) + 3, "ADC 127 communication error");
    // Kind 4 of unit 0 is the first kind without a text. The fallback names the whole code, not
    // the unit.
    row("adc kind 4", 32772, "Unknown error code 32772");
    // Unit 127 with kind 15, the highest value the eleven low bits can hold. The next code,
    // 0x8800, is already outside the group.
    row("adc last", 0x87FF, "Unknown error code 34815");
    row("after adc", 0x8800, "Unknown error code 34816");

    // DAC: the kind bits are not used.
    row("dac first", 0x9000, "DAC 0 error");
    // The code is 0x9039. Its low four bits hold 9, yet the text depends on the 3 in the bits
    // above them alone.
    row("dac kind bits ignored", 0x9000 + (3 << 4) + 9, "DAC 3 error");
    // 38911 is 0x97FF, unit 127 with all kind bits set. It still has a text, unlike the last ADC
    // code.
    row("dac last", 38911, "DAC 127 error");
    row("before dac", 0x8FFF, "Unknown error code 36863");
    row("after dac", 0x9800, "Unknown error code 38912");

    // CAN: unit in bits 7..4, kind in bits 3..0.
    row("can first", 0xA100, "CAN 0 initialization error");
    row("can kind 1", 0xA100 + (1 << 4) + 1, "CAN 1 receive buffer overrun");
    row("can kind 2", 0xA100 + (9 << 4) + 2, "CAN 9 transmit buffer full");
    row("can kind 3", 0xA100 + (10 << 4) + 3, "CAN 10 status bus error receive");
    row("can kind 4", 0xA100 + (4 << 4) + 4, "CAN 4 status bus error transmit");
    row("can kind 5", 0xA100 + (5 << 4) + 5, "CAN 5 status bus heavy");
    // 41254 is 0xA126: unit 2 in the upper four bits of the low byte, kind 6 in the lower four.
    row("can kind 6", 41254, "CAN 2 address conflict");
    row("can kind 7", 0xA100 + (15 << 4) + 7, "CAN 15 connection aborted");
    // 41224 is 0xA108, unit 0 with kind 8, one past the last kind that has a text.
    row("can kind 8", 41224, "Unknown error code 41224");
    row("can last", 0xA1FF, "Unknown error code 41471");
    row("before can", 0xA0FF, "Unknown error code 41215");

    // Groups with a number and no kind.
    row("generator first", 0xB000, "Error generator 0");
    row("generator 5", 45061, "Error generator 5");
    row("generator last", 0xB0FF, "Error generator 255");
    row("after generator", 0xB100, "Unknown error code 45312");
    row("temperature first", 0xC800, "Error temperature sensor 0");
    // 51231 is 0xC800 + 31. This group holds 32 numbers, not 256 like the generators, so 51232
    // must fall back.
    row("temperature last", 51231, "Error temperature sensor 31");
    row("after temperature", 51232, "Unknown error code 51232");
    row("fan first", 0xCC00, "Error fan 0");
    // The fan group ends right where the relay group begins: 0xCCFF is fan 255 and 0xCD00 is relay
    // 0. A range that is one too long or too short shows up in one of these two rows.
    row("fan last", 0xCCFF, "Error fan 255");
    row("before fan", 0xCBFF, "Unknown error code 52223");
    row("relay first", 0xCD00, "Error relay 0");
    // 52495 is 0xCD00 + 15, the last of 16 relays.
    row("relay last", 52495, "Error relay 15");
    row("after relay", 0xCD10, "Unknown error code 52496");
    row("debug first", 0x0400, "Debug code 0");
    row("debug 5", 1029, "Debug code 5");
    row("debug last", 0x04FF, "Debug code 255");
    row("before debug", 0x03FF, "Unknown error code 1023");
    row("after debug", 0x0500, "Unknown error code 1280");

    // Board analog supply: board in bits 7..6, kind in bits 5..0.
    row("analog first", 0xC100, "Board 0 internal analog supply positive 1 to high");
    row("analog kind 1", 0xC100 + (1 << 6) + 1, "Board 1 internal analog supply positive 1 to low");
    row("analog kind 2", 0xC100 + (2 << 6) + 2, "Board 2 internal analog supply negative 1 to high");
    row("analog kind 3", 0xC100 + (3 << 6) + 3, "Board 3 internal analog supply negative 1 to low");
    row("analog kind 4", 0xC100 + (0 << 6) + 4, "Board 0 internal analog supply positive 2 to high");
    row("analog kind 5", 0xC100 + (1 << 6) + 5, "Board 1 internal analog supply positive 2 to low");
    row("analog kind 6", 0xC100 + (2 << 6) + 6, "Board 2 internal analog supply negative 2 to high");
    row("analog kind 7", 0xC100 + (3 << 6) + 7, "Board 3 internal analog supply negative 2 to low");
    // 49544 is 0xC100 + 136, and 136 is (2 << 6) + 8: board 2, kind 8.
    row("analog kind 8", 49544, "Board 2 internal analog supply DC link to high");
    row("analog kind 9", 0xC100 + (1 << 6) + 9, "Board 1 internal analog supply DC link to low");
    // Kind 10 has a text of its own form, without the word "analog". The board number is still
    // taken from bits 7..6, as the next row shows with board 3.
    row("analog kind 10", 49418, "Board 0 internal supply error");
    row("analog kind 10 board 3", 0xC100 + (3 << 6) + 10, "Board 3 internal supply error");
    // 49483 is 0xC100 + 75, which is board 1 with kind 11. From this kind on the group uses its
    // own fallback wording, which differs from the general "Unknown error code" and leaves the
    // board out.
    row("analog kind 11", 49483, "Unknown internal analog supply error code 49483");
    row("analog last", 0xC1FF, "Unknown internal analog supply error code 49663");

    // Board digital supply: board in bits 7..6, kind in bits 5..0.
    row("digital first", 0xC200, "Board 0 internal digital supply +5.0 V to high");
    row("digital kind 1", 0xC200 + (2 << 6) + 1, "Board 2 internal digital supply +5.0 V to low");
    row("digital kind 2", 0xC200 + (3 << 6) + 2, "Board 3 internal digital supply +3.3 V to high");
    // 49731 is 0xC200 + 67, and 67 is (1 << 6) + 3: board 1, kind 3.
    row("digital kind 3", 49731, "Board 1 internal digital supply +3.3 V to low");
    row("digital kind 4", 0xC200 + (0 << 6) + 4, "Board 0 internal digital supply +1.8 V to high");
    row("digital kind 5", 0xC200 + (1 << 6) + 5, "Board 1 internal digital supply +1.8 V to low");
    row("digital kind 6", 0xC200 + (2 << 6) + 6, "Board 2 internal digital supply +1.0 V to high");
    row("digital kind 7", 0xC200 + (3 << 6) + 7, "Board 3 internal digital supply +1.0 V to low");
    // 49864 is 0xC200 + 200, board 3 with kind 8. The digital kinds end at 7, so this one falls
    // back although kind 8 has a text in the analog group.
    row("digital kind 8", 49864, "Unknown internal digital supply error code 49864");
    row("digital last", 0xC2FF, "Unknown internal digital supply error code 49919");

    // Channel status: channel in bits 13..7, kind in bits 6..0.
    row("channel first", 16384, "Channel 0 Calibration data is bad");
    row("channel kind 1", 16385, "Channel 0 Arc number exceeded");
    row("channel kind 2", 0x4000 + (1 << 7) + 2, "Channel 1 Flashover number exceeded");
    row("channel kind 3", 0x4000 + (2 << 7) + 3, "Channel 2 Voltage measure error");
    row("channel kind 4", 0x4000 + (4 << 7) + 4, "Channel 4 Current measure error");
    row("channel kind 5", 0x4000 + (10 << 7) + 5, "Channel 10 Voltage bounds lower exceeded");
    row("channel kind 6", 0x4000 + (20 << 7) + 6, "Channel 20 Current bounds lower exceeded");
    row("channel kind 7", 0x4000 + (50 << 7) + 7, "Channel 50 Voltage bounds upper exceeded");
    row("channel kind 8", 0x4000 + (99 << 7) + 8, "Channel 99 Current bounds upper exceeded");
    // 16777 is 0x4000 + 393, and 393 is (3 << 7) + 9: channel 3, kind 9.
    row("channel kind 9", 16777, "Channel 3 Current trip");
    row("channel kind 10", 0x4000 + (100 << 7) + 10, "Channel 100 Voltage limit exceeded");
    row("channel kind 11", 0x4000 + (126 << 7) + 11, "Channel 126 Current limit exceeded");
    row("channel kind 12", 0x4000 + (127 << 7) + 12, "Channel 127 Emergency off shutdown");
    row("channel kind 13", 0x4000 + (5 << 7) + 13, "Channel 5 High voltage cascade is broken");
    row("channel kind 14", 0x4000 + (6 << 7) + 14, "Channel 6 High voltage discharge circuit is broken");
    row("channel kind 15", 0x4000 + (127 << 7) + 15,
        "Channel 127 High voltage discharge circuit was not checked");
    // Kinds 0 to 15 have texts and kind 16 is the first without one. The fallback here says
    // "status error code", the third wording beside the analog and digital ones.
    row("channel kind 16", 0x4000 + 16, "Unknown status error code 16400");
    // 32767 is 0x7FFF, channel 127 with kind 127. The ADC group starts at the very next code.
    row("channel last", 32767, "Unknown status error code 32767");
    row("before channel", 0x3FFF, "Unknown error code 16383");

    // Codes that stand for one fault each.
    row("exact", 0, "No error");
    row("exact", 1, "Generating error list, request again soon");
    row("exact", 0x0100, "Error module is uninitialized");
    row("exact", 0x0101, "Error list is full");
    row("exact", 0x0200, "Memory alloc failed");
    row("exact", 0x0201, "Memory free failed");
    row("exact", 0x0202, "Memory stack overflow");
    row("exact", 0xA000, "Interface CAN error");
    row("exact", 0xA001, "Interface GPIB error");
    row("exact", 0xA002, "Interface Ethernet error");
    row("exact", 0xA003, "Interface USB error");
    row("exact", 0xA004, "Interface RS-232 error");
    row("exact", 0xA005, "Interface EtherCAT error");
    row("exact", 0xA200, "EtherCAT initialization error");
    row("exact", 0xA201, "EtherCAT connection aborted");
    row("exact", 0xA800, "Internal communication error to FPGA");
    row("exact", 0xA801, "Internal communication error to Board B");
    row("exact", 0xA802, "Internal communication error to Filament 0");
    row("exact", 0xA803, "Internal communication error to Filament 1");
    row("exact", 0xA804, "Internal communication error to Frontpanel");
    row("exact", 0xA805, "Internal communication error to High Side");
    row("exact", 0xAC00, "Flash memory initialization error");
    row("exact", 0xAC01, "Flash memory read error");
    row("exact", 0xAC02, "Flash memory write error");
    row("exact", 0xAC03, "Flash memory erase error");
    row("exact", 0xAD00, "CPU oscillator failure");
    row("exact", 0xAD10, "RTC oscillator failure");
    row("exact", 0xAD11, "RTC battery warning");
    row("exact", 0xAD12, "RTC battery error");
    row("exact", 0xAD13, "RTC communication error");
    row("exact", 0xAE00, "FPGA communication error");
    row("exact", 0xAE01, "FPGA firmware version too old");
    row("exact", 0xAE02, "FPGA reset occurred");
    row("exact", 0xC000, "External supply +24 V to high");
    row("exact", 0xC001, "External supply +24 V to low");
    row("exact", 0xC002, "External supply -24 V to high");
    row("exact", 0xC003, "External supply -24 V to low");
    row("exact", 0xC004, "External supply +5 V to high");
    row("exact", 0xC005, "External supply +5 V to low");
    row("exact", 0xC006, "External supply AC line to high");
    row("exact", 0xC007, "External supply AC line to low");
    row("exact", 0xC008, "External supply battery +24 V to high");
    row("exact", 0xC009, "External supply battery +24 V to low");
    row("exact", 0xC00A, "External AUX supply +24 V to high");
    row("exact", 0xC00B, "External AUX supply +24 V to low");
    row("exact", 0xC00C, "External supply AC line low warning");
    row("exact", 0xC00D, "External supply AC line high warning");
    row("exact", 0xC300, "Internal FPGA analog supply +15 V to high");
    row("exact", 0xC301, "Internal FPGA analog supply +15 V to low");
    row("exact", 0xC302, "Internal FPGA analog supply -15 V to high");
    row("exact", 0xC303, "Internal FPGA analog supply -15 V to low");
    row("exact", 0xC304, "Internal FPGA digital supply +5 V to high");
    row("exact", 0xC305, "Internal FPGA digital supply +5 V to low");
    row("exact", 0xC306, "Internal FPGA digital supply +3.3 V to high");
    row("exact", 0xC307, "Internal FPGA digital supply +3.3 V to low");
    row("exact", 0xC308, "Internal FPGA digital supply +1.2 V to high");
    row("exact", 0xC309, "Internal FPGA digital supply +1.2 V to low");
    row("exact", 0xFFFF, "Error code maximum");

    // Gaps between exact codes, and values no instrument sends.
    row("unknown", 2, "Unknown error code 2");
    // The 15 codes between the CPU oscillator at 0xAD00 and the RTC oscillator at 0xAD10. The
    // expected text is built from the loop value, for example "Unknown error code 44289" for
    // 0xAD01.
    for (quint32 code = 0xAD01; code <= 0xAD0F; ++code)
        QTest::addRow("unknown 0x%X", code) << code << QStringLiteral("Unknown error code %1").arg(code);
    row("unknown", 0xC00E, "Unknown error code 49166");
    row("unknown", 0xC30A, "Unknown error code 49930");
    row("unknown", 0xFFFE, "Unknown error code 65534");
    // Codes above 16 bits must not be cut down to their low half. 0x10000 would then read as "No
    // error", 0x10000 + 16385 as an arc fault on channel 0, and 0xFFFFFFFF as "Error code
    // maximum".
    row("above 16 bits", 0x10000, "Unknown error code 65536");
    row("above 16 bits", 0x10000 + 16385, "Unknown error code 81921");
    row("above 16 bits", 0xFFFFFFFFu, "Unknown error code 4294967295");
}

void TestKErrorDecoder::describe()
{
    QFETCH(quint32, code);
    QFETCH(QString, text);

    QCOMPARE(::describe(code), text);
}

// Every code the instrument can send yields a text made only of the instrument's own words and
// decimal numbers, so a typo, a stray blank or garbage anywhere in the vocabulary shows up here.
void TestKErrorDecoder::everySixteenBitCodeReadsAsVocabulary()
{
    // Adjacent literals are joined without a separator, so each line but the last needs its
    // closing blank; without it two words would merge into one that matches nothing. Upper and
    // lower case count, which is why both "Error" and "error" are listed.
    const QString words = QStringLiteral(
        "No error Error Generating list, list request again soon module is uninitialized full Memory "
        "alloc failed free stack overflow Interface CAN GPIB Ethernet USB RS-232 EtherCAT "
        "initialization connection aborted Internal communication to FPGA Board B Filament "
        "Frontpanel High Side Flash memory read write erase CPU oscillator failure RTC battery "
        "warning firmware version too old reset occurred External supply AUX AC line low high "
        "+24 -24 +5 +15 -15 +5.0 +3.3 +1.8 +1.2 +1.0 V analog digital internal positive negative "
        "DC link Unknown code status ADC DAC conversion timeout result inaccurate receive buffer "
        "overrun transmit bus heavy address conflict generator temperature sensor fan relay Debug "
        "Channel Calibration data bad Arc number exceeded Flashover Voltage Current measure bounds "
        "lower upper trip limit Emergency off shutdown voltage cascade broken discharge circuit was "
        "not checked maximum");
    const QStringList wordList = words.split(QLatin1Char(' '));
    // The set drops repeated words and keeps the lookup cheap for the tokens of 65536 texts.
    const QSet<QString> vocabulary(wordList.cbegin(), wordList.cend());
    // Unit numbers and whole codes must be written without sign or leading zeros, so "07" fails.
    // Signed voltages such as "+24" do not match here and have to be in the word list.
    const QRegularExpression decimal(QStringLiteral("^(0|[1-9][0-9]*)$"));

    // The counter is wider than 16 bits on purpose: it has to reach 65536 for the loop to end,
    // where a 16-bit counter would wrap to 0 and go on.
    for (quint32 code = 0; code <= 0xFFFF; ++code) {
        const QString text = ::describe(code);
        // An empty text would also fail below as one empty token, but this check reports the code
        // directly.
        QVERIFY2(!text.isEmpty(), qPrintable(number(code)));
        // Split keeping empty parts: a doubled, leading or trailing blank fails as an empty token.
        const QStringList tokens = text.split(QLatin1Char(' '));
        for (const QString &token : tokens) {
            // A token passes as a listed word or as a number of at most 65535, the largest code in
            // this loop.
            const bool known = vocabulary.contains(token)
                               || (decimal.match(token).hasMatch() && token.toUInt() <= 0xFFFF);
            // The token and the text are filled in by one call, so a percent sign and digit inside
            // the token would not be taken for the next place marker.
            QVERIFY2(known, qPrintable(QStringLiteral("%1: \"%2\" in \"%3\"").arg(code).arg(token, text)));
        }
        // A code without a text of its own names the whole code, not a unit or a kind.
        if (text.startsWith(QLatin1String("Unknown ")))
            QVERIFY2(text.endsWith(QLatin1String(" code ") + number(code)), qPrintable(text));
    }
}

QTEST_APPLESS_MAIN(TestKErrorDecoder)

#include "tst_kerrordecoder.moc"
