// SPDX-License-Identifier: GPL-3.0-or-later
// How a script's lines are read: the sections they fall into, and what each line is.

#include "script/numericlimit.h"
#include "script/scriptprogram.h"

#include <QtTest>

// Builds ScriptProgram objects from line lists and checks what parsing makes of them; no script is
// run. sections() looks at how lines are divided and numbered, lines() at how a single line is
// split into kind, command, pattern and argument, and loops() at the loop header, its values and
// the errors reported. Each takes its cases from the _data() function of the same name. A new rule
// for reading scripts needs a row in the table whose stage it touches.
class TestScriptProgram : public QObject
{
    Q_OBJECT

private slots:
    void sections_data();
    void sections();
    void lines_data();
    void lines();
    void loops_data();
    void loops();
};

void TestScriptProgram::sections_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("sectioned");
    QTest::addColumn<QStringList>("init");
    QTest::addColumn<QStringList>("loop");
    QTest::addColumn<QStringList>("exit");
    // Numbers are 1-based positions in the whole script, with marker lines and dropped lines
    // counted. They are listed section by section, so they need not ascend.
    QTest::addColumn<QList<int>>("numbers"); // of the kept lines: initial, loop, exit

    const QStringList none;
    QTest::newRow("no lines") << none << false << none << none << none << QList<int>();
    QTest::newRow("unsectioned kept whole, blanks and spaces included")
        << QStringList{"*IDN?", "", "  SLEEP 100", "   ", "\t:SYS:ERR?\t"} << false << none
        << QStringList{"*IDN?", "", "  SLEEP 100", "   ", "\t:SYS:ERR?\t"} << none
        << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("example script")
        << QStringList{"INIT:", "RELAXED", "echo Test begins", "*IDN?\t.+", "LOOP:",
                       "// one error query per second", ":sys:err?", "SLEEP 1000", "EXIT:",
                       "ECHO Test ends"}
        << true << QStringList{"RELAXED", "echo Test begins", "*IDN?\t.+"}
        << QStringList{"// one error query per second", ":sys:err?", "SLEEP 1000"}
        << QStringList{"ECHO Test ends"} << QList<int>{2, 3, 4, 6, 7, 8, 10};
    QTest::newRow("lines before the first marker go to the loop list")
        << QStringList{"a", "EXIT:", "b"} << true << none << QStringList{"a"} << QStringList{"b"}
        << QList<int>{1, 3};
    QTest::newRow("sectioned lines trimmed, empty ones dropped")
        << QStringList{"LOOP:", "  a \t", "", " \t ", "b"} << true << none << QStringList{"a", "b"}
        << none << QList<int>{2, 5};
    // An unindented, exact marker is needed to make a script sectioned. Without one nothing is
    // trimmed, and both lines stay in the loop list with their numbers 1 and 2.
    QTest::newRow("only an indented marker: not sectioned")
        << QStringList{" LOOP:", "a"} << false << none << QStringList{" LOOP:", "a"} << none
        << QList<int>{1, 2};
    QTest::newRow("indented marker counts once the script is sectioned")
        << QStringList{"INIT:", "a", "\tEXIT: ", "b"} << true << QStringList{"a"} << none
        << QStringList{"b"} << QList<int>{2, 4};
    // The first test for a marker is exact, so a trailing "\r" is enough to defeat it. Line ends
    // must therefore be removed before the lines get here.
    QTest::newRow("marker with a carriage return left on it: not sectioned")
        << QStringList{"INIT:\r", "a"} << false << none << QStringList{"INIT:\r", "a"} << none
        << QList<int>{1, 2};
    QTest::newRow("lower-case marker is an ordinary line")
        << QStringList{"INIT:", "a", "init:", "b"} << true << QStringList{"a", "init:", "b"} << none
        << none << QList<int>{2, 3, 4};
    QTest::newRow("marker with more on its line is an ordinary line")
        << QStringList{"INIT:", "LOOP: // main part", "a"} << true
        << QStringList{"LOOP: // main part", "a"} << none << none << QList<int>{2, 3};
    QTest::newRow("markers only") << QStringList{"INIT:", "LOOP:", "EXIT:"} << true << none << none
                                  << none << QList<int>();
    QTest::newRow("sections of one kind joined in file order")
        << QStringList{"INIT:", "a", "LOOP:", "b", "INIT:", "c"} << true << QStringList{"a", "c"}
        << QStringList{"b"} << none << QList<int>{2, 6, 4};
    QTest::newRow("markers in reverse order, each repeated")
        << QStringList{"EXIT:", "e1", "LOOP:", "l1", "INIT:", "i1", "EXIT:", "EXIT:", "e2", "LOOP:",
                       "l2", "INIT:", "i2"}
        << true << QStringList{"i1", "i2"} << QStringList{"l1", "l2"} << QStringList{"e1", "e2"}
        << QList<int>{6, 13, 4, 11, 2, 9};
    QTest::newRow("sectioned with no loop lines")
        << QStringList{"INIT:", "a", "EXIT:", "b"} << true << QStringList{"a"} << none
        << QStringList{"b"} << QList<int>{2, 4};
    QTest::newRow("blank and comment lines are kept as lines")
        << QStringList{"LOOP:", "//", "\t", "x"} << true << none << QStringList{"//", "x"} << none
        << QList<int>{2, 4};
}

void TestScriptProgram::sections()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, sectioned);
    QFETCH(QStringList, init);
    QFETCH(QStringList, loop);
    QFETCH(QStringList, exit);
    QFETCH(QList<int>, numbers);

    const ScriptProgram program(lines);
    QCOMPARE(program.isSectioned(), sectioned);
    QCOMPARE(program.texts(ScriptProgram::Init), init);
    QCOMPARE(program.texts(ScriptProgram::Loop), loop);
    QCOMPARE(program.texts(ScriptProgram::Exit), exit);
    QList<int> kept;
    // This order must match the one in which the numbers column is written.
    for (ScriptProgram::Section section : {ScriptProgram::Init, ScriptProgram::Loop, ScriptProgram::Exit}) {
        for (const ScriptLine &line : program.lines(section))
            kept << line.number;
    }
    QCOMPARE(kept, numbers);
}

void TestScriptProgram::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("pattern");
    // One column serves two kinds: lines() reads it as text for Echo and converts it to a number
    // for Sleep. Other kinds leave it empty.
    QTest::addColumn<QString>("argument"); // an echo line's text, a sleep line's pause

    using L = ScriptLine;
    struct Row
    {
        const char *name;
        QString text;
        L::Kind kind;
        QString command;
        QString pattern;
        QString argument;
    };
    // Tabs separate fields and empty fields are dropped; the first one left is the command,
    // upper-cased, and the second the pattern. Keywords match as prefixes of the command, so
    // "ECHOES x" is an echo of "ES x". Echo text and pause are taken from the line beyond the
    // first field: "ECHO a\tb" shows "a\tb", and "SLEEP 20\t.*" leaves "20\t.*", which is no
    // number and gives 0. The largest pause is the maximum of an unsigned 64-bit integer; one more
    // overflows and also gives 0.
    const QList<Row> rows = {
        {"command upper-cased", "*idn?", L::Instrument, "*IDN?", "", ""},
        {"pattern is the second field", "*IDN?\t.+", L::Instrument, "*IDN?", ".+", ""},
        {"pattern keeps its case, a third field is ignored", ":meas:volt?\t12\\.5e\tmore",
         L::Instrument, ":MEAS:VOLT?", "12\\.5e", ""},
        {"empty fields dropped", "\t\t:SYS:ERR?\t\t0,0\t", L::Instrument, ":SYS:ERR?", "0,0", ""},
        {"indented by a tab", "\t*IDN?", L::Instrument, "*IDN?", "", ""},
        {"spaces belong to the command", " *idn? ", L::Instrument, " *IDN? ", "", ""},
        {"a line of spaces is a command", "   ", L::Instrument, "   ", "", ""},
        {"empty line", "", L::Blank, "", "", ""},
        {"only tabs", "\t\t", L::Blank, "", "", ""},
        {"comment", "// one error query per second", L::Comment, "// ONE ERROR QUERY PER SECOND", "", ""},
        {"comment indented by a tab", "\t//x", L::Comment, "//X", "", ""},
        {"comment behind a space (not trimmed when unsectioned) is a command", " // x", L::Instrument, " // X", "", ""},
        {"one slash is a command", "/ /", L::Instrument, "/ /", "", ""},
        {"echo", "ECHO Test ends", L::Echo, "ECHO TEST ENDS", "", "Test ends"},
        {"echo in any case, spaces trimmed, tabs kept", "echo  Hello\tWorld ", L::Echo, "ECHO  HELLO",
         "World ", "Hello\tWorld"},
        {"echo with a pattern field shows both", "ECHO a\tb", L::Echo, "ECHO A", "b", "a\tb"},
        {"echo indented by tabs keeps its text", "\t\tECHO hello", L::Echo, "ECHO HELLO", "", "hello"},
        {"echo as a prefix", "ECHOES x", L::Echo, "ECHOES X", "", "ES x"},
        {"echo alone", "ECHO", L::Echo, "ECHO", "", ""},
        {"sleep", "SLEEP 1000", L::Sleep, "SLEEP 1000", "", "1000"},
        {"sleep indented by tabs", "\t\tSLEEP 20", L::Sleep, "SLEEP 20", "", "20"},
        {"sleep in any case, without a space", "sleep20", L::Sleep, "SLEEP20", "", "20"},
        {"sleep unreadable: 0 ms", "sleep x", L::Sleep, "SLEEP X", "", "0"},
        {"sleep with a pattern field: 0 ms", "SLEEP 20\t.*", L::Sleep, "SLEEP 20", ".*", "0"},
        {"sleep negative: 0 ms", "SLEEP -5", L::Sleep, "SLEEP -5", "", "0"},
        {"sleep alone: 0 ms", "SLEEP", L::Sleep, "SLEEP", "", "0"},
        {"sleep at the largest pause", "SLEEP 18446744073709551615", L::Sleep,
         "SLEEP 18446744073709551615", "", "18446744073709551615"},
        {"sleep beyond the largest pause: 0 ms", "SLEEP 18446744073709551616", L::Sleep,
         "SLEEP 18446744073709551616", "", "0"},
        {"stop", "STOP", L::Stop, "STOP", "", ""},
        {"stop in any case, with words after it", "stop here", L::Stop, "STOP HERE", "", ""},
        {"stop indented by a tab", "\tSTOP", L::Stop, "STOP", "", ""},
        {"stop as a prefix", "STOPWATCH?", L::Stop, "STOPWATCH?", "", ""},
        {"relaxed in any case", "Relaxed", L::Relaxed, "RELAXED", "", ""},
        {"relaxed with a pattern field", "RELAXED\tx", L::Relaxed, "RELAXED", "x", ""},
    };
    // The kind goes into the table as an int, matching the column's type; lines() casts the parsed
    // kind the same way.
    for (const Row &row : rows) {
        QTest::newRow(row.name) << row.text << int(row.kind) << row.command << row.pattern << row.argument;
    }
}

void TestScriptProgram::lines()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, command);
    QFETCH(QString, pattern);
    QFETCH(QString, argument);

    // As an unsectioned script's only line: kept as it is.
    const ScriptProgram program({text});
    QCOMPARE(program.lines(ScriptProgram::Loop).size(), 1);
    const ScriptLine line = program.lines(ScriptProgram::Loop).first();
    // The text stays as written, with its tabs and letter case, even where command holds an
    // upper-cased part of it.
    QCOMPARE(line.text, text);
    QCOMPARE(line.number, 1);
    QCOMPARE(int(line.kind), kind);
    QCOMPARE(line.command, command);
    // The bytes come from the upper-cased command alone, so neither the pattern nor the original
    // case reaches them.
    QCOMPARE(line.bytes, command.toLatin1());
    QCOMPARE(line.pattern, pattern);
    if (kind == ScriptLine::Echo)
        QCOMPARE(line.echoText, argument);
    else
        QVERIFY(line.echoText.isEmpty());
    // A pause is expected for Sleep lines alone; other kinds must leave it at 0. The unsigned
    // 64-bit conversion is needed for the row with the largest pause.
    QCOMPARE(line.pauseMsecs, kind == ScriptLine::Sleep ? argument.toULongLong() : 0ULL);
}

void TestScriptProgram::loops_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QStringList>("values"); // each pass's value as lines get it; for Counted one per pass
    QTest::addColumn<QString>("error");      // part of the first error; "" for none

    using H = LoopHeader;
    const QStringList none;
    // Makes a list of empty strings for counted loops, where the length alone matters: passes(3)
    // stands for three passes without values.
    auto passes = [](int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QString();
        return list;
    };
    QTest::newRow("plain loop") << QStringList{"LOOP:", "*IDN?"} << int(H::Endless) << "" << none << "";
    QTest::newRow("counted") << QStringList{"LOOP 3:", "*IDN?"} << int(H::Counted) << "" << passes(3) << "";
    // "*RST" stands before any header, yet the script must count as sectioned, so a header with a
    // count works as a marker just like a bare LOOP:.
    QTest::newRow("counted, header alone makes the script sectioned")
        << QStringList{"*RST", "LOOP 2:", "*IDN?"} << int(H::Counted) << "" << passes(2) << "";
    // Zero passes is still a counted loop that ends by itself; it must not be taken for an endless
    // one.
    QTest::newRow("zero passes") << QStringList{"LOOP 0:", "*IDN?"} << int(H::Counted) << "" << none << "";
    // Both ends belong to the sweep: from 0 to 100 in steps of 25 makes 100 / 25 + 1 = 5 values.
    QTest::newRow("sweep up") << QStringList{"LOOP S = 0 .. 100 STEP 25:"} << int(H::Values) << "S"
                              << QStringList{"0", "25", "50", "75", "100"} << "";
    QTest::newRow("sweep down, lower-case name and step word")
        << QStringList{"LOOP v = 100 .. 0 step -50:"} << int(H::Values) << "V"
        << QStringList{"100", "50", "0"} << "";
    // In binary floating point, adding 0.1 ten times gives slightly less than 1. The row guards
    // against such drift, which could add or lose a last value or spoil its text. The end is
    // written as "1", without the trailing zero.
    QTest::newRow("tenths: exactly ten values, each as written")
        << QStringList{"LOOP S = 0.1 .. 1.0 STEP 0.1:"} << int(H::Values) << "S"
        << QStringList{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"} << "";
    // The sweep stops at the last value inside the range: 0.9 + 0.3 would be 1.2, beyond 1, so
    // there are four passes and the end itself is not visited.
    QTest::newRow("step that does not land on the end") << QStringList{"LOOP S=0..1 STEP 0.3:"} << int(H::Values)
                                                       << "S" << QStringList{"0", "0.3", "0.6", "0.9"} << "";
    // Without STEP the values move by 1 towards the end, here downwards from 3 to 1.
    QTest::newRow("without step, down") << QStringList{"LOOP I = 3 .. 1:"} << int(H::Values) << "I"
                                        << QStringList{"3", "2", "1"} << "";
    QTest::newRow("exponents") << QStringList{"LOOP T = 1e-3 .. 3e-3 STEP 1e-3:"} << int(H::Values) << "T"
                               << QStringList{"0.001", "0.002", "0.003"} << "";
    QTest::newRow("list") << QStringList{"LOOP V = 1, 2.5, -10:"} << int(H::Values) << "V"
                          << QStringList{"1", "2.5", "-10"} << "";
    // A repeated header is accepted if it agrees with the first, and the plain LOOP: between them
    // does not turn the loop endless. The passes are not added up: the result is 2, not 4.
    QTest::newRow("same header twice, plain loop between")
        << QStringList{"LOOP 2:", "a", "EXIT:", "b", "LOOP:", "c", "LOOP 2:", "d"} << int(H::Counted) << ""
        << passes(2) << "";
    // The first header stays in force with its 2 passes, and the error names the lines of both
    // headers.
    QTest::newRow("headers that disagree") << QStringList{"LOOP 2:", "a", "EXIT:", "b", "LOOP 3:", "c"}
                                           << int(H::Counted) << "" << passes(2) << "Lines 1 and 5";
    // A sweep and a list can be compared because their values count, not their spelling: 0, 5, 10
    // differs from 0, 5, 11 in the last one.
    QTest::newRow("sweeps that disagree in their values")
        << QStringList{"LOOP S = 0 .. 10 STEP 5:", "a", "LOOP S = 0, 5, 11:"} << int(H::Values) << "S"
        << QStringList{"0", "5", "10"} << "Lines 1 and 3";
    // A header that cannot be used leaves the loop Endless with no variable, but it still makes
    // the script sectioned, as loops() demands of every row.
    QTest::newRow("step 0") << QStringList{"LOOP S = 0 .. 10 STEP 0:"} << int(H::Endless) << "" << none
                            << "Line 1: 'LOOP S = 0 .. 10 STEP 0:' has a step of 0";
    QTest::newRow("step away from the end") << QStringList{"a", "LOOP S = 0 .. 10 STEP -1:"} << int(H::Endless)
                                            << "" << none << "Line 2:";
    QTest::newRow("no number in a list") << QStringList{"LOOP S = 1, x:"} << int(H::Endless) << "" << none
                                         << "'x'";
    QTest::newRow("neither count nor variable") << QStringList{"LOOP forever:"} << int(H::Endless) << ""
                                                << none << "is no loop header";
    // Places are matched to the variable without regard to case, so {S} and {s} are both accepted,
    // in the command as well as in the pattern.
    QTest::newRow("variable's place in the loop")
        << QStringList{"LOOP S = 1, 2:", ":VOLT {S}\t\tat {s} V"} << int(H::Values) << "S"
        << QStringList{"1", "2"} << "";
    // An unknown place is reported without harming the header: the loop keeps its variable and
    // both values.
    QTest::newRow("a place naming no variable")
        << QStringList{"LOOP S = 1, 2:", ":VOLT {T}"} << int(H::Values) << "S" << QStringList{"1", "2"}
        << "Line 2: '{T}' names no loop variable";
    // A counted loop has no variable, so {N} cannot refer to the pass number.
    QTest::newRow("a place in a counted loop")
        << QStringList{"LOOP 2:", "ECHO {N}"} << int(H::Counted) << "" << passes(2)
        << "Line 2: '{N}' names no loop variable";
    QTest::newRow("the variable's place outside the loop")
        << QStringList{"INIT:", ":VOLT {S}", "LOOP S = 1, 2:", "a"} << int(H::Values) << "S"
        << QStringList{"1", "2"} << "Line 2: '{S}' has a value only in the loop section";
}

void TestScriptProgram::loops()
{
    QFETCH(QStringList, lines);
    QFETCH(int, kind);
    QFETCH(QString, variable);
    QFETCH(QStringList, values);
    QFETCH(QString, error);

    const ScriptProgram program(lines);
    QVERIFY(program.isSectioned());
    // Rows without an error demand an empty error list. The others check a part of the first
    // error, so later errors may follow unnoticed.
    if (error.isEmpty())
        QVERIFY2(program.errors().isEmpty(), qPrintable(program.errors().join(QLatin1Char('\n'))));
    else
        QVERIFY2(!program.errors().isEmpty() && program.errors().constFirst().contains(error),
                 qPrintable(program.errors().join(QLatin1Char('\n'))));
    const LoopHeader &loop = program.loop();
    QCOMPARE(int(loop.kind), kind);
    QCOMPARE(loop.variable, variable);
    // An endless loop has no expected number of passes, so the value of passes is left unchecked
    // for it.
    if (kind != LoopHeader::Endless)
        QCOMPARE(loop.passes, qint64(values.size()));
    if (kind == LoopHeader::Values) {
        QStringList written;
        // Passes count from 0, so value(0) is the start of the sweep. Comparing the written form
        // checks the text, not a nearly equal double.
        for (qint64 pass = 0; pass < loop.passes; ++pass)
            written << NumericLimit::numberText(loop.value(pass));
        QCOMPARE(written, values);
    }
    // None of the rows contains a STOP line, so here the loop's kind alone decides whether the
    // script ends.
    QCOMPARE(program.endsByItself(), kind != LoopHeader::Endless);
}

QTEST_GUILESS_MAIN(TestScriptProgram)
#include "tst_scriptprogram.moc"
