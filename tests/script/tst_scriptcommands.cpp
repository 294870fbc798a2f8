// How script lines are sorted into the initial, loop and exit lists.

#include "script/scriptthread.h"

#include <QtTest>

// Feeds line lists to ScriptThread::setCommands() and compares the three lists it hands back; the
// thread is never started. sorting() takes a script and its expected initial, loop and exit lists
// from each row of sorting_data(). The rows cover two modes: without an unindented marker the
// lines go unchanged into the loop list, and with one they are trimmed and divided by section.
class TestScriptCommands : public QObject
{
    Q_OBJECT

private slots:
    void sorting_data();
    void sorting();
    void replacesEarlierScript();
};

void TestScriptCommands::sorting_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("init");
    QTest::addColumn<QStringList>("loop");
    QTest::addColumn<QStringList>("exit");

    const QStringList none;
    QTest::newRow("no lines") << none << none << none << none;
    QTest::newRow("unsectioned kept whole, blanks and spaces included")
        << QStringList{"*IDN?", "", "  SLEEP 100", "   ", "\t:SYS:ERR?\t"} << none
        << QStringList{"*IDN?", "", "  SLEEP 100", "   ", "\t:SYS:ERR?\t"} << none;
    QTest::newRow("example script")
        << QStringList{"INIT:", "RELAXED", "echo Test begins", "*IDN?\t.+", "LOOP:",
                       "// one error query per second", ":sys:err?", "SLEEP 1000", "EXIT:",
                       "ECHO Test ends"}
        << QStringList{"RELAXED", "echo Test begins", "*IDN?\t.+"}
        << QStringList{"// one error query per second", ":sys:err?", "SLEEP 1000"}
        << QStringList{"ECHO Test ends"};
    // Sorting begins in the loop section, so "a" lands there although the script has no LOOP:
    // line.
    QTest::newRow("lines before the first marker go to the loop list")
        << QStringList{"a", "EXIT:", "b"} << none << QStringList{"a"} << QStringList{"b"};
    QTest::newRow("sectioned lines trimmed, empty ones dropped")
        << QStringList{"LOOP:", "  a \t", "", " \t ", "b"} << none << QStringList{"a", "b"}
        << none;
    // Whether a script is sectioned is decided on untrimmed lines: the leading space keeps "
    // LOOP:" from matching, and it stays in the loop list as text.
    QTest::newRow("only an indented marker: not sectioned")
        << QStringList{" LOOP:", "a"} << none << QStringList{" LOOP:", "a"} << none;
    // INIT: makes the script sectioned, so "\tEXIT: " is compared after trimming and sends "b" to
    // the exit list.
    QTest::newRow("indented marker counts once the script is sectioned")
        << QStringList{"INIT:", "a", "\tEXIT: ", "b"} << QStringList{"a"} << none
        << QStringList{"b"};
    QTest::newRow("lower-case marker is an ordinary line")
        << QStringList{"INIT:", "a", "init:", "b"} << QStringList{"a", "init:", "b"} << none
        << none;
    QTest::newRow("marker with more on its line is an ordinary line")
        << QStringList{"INIT:", "LOOP: // main part", "a"} << QStringList{"LOOP: // main part", "a"}
        << none << none;
    QTest::newRow("markers only") << QStringList{"INIT:", "LOOP:", "EXIT:"} << none << none << none;
    // A repeated marker appends to its section: "c" follows "a" and does not replace it.
    QTest::newRow("sections of one kind joined in file order")
        << QStringList{"INIT:", "a", "LOOP:", "b", "INIT:", "c"} << QStringList{"a", "c"}
        << QStringList{"b"} << none;
    QTest::newRow("sectioned with no loop lines")
        << QStringList{"INIT:", "a", "EXIT:", "b"} << QStringList{"a"} << none << QStringList{"b"};
}

void TestScriptCommands::sorting()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, init);
    QFETCH(QStringList, loop);
    QFETCH(QStringList, exit);

    ScriptThread thread;
    thread.setCommands(lines);
    QCOMPARE(thread.initCommandList(), init);
    QCOMPARE(thread.loopCommandList(), loop);
    QCOMPARE(thread.exitCommandList(), exit);
}

void TestScriptCommands::replacesEarlierScript()
{
    ScriptThread thread;
    thread.setCommands({"INIT:", "a", "LOOP:", "b", "EXIT:", "c"});
    // With no marker, "d" goes to the loop list, and the init and exit lines of the first call
    // must be gone.
    thread.setCommands({"d"});
    QCOMPARE(thread.initCommandList(), QStringList());
    QCOMPARE(thread.loopCommandList(), QStringList{"d"});
    QCOMPARE(thread.exitCommandList(), QStringList());
}

QTEST_GUILESS_MAIN(TestScriptCommands)
#include "tst_scriptcommands.moc"
