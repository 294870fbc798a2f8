// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric limits of script lines: how each form reads, and what each kind of reading gives.

#include "script/numericlimit.h"

#include <QtTest>

#include <cmath>

// One table covers limits that can be read and one those that cannot; the limit with a loop
// variable has a test of its own, because it checks one object at two values.
class TestNumericLimit : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void unreadable_data();
    void unreadable();
    void loopVariable();
};

void TestNumericLimit::readings_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QString>("value");  // the reading in the limit's unit as printed; "" for none
    QTest::addColumn<QString>("reason"); // part of why no reading was compared; "" when one was
    QTest::addColumn<QString>("limits"); // the limits as the log shows them

    // The rows are filled in by position, so the order of these members is the order of the values
    // in every row. A failed check comes in two kinds: a value and no reason when the reading was
    // compared and lies outside, or a reason and no value when nothing could be compared.
    struct Row
    {
        const char *name;
        const char *limit;
        const char *answer;
        bool passed;
        const char *value;
        const char *reason;
        const char *limits;
    };
    const char *range = "{499.5 .. 500.5 V}";
    // The limits come back without braces, with the unit once at the end.
    const char *rangeText = "499.5 .. 500.5 V";
    // Readings are converted to the limit's unit before they are compared: 0.49998 kV is 499.98 V,
    // and a bare 1.2E-3 against mA is 1.2. Both ends of a range belong to it. A tolerance becomes
    // a range: 0.1 % of 500 is 0.5, giving 499.5 .. 500.5, and 10 % of -10 is taken from its
    // magnitude, giving -11 .. -9. An edge such as 0.5005 kV must pass although 0.5005 has no
    // exact binary form, while 1.1001 against 1.1 must fail, so any allowance for rounding has to
    // stay below 0.0001 there.
    const QList<Row> rows = {
        // One 500 V output, in every notation an instrument answers it.
        {"integer", range, "500", true, "500", "", rangeText},
        {"decimal", range, "500.0", true, "500", "", rangeText},
        {"exponent", range, "5.000E+02", true, "500", "", rangeText},
        {"with its unit", range, "499.98 V", true, "499.98", "", rangeText},
        {"in kilovolts", range, "0.49998 kV", true, "499.98", "", rangeText},
        {"on the low limit", range, "499.5", true, "499.5", "", rangeText},
        {"on the high limit, from kilovolts", range, "0.5005 kV", true, "500.5", "", rangeText},
        {"above", range, "500.51", false, "500.51", "", rangeText},
        {"upper-case suffix MV is millivolt", range, "500 MV", false, "0.5", "", rangeText},
        {"not a number", range, "9.91E+37", false, "", "not a number", rangeText},
        {"overflow", range, "+9.9E+37", false, "", "overflow", rangeText},
        {"negative overflow", range, "-9.9E+37", false, "", "negative overflow", rangeText},
        {"NAN", range, "NAN", false, "", "not a number", rangeText},
        {"INF", range, "INF", false, "", "overflow", rangeText},
        {"no number", range, "OFF", false, "", "no number in the answer", rangeText},
        {"empty answer", range, "", false, "", "no number in the answer", rangeText},
        {"amperes against volts", range, "2 A", false, "", "the reading is in A, the limit in V", rangeText},
        {"unknown unit against volts", range, "500 VDC", false, "", "in VDC, the limit in V", rangeText},
        // Prefixes on both sides; a bare reading is in the base unit.
        {"bare reading in amperes against milliamperes", "{<= 2 mA}", "1.2E-3", true, "1.2", "", "<= 2 mA"},
        {"microamperes against milliamperes", "{<= 2 mA}", "2500 uA", false, "2.5", "", "<= 2 mA"},
        {"upper-case MA is milliampere", "{<= 2 mA}", "1.5 MA", true, "1.5", "", "<= 2 mA"},
        {"megaohm in SCPI suffix", "{>= 10 MOhm}", "12 MOHM", true, "12", "", ">= 10 MOhm"},
        {"limit in kilovolts", "{0.4995 .. 0.5005 kV}", "500.2", true, "0.5002", "", "0.4995 .. 0.5005 kV"},
        // Tolerances.
        {"absolute tolerance in another prefix", "{500 V +- 500 mV}", "500.5", true, "500.5", "", "499.5 .. 500.5 V"},
        {"absolute tolerance exceeded", "{500 V +- 500 mV}", "500.6", false, "500.6", "", "499.5 .. 500.5 V"},
        {"percent tolerance on its edge", "{500 V +- 0.1 %}", "500.5", true, "500.5", "", "499.5 .. 500.5 V"},
        {"percent tolerance of a negative nominal", "{-10 V ± 10 %}", "-11", true, "-11", "", "-11 .. -9 V"},
        {"percent tolerance exceeded", "{1 V +- 10 %}", "1.1001", false, "1.1001", "", "0.9 .. 1.1 V"},
        // The other comparators, on their edges.
        {"LT on the edge", "{< 5}", "5", false, "5", "", "< 5"},
        {"LE on the edge", "{<= 5}", "5", true, "5", "", "<= 5"},
        {"GT on the edge", "{> 5}", "5", false, "5", "", "> 5"},
        {"GE on the edge", "{>= 5}", "5", true, "5", "", ">= 5"},
        {"EQ", "{= 0}", "0.000", true, "0", "", "= 0"},
        {"EQ written ==, no spaces", "{==5mV}", "5E-3", true, "5", "", "= 5 mV"},
        {"percent as a unit", "{<= 5 %}", "3.2%", true, "3.2", "", "<= 5 %"},
        // Answers of several values.
        {"first of several", "{#1 = 0}", "0,0,0,0", true, "0", "", "= 0"},
        {"second of several", "{#2 <= 3 mA}", "1.5E+03,2.0E-03", true, "2", "", "<= 3 mA"},
        {"without #, the first", "{> 1000}", "1.5E+03,2.0E-03", true, "1500", "", "> 1000"},
        {"a place the answer does not have", "{#3 = 0}", "1,2", false, "", "no number at place 3", "= 0"},
        {"text at the place", "{#1 = 0}", "-100,\"Command error\"", false, "-100", "", "= 0"},
        {"limit without unit takes the reading in its base unit", "{<= 1}", "5 mV", true, "0.005", "", "<= 1"},
    };
    for (const Row &row : rows) {
        // Read as UTF-8 because one limit is written with ±, which takes two bytes.
        QTest::newRow(row.name) << QString::fromUtf8(row.limit) << QString::fromUtf8(row.answer) << row.passed
                                << QString::fromUtf8(row.value) << QString::fromUtf8(row.reason)
                                << QString::fromUtf8(row.limits);
    }
}

void TestNumericLimit::readings()
{
    QFETCH(QString, limit);
    QFETCH(QString, answer);
    QFETCH(bool, passed);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    QFETCH(QString, limits);

    QVERIFY(NumericLimit::isLimit(limit));
    const NumericLimit check(limit);
    // Checked before any reading, so that a limit which was not understood is reported with its
    // own error and not as a wrong result.
    QVERIFY2(check.isValid(), qPrintable(check.errorString()));
    const NumericLimit::Result result = check.check(answer);
    QCOMPARE(result.passed, passed);
    // NaN stands for no reading and becomes the empty text of the table. It needs isnan(), as NaN
    // is unequal even to itself.
    QCOMPARE(std::isnan(result.value) ? QString() : NumericLimit::numberText(result.value), value);
    // An empty reason must match exactly, since any text would mean that the reading was not
    // compared. Otherwise the column holds only a part of the message.
    if (reason.isEmpty())
        QVERIFY2(result.reason.isEmpty(), qPrintable(result.reason));
    else
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    // The text is made from the result because the limits can differ from check to check, as with
    // a loop variable.
    QCOMPARE(check.limitText(result), limits);
}

void TestNumericLimit::unreadable_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("variable"); // the loop's variable, if any
    QTest::addColumn<QString>("error");    // part of the reason

    // After ".." a number has to come, but the unit stands there. The message names the word found
    // in its place.
    QTest::newRow("unit where the high limit belongs") << "{1 .. V}" << "" << "a number is missing before 'V'";
    QTest::newRow("no closing brace") << "{1 .. 2 V" << "" << "braces";
    QTest::newRow("empty") << "{}" << "" << "a number is missing";
    QTest::newRow("number without comparison") << "{5 V}" << "" << "a comparison is missing";
    // Both numbers can be read; it is their order, 2 before 1, that leaves no reading able to
    // pass.
    QTest::newRow("low above high") << "{2 .. 1 V}" << "" << "the low limit is above the high limit";
    // A tolerance may have another prefix, as 500 mV does for 500 V, but not another unit: amperes
    // cannot be added to volts.
    QTest::newRow("units of different kinds") << "{5 V +- 1 A}" << "" << "different kinds";
    // Places in an answer count from 1, so #1 is the first value and #0 names none.
    QTest::newRow("place 0") << "{#0 = 1}" << "" << "from 1";
    // A tolerance of -1 V around 5 V would give 6 .. 4, a range with its ends swapped.
    QTest::newRow("negative tolerance") << "{5 V +- -1 V}" << "" << "not negative";
    // "<= 5 V" is a complete limit by itself, so the reading must go on to the closing brace to
    // notice the 6.
    QTest::newRow("something after the limit") << "{<= 5 V 6}" << "" << "'6'";
    // No variable is given here, so S cannot stand for a number and is refused like any other
    // word.
    QTest::newRow("a word no loop gives") << "{S V +- 1 %}" << "" << "a number is missing before 'S'";
    // A variable is given, but it is S. Only that name is taken as a value, so T is refused.
    QTest::newRow("another loop's variable") << "{T V +- 1 %}" << "S" << "a number is missing before 'T'";
    QTest::newRow("a character of no limit") << "{<= 5 $}" << "" << "'$'";
}

void TestNumericLimit::unreadable()
{
    QFETCH(QString, limit);
    QFETCH(QString, variable);
    QFETCH(QString, error);

    // The second argument is the name of the loop's variable; it is empty in the rows without a
    // loop.
    const NumericLimit check(limit, variable);
    QVERIFY(!check.isValid());
    QVERIFY2(check.errorString().contains(error), qPrintable(check.errorString()));
    // Every answer fails a limit that cannot be read.
    QVERIFY(!check.check(QStringLiteral("1")).passed);
}

void TestNumericLimit::loopVariable()
{
    // The bare name stands for the pass's value, in any letter case.
    const NumericLimit limit(QStringLiteral("{s V +- 1 %}"), QStringLiteral("S"));
    QVERIFY2(limit.isValid(), qPrintable(limit.errorString()));
    // The name comes back as the loop writes it, S, although the limit has a small s.
    QCOMPARE(limit.variable(), QStringLiteral("S"));
    // The second argument is the value of the pass: 1 % of 100 is 1, so the range is 99 .. 101 and
    // 100.9 lies inside.
    const NumericLimit::Result atHundred = limit.check(QStringLiteral("100.9"), 100);
    QVERIFY(atHundred.passed);
    QCOMPARE(limit.limitText(atHundred), QStringLiteral("99 .. 101 V"));
    // The same object and the same answer at 50: 1 % is now 0.5, the range 49.5 .. 50.5, and 100.9
    // fails. The range has to be worked out anew in each check, so that one limit serves all
    // passes of a loop.
    const NumericLimit::Result atFifty = limit.check(QStringLiteral("100.9"), 50);
    QVERIFY(!atFifty.passed);
    QCOMPARE(limit.limitText(atFifty), QStringLiteral("49.5 .. 50.5 V"));
}

QTEST_GUILESS_MAIN(TestNumericLimit)
#include "tst_numericlimit.moc"
