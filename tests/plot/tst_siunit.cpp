// SPDX-License-Identifier: GPL-3.0-or-later
// Units as answers and script limits write them: SI prefixes in mixed case, the SCPI multipliers
// in upper case, canonical base units, and exact powers of ten.

#include "plot/siunit.h"

#include <QtTest>

#include <cmath>

// Checks how a unit's text is taken apart into a power of ten and a base unit, and how that power
// becomes a factor. Tables of spellings feed SiUnit::split(), first alone and then together with
// SiUnit::scale() on whole readings, as a caller would use the two. The last test takes scale() by
// itself through its full range of exponents and just beyond both ends. Nothing is shared between
// the tests, so their order does not matter.
class TestSiUnit : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void scaledReadings_data();
    void scaledReadings();
    void scaleIsTheNearestDouble();
};

// In rows with known = false the last two columns are fillers: split() below compares against its
// own start values instead.
void TestSiUnit::split_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<QString>("base");

    // Built from code points, so the two signs do not depend on how the source file is read.
    const QString micro = QString(QChar(0x00B5));
    const QString omega = QString(QChar(0x03A9));
    const QString celsius = QString::fromUtf8("°C");

    // Mixed case: SI prefixes.
    QTest::newRow("millivolt") << "mV" << true << -3 << "V";
    QTest::newRow("kiloohm") << "kOhm" << true << 3 << "Ohm";
    QTest::newRow("u for micro") << "uA" << true << -6 << "A";
    QTest::newRow("micro sign") << micro + "A" << true << -6 << "A";
    QTest::newRow("M with lower-case letters is mega") << "MOhm" << true << 6 << "Ohm";
    QTest::newRow("gigahertz") << "GHz" << true << 9 << "Hz";
    QTest::newRow("femtoampere") << "fA" << true << -15 << "A";
    QTest::newRow("P with lower-case letters is peta") << "PHz" << true << 15 << "Hz";
    QTest::newRow("millisecond") << "ms" << true << -3 << "s";
    QTest::newRow("kilopascal") << "kPa" << true << 3 << "Pa";
    QTest::newRow("megaohm with the ohm sign") << "M" + omega << true << 6 << "Ohm";

    // All upper case: SCPI multipliers.
    QTest::newRow("MV is millivolt") << "MV" << true << -3 << "V";
    // "MA" could be the multiplier for mega, but then no unit would be left; it is read as M and
    // A. In "MAV" a unit does follow, so MA is mega there.
    QTest::newRow("MA is milliampere") << "MA" << true << -3 << "A";
    QTest::newRow("MAV is megavolt") << "MAV" << true << 6 << "V";
    QTest::newRow("KV is kilovolt") << "KV" << true << 3 << "V";
    QTest::newRow("UA is microampere") << "UA" << true << -6 << "A";
    QTest::newRow("MOHM is megaohm") << "MOHM" << true << 6 << "Ohm";
    QTest::newRow("MHZ is megahertz") << "MHZ" << true << 6 << "Hz";
    QTest::newRow("MAHZ is megahertz too") << "MAHZ" << true << 6 << "Hz";
    QTest::newRow("KOHM is kiloohm") << "KOHM" << true << 3 << "Ohm";
    QTest::newRow("S is second") << "S" << true << 0 << "s";
    QTest::newRow("MS is millisecond") << "MS" << true << -3 << "s";
    // Differs from "Pa" below by case alone: pico and ampere here, pascal there.
    QTest::newRow("PA is picoampere") << "PA" << true << -12 << "A";
    QTest::newRow("PEV is petavolt") << "PEV" << true << 15 << "V";
    QTest::newRow("EXV is exavolt") << "EXV" << true << 18 << "V";
    QTest::newRow("FA is femtoampere") << "FA" << true << -15 << "A";
    QTest::newRow("AV is attovolt") << "AV" << true << -18 << "V";

    // Canonical spellings.
    QTest::newRow("ohm sign") << omega << true << 0 << "Ohm";
    QTest::newRow("kiloohm with the ohm sign") << "k" + omega << true << 3 << "Ohm";
    QTest::newRow("OHM") << "OHM" << true << 0 << "Ohm";
    QTest::newRow("HZ") << "HZ" << true << 0 << "Hz";

    // The whole unit is a base unit before it is a prefix and a base unit.
    QTest::newRow("Pa is pascal, not peta-ampere") << "Pa" << true << 0 << "Pa";
    QTest::newRow("A is ampere, not atto") << "A" << true << 0 << "A";
    QTest::newRow("K is kelvin, not kilo") << "K" << true << 0 << "K";
    QTest::newRow("F is farad, not femto") << "F" << true << 0 << "F";

    // Without prefixes.
    QTest::newRow("percent") << "%" << true << 0 << "%";
    QTest::newRow("degrees Celsius") << celsius << true << 0 << celsius;
    // Percent is known by itself, so this row fails because of the prefix and not the unit.
    QTest::newRow("no prefix to percent") << "m%" << false << 0 << "";
    QTest::newRow("no prefix to degrees Celsius") << "k" + celsius << false << 0 << "";

    // Unknown.
    QTest::newRow("VDC") << "VDC" << false << 0 << "";
    QTest::newRow("decibel") << "dB" << false << 0 << "";
    QTest::newRow("volts per second") << "V/s" << false << 0 << "";
    QTest::newRow("empty") << "" << false << 0 << "";
    QTest::newRow("mS is millisiemens, not millisecond") << "mS" << false << 0 << "";
    QTest::newRow("a multiplier alone") << "M" << false << 0 << "";
    // MOHM already contains a multiplier, and a second one in front is not accepted.
    QTest::newRow("a multiplier before MOHM") << "KMOHM" << false << 0 << "";
    // The m could be milli, but the rest, "in", is no known unit, so the whole is refused.
    QTest::newRow("a prefix letter before an unknown unit") << "min" << false << 0 << "";
}

void TestSiUnit::split()
{
    QFETCH(QString, unit);
    QFETCH(bool, known);
    QFETCH(int, exponent);
    QFETCH(QString, base);

    // An unknown unit leaves these as they are.
    int gotExponent = 99;
    QString gotBase = QStringLiteral("untouched");
    QCOMPARE(SiUnit::split(unit, &gotExponent, &gotBase), known);
    QCOMPARE(gotExponent, known ? exponent : 99);
    QCOMPARE(gotBase, known ? base : QStringLiteral("untouched"));
}

// The expected results are text in the 'g' format, which writes 0.0125 plainly but 1.2e-06 with an
// exponent.
void TestSiUnit::scaledReadings_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("inBase");

    QTest::newRow("kilovolts") << 0.49998 << "kV" << "499.98";
    QTest::newRow("SCPI millivolts") << 12.5 << "MV" << "0.0125";
    QTest::newRow("SI millivolts") << 12.5 << "mV" << "0.0125";
    QTest::newRow("microamperes") << 1.2 << "uA" << "1.2e-06";
    QTest::newRow("picoamperes") << 4.7 << "PA" << "4.7e-12";
    QTest::newRow("megavolts") << 3.3 << "MAV" << "3300000";
    QTest::newRow("kilohertz") << 1.001 << "KHZ" << "1001";
}

// The reading in its base unit, printed with 15 digits, is the decimal number the answer meant.
void TestSiUnit::scaledReadings()
{
    QFETCH(double, reading);
    QFETCH(QString, unit);
    QFETCH(QString, inBase);

    int exponent = 0;
    QString base;
    // Must succeed first: with the exponent left at 0, the reading would be compared unscaled.
    QVERIFY(SiUnit::split(unit, &exponent, &base));
    // Text is compared, not doubles: 15 digits hide the rounding of the last bits, so 0.49998
    // times 1000 has to read 499.98.
    QCOMPARE(QString::number(reading * SiUnit::scale(exponent), 'g', 15), inBase);
}

// Each power of ten equals the double that reading its decimal text gives, to the last bit
// (QCOMPARE of doubles would forgive a few units in the last place).
void TestSiUnit::scaleIsTheNearestDouble()
{
    for (int exponent = -18; exponent <= 18; ++exponent) {
        bool ok = false;
        // The C locale keeps the parsing independent of the user's language settings.
        const double expected = QLocale::c().toDouble(QStringLiteral("1e%1").arg(exponent), &ok);
        QVERIFY(ok);
        const double scale = SiUnit::scale(exponent);
        // A plain == on purpose. The message prints 17 digits, enough to tell any two different
        // doubles apart.
        QVERIFY2(scale == expected, qPrintable(QStringLiteral("10^%1: %2 instead of %3")
                                                   .arg(exponent)
                                                   .arg(scale, 0, 'g', 17)
                                                   .arg(expected, 0, 'g', 17)));
    }
    // Outside -18 to 18 the result is not a number, which is unequal even to itself and so needs
    // isnan().
    QVERIFY(std::isnan(SiUnit::scale(-19)));
    QVERIFY(std::isnan(SiUnit::scale(19)));
}

// No application object is created, as these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestSiUnit)
#include "tst_siunit.moc"
