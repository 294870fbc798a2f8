// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of real quantities with SI prefixes, as the plot's axes and readout show them.

#include "plot/engineering.h"

#include <QtTest>

#include <cmath>

// Runs tables of values, axis ranges and unit names through the Engineering functions and compares
// the exact text or factor they give. Each test function reads its rows from the _data function of
// the same name, so a new case needs only a new row. Axis labels are checked through two calls in
// a chain, first the ticks of a range and then their labels.
class TestEngineering : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void axisLabels_data();
    void axisLabels();
    void splitPrefix_data();
    void splitPrefix();
};

void TestEngineering::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");

    // The micro sign U+00B5, not the Greek letter mu, which looks the same but would not compare
    // equal.
    const QString micro = QString(QChar(0x00B5));
    QTest::newRow("millivolts") << 0.0125 << "V" << "12.5 mV";
    QTest::newRow("picoamperes") << 3.2e-12 << "A" << "3.2 pA";
    QTest::newRow("gigaohms") << 1.1e9 << "Ohm" << "1.1 GOhm";
    QTest::newRow("zero") << 0.0 << "V" << "0 V";
    QTest::newRow("negative microamperes") << -4.75e-6 << "A" << "-4.75 " + micro + "A";
    QTest::newRow("no prefix") << 230.0 << "V" << "230 V";
    QTest::newRow("no unit") << 1500.0 << "" << "1.5 k";
    QTest::newRow("neither prefix nor unit") << 12.5 << "" << "12.5";
    QTest::newRow("smallest prefix") << 1e-15 << "A" << "1 fA";
    QTest::newRow("largest prefix") << 1e15 << "Hz" << "1 PHz";
    // There is no prefix below femto, so the number itself drops under 1: 2e-18 is 0.002 times
    // 1e-15.
    QTest::newRow("below the smallest prefix") << 2e-18 << "A" << "0.002 fA";
    QTest::newRow("four significant digits") << 1.23456 << "V" << "1.235 V";
    // In millivolts this is 999.99, which four significant digits round to 1000; the prefix has to
    // be chosen with the rounding in mind, or the text would be 1000 mV.
    QTest::newRow("rounding carries to the next prefix") << 0.99999 << "V" << "1 V";
    QTest::newRow("kilovolts, negative") << -12500.0 << "V" << "-12.5 kV";
}

void TestEngineering::format()
{
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    QCOMPARE(Engineering::format(value, unit), text);
}

void TestEngineering::axisLabels_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("labels");

    const QString micro = QString(QChar(0x00B5));
    QTest::newRow("millivolts in steps of 2")
        << 0.0 << 0.01 << "V" << QStringList{"0 mV", "2 mV", "4 mV", "6 mV", "8 mV", "10 mV"};
    // The step of 0.1 pA sets the decimals for the whole axis, so 1 is shown as 1.0. A single
    // value from format() drops such zeros.
    QTest::newRow("picoamperes around 1e-12, one decimal")
        << 0.9e-12 << 1.3e-12 << "A" << QStringList{"0.9 pA", "1.0 pA", "1.1 pA", "1.2 pA", "1.3 pA"};
    // Zero carries the prefix of the axis too, unlike format(), which shows a bare 0 V.
    QTest::newRow("across zero: one prefix for the axis")
        << -0.002 << 0.002 << "A" << QStringList{"-2 mA", "-1 mA", "0 mA", "1 mA", "2 mA"};
    // The largest tick, 2000, picks kilo, so 500 becomes 0.5 and every label gets one decimal,
    // zero included.
    QTest::newRow("crossing a prefix: the largest tick's prefix")
        << 0.0 << 2000.0 << "Ohm" << QStringList{"0.0 kOhm", "0.5 kOhm", "1.0 kOhm", "1.5 kOhm", "2.0 kOhm"};
    QTest::newRow("femto") << 0.0 << 4e-15 << "A" << QStringList{"0 fA", "1 fA", "2 fA", "3 fA", "4 fA"};
    QTest::newRow("peta") << 1e15 << 5e15 << "Hz" << QStringList{"1 PHz", "2 PHz", "3 PHz", "4 PHz", "5 PHz"};
    QTest::newRow("micro") << 10e-6 << 30e-6 << "A"
                           << QStringList{"10 " + micro + "A", "15 " + micro + "A", "20 " + micro + "A",
                                          "25 " + micro + "A", "30 " + micro + "A"};
}

// Every label of an axis has the same prefix and unit, and no two are alike.
void TestEngineering::axisLabels()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, unit);
    QFETCH(QStringList, labels);

    // The 5 is a wish, not a count: 0 to 0.01 gives six ticks in steps of 0.002, because steps are
    // kept to round numbers.
    const QStringList shown = Engineering::linearLabels(Engineering::linearTicks(low, high, 5), unit);
    QCOMPARE(shown, labels);
}

void TestEngineering::splitPrefix_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("split");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("base");

    QTest::newRow("millivolts") << "mV" << true << 1e-3 << "V";
    QTest::newRow("micro sign") << QString(QChar(0x00B5)) + "A" << true << 1e-6 << "A";
    QTest::newRow("u for micro") << "uA" << true << 1e-6 << "A";
    QTest::newRow("gigaohms") << "GOhm" << true << 1e9 << "Ohm";
    QTest::newRow("a unit itself") << "V" << true << 1.0 << "V";
    // The whole text is a known unit, and that must win over reading P as peta in front of an a.
    QTest::newRow("pascal is no peta-a") << "Pa" << true << 1.0 << "Pa";
    // In upper-case text the meaning of M depends on what follows: milli before V and S, mega
    // before OHM, and MA before V is mega as well.
    QTest::newRow("upper-case M is milli") << "MV" << true << 1e-3 << "V";
    QTest::newRow("upper-case MA is mega") << "MAV" << true << 1e6 << "V";
    QTest::newRow("upper-case ohm in the plot's spelling") << "MOHM" << true << 1e6 << "Ohm";
    QTest::newRow("upper-case second in the plot's spelling") << "MS" << true << 1e-3 << "s";
    QTest::newRow("the ohm sign stays") << "k" + QString(QChar(0x03A9)) << true << 1e3 << QString(QChar(0x03A9));
    QTest::newRow("percent") << "%" << true << 1.0 << "%";
    QTest::newRow("degrees") << QString::fromUtf8("°C") << true << 1.0 << QString::fromUtf8("°C");
    // An m in front is not enough: "in" is no known unit, so the split is refused.
    QTest::newRow("unknown unit with a prefix letter") << "min" << false << 0.0 << "";
}

void TestEngineering::splitPrefix()
{
    QFETCH(QString, unit);
    QFETCH(bool, split);
    QFETCH(double, factor);
    QFETCH(QString, base);

    // A refused split is expected to leave factor 0 and an empty base. These are the starting
    // values here, so the outputs may simply stay untouched.
    double gotFactor = 0;
    QString gotBase;
    QCOMPARE(Engineering::splitPrefix(unit, &gotFactor, &gotBase), split);
    QCOMPARE(gotFactor, factor);
    QCOMPARE(gotBase, base);
}

QTEST_APPLESS_MAIN(TestEngineering)
#include "tst_engineering.moc"
