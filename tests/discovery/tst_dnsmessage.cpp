// SPDX-License-Identifier: GPL-3.0-or-later
// DNS messages as mDNS carries them, written out by hand from the RFC 1035 layout: the query the
// search sends, what the decoder makes of each record kind, and messages that are broken.

#include "discovery/dnsmessage.h"

#include <QtTest>

namespace {
// Spaces are dropped, so callers can group the digits by field as in "0000 8400".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A response header with the given section counts.
QByteArray header(int questions, int answers, int authorities = 0, int additionals = 0)
{
    QByteArray out = hex("0000 8400");
    for (int count : {questions, answers, authorities, additionals}) {
        // Each count takes two bytes, high byte first: 2 becomes 00 02.
        out.append(char(count >> 8));
        out.append(char(count & 0xFF));
    }
    return out;
}

// "a.b.c" in labels, uncompressed.
QByteArray name(const char *dotted)
{
    QByteArray out;
    for (const QByteArray &label : QByteArray(dotted).split('.')) {
        // An empty label would put a zero length byte into the middle, and that ends a name.
        if (label.isEmpty())
            continue;
        out.append(char(label.size()));
        out.append(label);
    }
    return out.append('\0');
}

// A record of class IN, cache-flush bit clear, TTL 120.
QByteArray record(const QByteArray &owner, int type, const QByteArray &data)
{
    QByteArray out = owner;
    out.append(char(type >> 8)).append(char(type & 0xFF));
    out.append(hex("0001 00000078"));
    out.append(char(data.size() >> 8)).append(char(data.size() & 0xFF));
    return out.append(data);
}

// TTL, class and the cache-flush bit are not part of the text, so tests that care about them
// compare them separately.
QString describe(const Dns::Record &record)
{
    QString text = Dns::nameText(record.name) + QLatin1Char(' ');
    switch (record.type) {
    case Dns::A:
        return text + QStringLiteral("A ") + record.address.toString();
    case Dns::Aaaa:
        return text + QStringLiteral("AAAA ") + record.address.toString();
    case Dns::Ptr:
        return text + QStringLiteral("PTR ") + Dns::nameText(record.target);
    case Dns::Srv:
        return text + QStringLiteral("SRV %1 %2 %3 ").arg(record.priority).arg(record.weight)
                   .arg(record.port) + Dns::nameText(record.target);
    // Each string is quoted, so a record with one empty string ends in "" while a record without
    // strings ends right after "TXT ".
    case Dns::Txt: {
        QStringList texts;
        for (const QByteArray &piece : record.texts)
            texts << QLatin1Char('"') + QString::fromUtf8(piece) + QLatin1Char('"');
        return text + QStringLiteral("TXT ") + texts.join(QLatin1Char(' '));
    }
    default:
        return text + QStringLiteral("type %1 %2").arg(record.type)
                   .arg(QString::fromLatin1(record.data.toHex()));
    }
}

// Every record of the message, one line each; "skipped N" when records were left out.
QStringList describe(const Dns::Message &message)
{
    QStringList lines;
    // The sections are joined in the order they have on the wire, so the lines do not show where
    // one section ends and the next begins.
    for (const Dns::Record &record : message.answers + message.authorities + message.additionals)
        lines << describe(record);
    if (message.skippedRecords > 0)
        lines << QStringLiteral("skipped %1").arg(message.skippedRecords);
    return lines;
}

// An answer of a real Avahi daemon (0.8) to a one-shot query for _scpi-raw._tcp.local and
// _lxi._tcp.local, as it came: everything in the answer section, names compressed.
const char avahiAnswer[] =
    "000084000002000800000000095f736370692d726177045f746370056c6f63616c00000c0001045f6c7869c016"
    "000c0001c026000c00010000000a000c0942656e636820444d4dc026c03d001000010000000a0012114d616e75"
    "66616374757265723d54657374c03d002100010000000a0019000000000050106f7672612d746573742d6d6f64"
    "756c65c01bc079001c00010000000a0010fe8000000000000058a20ffffed01232c079000100010000000a0004"
    "0a4d0002c00c000c00010000000a000c0942656e636820444d4dc00cc0c4001000010000000a000100c0c40021"
    "00010000000a00080000000013a1c079";
} // namespace

// The helpers above build messages byte by byte, independently of the encoder, so the decoder is
// not merely tested against its own counterpart. Decoded messages are compared through describe(),
// and only the last test feeds the encoder's output back into the decoder.
class TestDnsMessage : public QObject
{
    Q_OBJECT

private slots:
    void encodesTheQuery();
    void decodesAnAvahiAnswer();
    void decodes_data();
    void decodes();
    void readsBackWhatItWrites();
};

void TestDnsMessage::encodesTheQuery()
{
    Dns::Message query;
    query.questions.append({Dns::nameFromText(QStringLiteral("_lxi._tcp.local")), Dns::Ptr});
    // The fourth field sets the top bit of the class, so class 1 goes out as 8001, while the first
    // question leaves class and bit at their defaults and gets 0001. The second name repeats
    // "_tcp.local" in full, as the query is written without compression.
    query.questions.append({Dns::nameFromText(QStringLiteral("_hislip._tcp.local")), Dns::Srv,
                            Dns::classIn, true});
    QCOMPARE(query.encode().toHex(),
             hex("0000 0000 0002 0000 0000 0000"
                 " 045f6c7869 045f746370 056c6f63616c 00 000c 0001"
                 " 075f6869736c6970 045f746370 056c6f63616c 00 0021 8001")
                 .toHex());
}

void TestDnsMessage::decodesAnAvahiAnswer()
{
    Dns::Message message;
    // The header counts 2 questions and 8 answers, and the expected list below has one line for
    // each answer in the order sent.
    QVERIFY(message.decode(hex(avahiAnswer)));
    QVERIFY(message.isResponse());
    QCOMPARE(message.opcode(), 0);
    QCOMPARE(message.responseCode(), 0);
    QCOMPARE(message.questions.size(), 2);
    QCOMPARE(Dns::nameText(message.questions.at(1).name), QStringLiteral("_lxi._tcp.local"));
    QCOMPARE(message.questions.at(1).type, quint16(Dns::Ptr));
    QCOMPARE(describe(message),
             QStringList({
                 "_lxi._tcp.local PTR Bench DMM._lxi._tcp.local",
                 "Bench DMM._lxi._tcp.local TXT \"Manufacturer=Test\"",
                 "Bench DMM._lxi._tcp.local SRV 0 0 80 ovra-test-module.local",
                 "ovra-test-module.local AAAA fe80::58a2:fff:fed0:1232",
                 "ovra-test-module.local A 10.77.0.2",
                 "_scpi-raw._tcp.local PTR Bench DMM._scpi-raw._tcp.local",
                 "Bench DMM._scpi-raw._tcp.local TXT \"\"",
                 "Bench DMM._scpi-raw._tcp.local SRV 0 0 5025 ovra-test-module.local",
             }));
    // The TTL is checked here because describe() leaves it out.
    QCOMPARE(message.answers.at(0).ttl, quint32(10));
}

void TestDnsMessage::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("records");

    const QByteArray host = name("dmm.local");
    const QByteArray instance = name("Bench DMM._scpi-raw._tcp.local");
    // The owner name of the first record of a message without questions starts at byte 12.
    const QByteArray hostPointer = hex("c00c");
    // A pointer to "local" in an owner name at byte 12.
    const QByteArray localPointer = QByteArray("\xc0") + char(12 + instance.indexOf("\x05local"));

    QTest::newRow("A") << header(0, 1) + record(host, Dns::A, hex("0a4d0002")) << true
                       << QStringList{"dmm.local A 10.77.0.2"};
    QTest::newRow("AAAA")
        << header(0, 1) + record(host, Dns::Aaaa, hex("fe800000000000000000000000000001")) << true
        << QStringList{"dmm.local AAAA fe80::1"};
    // The data is the single 11-byte label "Bench DMM.2" followed by a pointer to the owner name.
    // The label is in hex because name() would split it at its dot.
    QTest::newRow("PTR, a dot inside the instance label")
        << header(0, 1) + record(name("_lxi._tcp.local"), Dns::Ptr, hex("0b42656e636820444d4d2e32") + hex("c00c"))
        << true << QStringList{"_lxi._tcp.local PTR Bench DMM.2._lxi._tcp.local"};
    // Priority 0, weight 0 and port 0x13a1 = 5025 come before the host, which is the label "dmm"
    // continued by the pointer to "local".
    QTest::newRow("SRV, its host compressed")
        << header(0, 1) + record(instance, Dns::Srv, hex("0000 0000 13a1 03646d6d") + localPointer)
        << true << QStringList{"Bench DMM._scpi-raw._tcp.local SRV 0 0 5025 dmm.local"};
    QTest::newRow("TXT, two strings")
        << header(0, 1) + record(instance, Dns::Txt, hex("03613d31 00"))
        << true << QStringList{"Bench DMM._scpi-raw._tcp.local TXT \"a=1\" \"\""};
    QTest::newRow("TXT, no strings") << header(0, 1) + record(instance, Dns::Txt, QByteArray())
                                     << true << QStringList{"Bench DMM._scpi-raw._tcp.local TXT "};
    QTest::newRow("another type, its data kept")
        << header(0, 1) + record(host, 13, hex("0161 0162")) << true
        << QStringList{"dmm.local type 13 01610162"};
    // The later owners point back to the first record's name, so pointers have to be resolved
    // across section borders.
    QTest::newRow("one record in each section")
        << header(0, 1, 1, 1) + record(host, Dns::A, hex("0a4d0002"))
               + record(hostPointer, Dns::A, hex("0a4d0003"))
               + record(hostPointer, Dns::Aaaa, hex("00000000000000000000ffff0a4d0004"))
        << true
        << QStringList{"dmm.local A 10.77.0.2", "dmm.local A 10.77.0.3",
                       "dmm.local AAAA ::ffff:10.77.0.4"};
    QTest::newRow("bytes after the last record")
        << header(0, 1) + record(host, Dns::A, hex("0a4d0002")) + hex("deadbeef") << true
        << QStringList{"dmm.local A 10.77.0.2"};

    // A record whose data does not fit its type is left out; the rest is read.
    const QByteArray good = record(hostPointer, Dns::A, hex("0a4d0009"));
    QTest::newRow("skipped: A of 3 bytes")
        << header(0, 2) + record(host, Dns::A, hex("0a4d00")) + good << true
        << QStringList{"dmm.local A 10.77.0.9", "skipped 1"};
    QTest::newRow("skipped: AAAA of 4 bytes")
        << header(0, 2) + record(host, Dns::Aaaa, hex("0a4d0002")) + good << true
        << QStringList{"dmm.local A 10.77.0.9", "skipped 1"};
    // The data is 01 "a" without the closing zero. The bytes behind it are the next record's
    // pointer c0 0c, so a reader that ignored the data length would get the plausible name
    // "a.dmm.local".
    QTest::newRow("skipped: PTR name longer than its data")
        << header(0, 2) + record(host, Dns::Ptr, name("a").left(2)) + good
        << true << QStringList{"dmm.local A 10.77.0.9", "skipped 1"};
    // The name ends after three bytes, but the data length is four.
    QTest::newRow("skipped: PTR name shorter than its data")
        << header(0, 2) + record(host, Dns::Ptr, name("a") + "x") + good << true
        << QStringList{"dmm.local A 10.77.0.9", "skipped 1"};
    // Priority, weight and port alone need six bytes.
    QTest::newRow("skipped: SRV of 5 bytes")
        << header(0, 2) + record(host, Dns::Srv, hex("0000000013")) + good << true
        << QStringList{"dmm.local A 10.77.0.9", "skipped 1"};
    QTest::newRow("skipped: TXT string beyond its data")
        << header(0, 2) + record(host, Dns::Txt, hex("0561")) + good << true
        << QStringList{"dmm.local A 10.77.0.9", "skipped 1"};

    // What cannot be read on is not read at all.
    QTest::newRow("broken: shorter than a header") << hex("0000 8400 0000") << false << QStringList();
    // The first record is complete, yet the message as a whole is refused.
    QTest::newRow("broken: more records counted than sent")
        << header(0, 2) + record(host, Dns::A, hex("0a4d0002")) << false << QStringList();
    // The question has its type but lacks the two bytes of its class.
    QTest::newRow("broken: a question cut short")
        << header(1, 0) + name("_lxi._tcp.local") + hex("000c") << false << QStringList();
    QTest::newRow("broken: record data beyond the end")
        << header(0, 1) + record(host, Dns::A, hex("0a4d0002")).chopped(1) << false << QStringList();
    QTest::newRow("broken: a label beyond the end")
        << header(0, 1) + hex("09616263") << false << QStringList();
    QTest::newRow("broken: a pointer to itself")
        << header(0, 1) + record(hostPointer, Dns::A, hex("0a4d0002")) << false << QStringList();
    QTest::newRow("broken: a pointer forward")
        << header(0, 1) + record(hex("c00e") + hex("00"), Dns::A, hex("0a4d0002")) << false
        << QStringList();
    // The pointer at byte 16 leads back to byte 12, where "dmm" leads to the pointer again. Its
    // target lies before the pointer, so comparing those two positions alone would not reveal the
    // loop.
    QTest::newRow("broken: a pointer back into its own labels")
        << header(0, 1) + record(hex("03646d6d c00c"), Dns::A, hex("0a4d0002")) << false
        << QStringList();
    // The first record is 4 + 10 + 4 = 18 bytes long, so the second starts at byte 30 = 0x1e,
    // where the first owner's pointer leads; the second owner points back to byte 12.
    QTest::newRow("broken: two names pointing at each other")
        << header(0, 2) + record(hex("01 61 c01e"), Dns::A, hex("0a4d0002"))
               + record(hex("01 62 c00c"), Dns::A, hex("0a4d0002"))
        << false << QStringList();
    QTest::newRow("broken: a pointer cut short")
        << header(0, 1) + hex("c0") << false << QStringList();
    // Four labels of the greatest permitted length, 63, take 4 * 64 = 256 bytes, and the closing
    // zero makes 257. Each label is valid by itself; only the limit of 255 bytes for a whole name
    // is exceeded.
    QByteArray longName;
    for (int i = 0; i < 4; ++i)
        longName += char(63) + QByteArray(63, 'x');
    QTest::newRow("broken: a name of 257 bytes")
        << header(0, 1) + record(longName + hex("00"), Dns::A, hex("0a4d0002")) << false
        << QStringList();
    // The top bits of 0x41 are 01, which is neither a plain length (00) nor a pointer (11).
    QTest::newRow("broken: a reserved label type")
        << header(0, 1) + record(hex("4161 00"), Dns::A, hex("0a4d0002")) << false
        << QStringList();
}

void TestDnsMessage::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QStringList, records);

    Dns::Message message;
    QCOMPARE(message.decode(bytes), readable);
    // After a failed decode the content of the message is not looked at.
    if (readable)
        QCOMPARE(describe(message), records);
}

void TestDnsMessage::readsBackWhatItWrites()
{
    Dns::Message message;
    QVERIFY(message.decode(hex(avahiAnswer)));
    // The message is changed first so that the round trip also covers a set cache-flush bit and a
    // record outside the answer section. The moved record was the last answer and still comes
    // last, so the described order stays the same.
    message.answers.first().cacheFlush = true;
    message.additionals.append(message.answers.takeLast());
    const QByteArray written = message.encode();

    Dns::Message again;
    QVERIFY(again.decode(written));
    // The second writing is compared with the first and not with Avahi's bytes, whose names are
    // compressed.
    QCOMPARE(again.encode(), written);
    QCOMPARE(describe(again), describe(message));
    // The described lines would be equal without the bit and with the record back among the
    // answers, so both are checked directly.
    QVERIFY(again.answers.first().cacheFlush);
    QCOMPARE(again.additionals.size(), 1);
}

QTEST_APPLESS_MAIN(TestDnsMessage)
#include "tst_dnsmessage.moc"
