// SPDX-License-Identifier: GPL-3.0-or-later
// Scripts written before the numeric checks and counted loops read as they always did: every
// script the project keeps (the examples, the scripts of the tests in oldscripts/, the fuzz seeds)
// is read by ScriptProgram and by the old reading of oldscriptreading.h, and the two must agree in
// every field of every line. oldscripts/ holds scripts the other tests write inline, each named
// for the test it comes from.

#include "oldscriptreading.h"
#include "script/scriptfile.h"
#include "script/scriptprogram.h"

#include <QDir>
#include <QtTest>

namespace {

// Below the source tree.
const char *const scriptFolders[] = {"examples", "tests/script/oldscripts", "fuzz/corpus/script"};

QString sourcePath(const QString &relative)
{
    return QStringLiteral(OVRA_SOURCE_DIR "/") + relative;
}

QStringList filesIn(const QString &folder)
{
    return QDir(sourcePath(folder)).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestOldScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newerGrammar_data();
    void newerGrammar();
    void differencesNamed_data();
    void differencesNamed();
    void keptScripts_data();
    void keptScripts();
};

void TestOldScripts::initTestCase()
{
    // An empty or misplaced folder would leave its scripts out without a word.
    for (const char *folder : scriptFolders)
        QVERIFY2(!filesIn(QLatin1String(folder)).isEmpty(), folder);
}

// Which scripts are left out of the comparison: a wrong answer here would leave out scripts that
// still have to read as before.
void TestOldScripts::newerGrammar_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("newer");

    QTest::newRow("loop marker") << "LOOP:" << false;
    QTest::newRow("indented loop marker") << "\t LOOP: " << false;
    QTest::newRow("loop marker with a comment") << "LOOP: // main part" << false;
    QTest::newRow("word beginning with LOOP") << "LOOPS:" << false;
    QTest::newRow("lower-case header") << "loop 5:" << false;
    QTest::newRow("header not ending in a colon") << "LOOP 5: // x" << false;
    QTest::newRow("pattern with a repeat count") << ":MEAS:VOLT?\t[0-9]+" << false;
    QTest::newRow("count") << "LOOP 5:" << true;
    QTest::newRow("range, indented") << "  LOOP S = 0 .. 100 STEP 10:" << true;
    QTest::newRow("list behind a TAB") << "\tLOOP\tS = 1, 2, 3:" << true;
    QTest::newRow("limits in braces") << ":MEAS:VOLT?\t{499.5 .. 500.5 V}" << true;
    QTest::newRow("brace in an echo") << "ECHO {" << true;
}

void TestOldScripts::newerGrammar()
{
    QFETCH(QString, line);
    QFETCH(bool, newer);

    QCOMPARE(OldScriptReading::usesNewerGrammar({QStringLiteral("*IDN?"), line}), newer);
}

// The comparison itself: each field of a line, and the lines a section keeps, count, and the
// difference names the line.
void TestOldScripts::differencesNamed_data()
{
    QTest::addColumn<QString>("change"); // made to the old reading
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("words");

    QTest::newRow("cannot run") << "cannot run" << 0 << "cannot run: Line 2: ";
    QTest::newRow("sectioned") << "sectioned" << 2 << "sectioned by this line, the old reading not";
    QTest::newRow("not sectioned") << "not sectioned" << 2 << "not sectioned, the old reading sectioned by this line";
    QTest::newRow("number") << "number" << 9 << "number 4, the old reading 9";
    QTest::newRow("text") << "text" << 2 << "text \"echo hi\", the old reading \"echo ho\"";
    QTest::newRow("kind") << "kind" << 2 << "kind echo, the old reading comment";
    QTest::newRow("command") << "command" << 5 << "command \"*IDN?\", the old reading \"*IDN\"";
    QTest::newRow("pattern") << "pattern" << 5 << "pattern \"ovra.*\", the old reading \"ovra\"";
    QTest::newRow("bytes") << "bytes" << 5 << "bytes 2a 49 44 4e 3f, the old reading 2a 49 44 4e 21";
    QTest::newRow("echo text") << "echo text" << 2 << "echo text \"hi\", the old reading \"ho\"";
    QTest::newRow("pause") << "pause" << 4 << "pause 20, the old reading 21";
    QTest::newRow("line dropped") << "drop" << 7 << "kept in the exit section, the old reading drops it";
    QTest::newRow("line added") << "add" << 8 << "missing from the exit section, the old reading keeps it";
}

void TestOldScripts::differencesNamed()
{
    QFETCH(QString, change);
    QFETCH(int, line);
    QFETCH(QString, words);

    using namespace OldScriptReading;
    QStringList script = {"INIT:", "echo hi", "LOOP:", "SLEEP 20", "*idn?\tovra.*", "EXIT:", "STOP"};
    Reading old = read(script);
    QCOMPARE(firstDifference(ScriptProgram(script), old).what, QString());

    // The sectioning differs where one reading takes the second line for a marker and the other
    // does not.
    const QStringList marked = {"*IDN?", "LOOP:", "STOP"};
    const QStringList unmarked = {"*IDN?", "LOOP: x", "STOP"};
    Line &echo = old.sections[Init][0];
    Line &sleep = old.sections[Loop][0];
    Line &query = old.sections[Loop][1];
    if (change == QLatin1String("sectioned")) {
        script = marked;
        old = read(unmarked);
    } else if (change == QLatin1String("not sectioned")) {
        script = unmarked;
        old = read(marked);
    } else if (change == QLatin1String("cannot run")) {
        script = QStringList{"*IDN?", "LOOP x:"};
        old = read(script);
    } else if (change == QLatin1String("number")) {
        sleep.number = 9;
    } else if (change == QLatin1String("text")) {
        echo.text = QStringLiteral("echo ho");
    } else if (change == QLatin1String("kind")) {
        echo.kind = Comment;
    } else if (change == QLatin1String("command")) {
        query.command = QStringLiteral("*IDN");
    } else if (change == QLatin1String("pattern")) {
        query.pattern = QStringLiteral("ovra");
    } else if (change == QLatin1String("bytes")) {
        query.bytes = "*IDN!";
    } else if (change == QLatin1String("echo text")) {
        echo.echoText = QStringLiteral("ho");
    } else if (change == QLatin1String("pause")) {
        sleep.pauseMsecs = 21;
    } else if (change == QLatin1String("drop")) {
        old.sections[Exit].clear();
    } else if (change == QLatin1String("add")) {
        old.sections[Exit].append(readLine(QStringLiteral("STOP"), 8));
    }
    const ScriptProgram program(script);

    const Difference difference = firstDifference(program, old);
    QCOMPARE(difference.line, line);
    QVERIFY2(difference.what.contains(words), qPrintable(difference.what));
}

void TestOldScripts::keptScripts_data()
{
    QTest::addColumn<QString>("file"); // below the source tree

    for (const char *folder : scriptFolders) {
        for (const QString &name : filesIn(QLatin1String(folder))) {
            const QString file = QLatin1String(folder) + QLatin1Char('/') + name;
            QTest::newRow(qPrintable(file)) << file;
        }
    }
}

void TestOldScripts::keptScripts()
{
    QFETCH(QString, file);

    QStringList lines;
    QString errorText;
    QVERIFY2(readScriptFile(sourcePath(file), &lines, &errorText), qPrintable(errorText));
    if (OldScriptReading::usesNewerGrammar(lines))
        QSKIP("uses the numeric checks or counted loops");

    const OldScriptReading::Difference difference =
        OldScriptReading::firstDifference(ScriptProgram(lines), OldScriptReading::read(lines));
    if (!difference.what.isEmpty())
        QFAIL(qPrintable(QStringLiteral("%1:%2: %3").arg(file).arg(difference.line).arg(difference.what)));
}

QTEST_GUILESS_MAIN(TestOldScripts)
#include "tst_oldscripts.moc"
