// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the numbers of instrument answers: each value position of an answer is a plot series.

#include "plot/answernumbers.h"

#include <QtTest>

#include <cmath>

namespace {

// "position=value ..." in position order, values in their shortest exact form.
QString rendered(const QVector<AnswerNumbers::Value> &values)
{
    // Positions with no value leave a gap in the result: "12.5V,OFF,3" renders as "0=12.5 2=3". No
    // values at all render as an empty string, which the rows without numbers expect.
    QStringList parts;
    for (const AnswerNumbers::Value &value : values) {
        // A special value by its text: its value is no reading.
        const QString shown = value.isSpecial() ? QStringLiteral("[%1]").arg(value.text)
                                                : QString::number(value.value, 'g', QLocale::FloatingPointShortest);
        // The position goes in first: it is a plain number, so it cannot bring in a place marker
        // for the second arg() to fill.
        parts << QStringLiteral("%1=%2").arg(value.position).arg(shown);
    }
    return parts.join(QLatin1Char(' '));
}

// Whole copies of the piece, rounded down to the wanted length: "1.5," for 1048576 gives 262144
// copies. The piece must not be empty, since its size is the divisor, and it must be ASCII for
// characters and bytes to agree.
QString repeated(const QString &piece, int bytes)
{
    return piece.repeated(bytes / piece.size());
}

} // namespace

// Two table-driven tests: Qt Test runs each slot once per row of the slot with the same name and
// the suffix _data. The first test checks positions, values and the cut-off, the second how a
// single value is classified and which unit it carries.
class TestAnswerNumbers : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void kindAndUnit_data();
    void kindAndUnit();
};

void TestAnswerNumbers::read_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<bool>("truncated");

    // Exactly as many values as the default limit of positions, so that one more must set the
    // truncated flag. A change of AnswerNumbers::defaultMaxPositions needs these lists changed
    // too. Positions count from 0 and the values from 1, hence "0=1" up to "31=32".
    QStringList values32;
    for (int i = 1; i <= 32; ++i)
        values32 << QString::number(i);
    const QString expected32 = [] {
        QStringList parts;
        for (int i = 0; i < 32; ++i)
            parts << QStringLiteral("%1=%2").arg(i).arg(i + 1);
        return parts.join(QLatin1Char(' '));
    }();
    const QString first32OfList = [] {
        QStringList parts;
        for (int i = 0; i < 32; ++i)
            parts << QStringLiteral("%1=1.5").arg(i);
        return parts.join(QLatin1Char(' '));
    }();
    const int megabyte = 1 << 20;

    struct Row
    {
        const char *name;
        QString answer;
        QString numbers;
        // True when the answer has more positions than are read; sheer length does not count, as a
        // megabyte of text in the second position shows.
        bool truncated;
    };
    // Text and empty fields use up a position without giving a value, so later values stay in
    // their series. A field counts when the whole of it is a number with an optional unit: "1.2.3"
    // and "12 13" give nothing. 9.8E+37 is still a reading while 9.9E+37 is special, and 1E999
    // gives no value rather than an infinity.
    const QList<Row> rows = {
        {"integer", "42", "0=42", false},
        {"negative decimal", "-0.5", "0=-0.5", false},
        {"sign and leading point", "+.5", "0=0.5", false},
        {"trailing point", "12.", "0=12", false},
        {"exponent with sign", "1.25E+03", "0=1250", false},
        {"small exponent in lower case", "5e-3", "0=0.005", false},
        {"exponent without sign", "+1.00000E3", "0=1000", false},
        {"unit attached", "12.50V", "0=12.5", false},
        {"unit after a blank", "12.5 V", "0=12.5", false},
        {"compound unit", "100V/s", "0=100", false},
        {"percent", "3.2%", "0=3.2", false},
        {"unit after an exponent", "1.0E-6A", "0=1e-06", false},
        {"degrees and micro sign", QString::fromUtf8("20 °C,5µA"), "0=20 1=5", false},
        {"line end of the link", "12.50\r\n", "0=12.5", false},
        {"list with commas", "1.25E+03,0.5,12", "0=1250 1=0.5 2=12", false},
        {"list with semicolons", "1;2;3", "0=1 1=2 2=3", false},
        {"both separators", "1.25E+03,0.5;12", "0=1250 1=0.5 2=12", false},
        {"blanks around values", " 1 , 2 ; 3 ", "0=1 1=2 2=3", false},
        {"text keeps its position", "12.5V,OFF,3", "0=12.5 2=3", false},
        {"empty positions", ",,7", "2=7", false},
        {"error query answer", "-100,0,0,0", "0=-100 1=0 2=0 3=0", false},
        {"identification: only whole numbers count", "ovra Quellmark GmbH,HV-SIM,0,2.2.0", "2=0", false},
        {"empty answer", "", "", false},
        {"only a line end", " \r\n", "", false},
        {"text", "OFF", "", false},
        {"two numbers at one position", "12 13", "", false},
        {"version number", "1.2.3", "", false},
        {"hexadecimal", "0x1F", "", false},
        {"quoted number", "\"12\"", "", false},
        {"sign alone", "+", "", false},
        {"point alone", ".", "", false},
        {"exponent alone", "E5", "", false},
        {"not a number as a word", "NaN", "0=[NaN]", false},
        {"infinity as a word", "inf", "0=[inf]", false},
        {"words with signs and units", "-INF V,+nan,Infinity A", "0=[-INF] 1=[+nan] 2=[Infinity]", false},
        {"special values among readings", "9.91E+37,1.5,+9.9E+37,-9.9E37", "0=[9.91E+37] 1=1.5 2=[+9.9E+37] 3=[-9.9E37]", false},
        {"special value with a unit", "9.91E+37V;2 V", "0=[9.91E+37] 1=2", false},
        {"largest reading below the overflow", "9.8E+37", "0=9.8e+37", false},
        {"words inside text stay text", "INFO,nano,NaNa,INF5", "", false},
        {"too large for a double", "1E999", "", false},
        {"digits of another script", QString::fromUtf8("١٢"), "", false},
        {"as many values as positions read", values32.join(QLatin1Char(',')), expected32, false},
        {"one value more", values32.join(QLatin1Char(',')) + ",33", expected32, true},
        {"1 MB list of values", repeated(QStringLiteral("1.5,"), megabyte), first32OfList, true},
        {"1 MB of digits", repeated(QStringLiteral("1"), megabyte), "", false},
        {"1 MB of text", repeated(QStringLiteral("x"), megabyte), "", false},
        {"1 MB of text after a value", QStringLiteral("7;") + repeated(QStringLiteral("x"), megabyte), "0=7", false},
    };
    // The fields must be streamed in the order and with the types of the columns above.
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.answer << row.numbers << row.truncated;
}

void TestAnswerNumbers::read()
{
    QFETCH(QString, answer);
    QFETCH(QString, numbers);
    QFETCH(bool, truncated);

    // Starts as the opposite of what is expected, so the test fails if read() leaves the flag
    // unwritten, be it true or false.
    bool cut = !truncated;
    QCOMPARE(rendered(AnswerNumbers::read(answer, AnswerNumbers::defaultMaxPositions, &cut)), numbers);
    QCOMPARE(cut, truncated);
}

void TestAnswerNumbers::kindAndUnit_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("unit");

    QTest::newRow("reading with a unit") << "12.5 V" << "reading" << "V";
    QTest::newRow("reading with a prefixed unit") << "3.2pA" << "reading" << "pA";
    QTest::newRow("reading without a unit") << "1e-12" << "reading" << "";
    QTest::newRow("not a number") << "9.91E+37" << "not a number" << "";
    QTest::newRow("not a number in lower case with unit") << "nan Ohm" << "not a number" << "Ohm";
    QTest::newRow("overflow upwards") << "9.9E+37 A" << "above" << "A";
    QTest::newRow("overflow downwards") << "-9.9E+37" << "below" << "";
    QTest::newRow("infinity upwards") << "+INF" << "above" << "";
    QTest::newRow("infinity downwards") << "-Infinity V" << "below" << "V";
}

void TestAnswerNumbers::kindAndUnit()
{
    QFETCH(QString, answer);
    QFETCH(QString, kind);
    QFETCH(QString, unit);

    const QVector<AnswerNumbers::Value> values = AnswerNumbers::read(answer);
    // A failed comparison returns from the test here, so first() is never called on an empty list.
    QCOMPARE(values.size(), 1);
    const AnswerNumbers::Value &value = values.first();
    // The kind is compared as a word because NaN equals nothing, not even itself. For infinities
    // the sign decides: "-9.9E+37" is read as minus infinity and becomes "below".
    const QString read = std::isnan(value.value) ? QStringLiteral("not a number")
                         : std::isinf(value.value) ? (value.value > 0 ? QStringLiteral("above") : QStringLiteral("below"))
                                                   : QStringLiteral("reading");
    QCOMPARE(read, kind);
    // NaN and both infinities must count as special, and ordinary readings must not.
    QCOMPARE(value.isSpecial(), kind != QLatin1String("reading"));
    QCOMPARE(value.unit, unit);
}

// No application object is created: these tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(TestAnswerNumbers)
#include "tst_answernumbers.moc"
