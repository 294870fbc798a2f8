// SPDX-License-Identifier: GPL-3.0-or-later
// Script runs: the runner's rules on a fake link in the test's own thread, and
// one run per real link kind (the simulator over TCP and a pseudo-terminal, the GPIB library
// double) where the link matters.

#include "doubles.h"
#include "fakeport.h"
#include "log/logrecord.h"
#include "ptypeer.h"
#include "script/scriptfile.h"
#include "script/scriptthread.h"
#include "simulator.h"
#include "tcppeer.h"

#include <QtTest>
#include <QRegExp>
#include <QTcpServer>

#include <ctime>
#include <functional>

namespace {

// What the window's log would show of a run, one entry per signal, with the colour's name.
class LogRecorder : public QObject
{
    Q_OBJECT

public:
    explicit LogRecorder(ScriptThread *thread)
    {
        connect(thread, &ScriptThread::started, this,
                [this](const QString &message) { lines << QStringLiteral("= ") + message; });
        connect(thread, &ScriptThread::commandSent, this,
                [this](const QString &command) { lines << QStringLiteral("> ") + command; });
        connect(thread, &ScriptThread::dataReceived, this,
                [this](const QString &answer, LogKind kind) {
                    lines << QStringLiteral("< %1 [%2]").arg(answer, kindName(kind));
                });
        connect(thread, &ScriptThread::finished, this, [this](const QString &message, LogKind kind) {
            lines << QStringLiteral("= %1 [%2]").arg(message, kindName(kind));
        });
    }

    QStringList lines;

private:
    // The log file's name, but for the summary of a failed run, which the log shows apart.
    static QString kindName(LogKind kind)
    {
        return kind == LogKind::SummaryFailed ? QStringLiteral("failed") : LogRecord::kindName(kind);
    }
};

const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");

// The instrument as the fake link plays it: the simulator's answers to the commands the tables
// use, nothing for any other command.
const QMap<QByteArray, QByteArray> fakeAnswers = {
    {"*IDN?", identification.toLatin1() + "\r\n"},
    {":MEAS:VOLT?", "12.50\r\n"},
    {":SYS:ERR?", "0,0,0,0\r\n"},
};

// A script thread whose runs use the fake link; runHere() runs a script in the calling thread.
class FakeLinkScript : public ScriptThread
{
public:
    // The commands go to writtenTo when it is given (a list that outlives the thread).
    explicit FakeLinkScript(QByteArrayList *writtenTo = nullptr)
        : record(writtenTo ? writtenTo : &written)
    {
    }
    void runHere() { run(); }
    // The commands the runs wrote to the link, in order.
    QByteArrayList written;
    // Called for every link a run opens, with its number in the run (0 the first, 1 the one
    // opened afresh for the exit list): a test scripts the link's faults here.
    std::function<void(FakePort *, int)> setUp;

protected:
    OvraBasePort *createPort() const override
    {
        auto port = new FakePort(fakeAnswers, {}, record);
        if (setUp)
            setUp(port, opened++);
        return port;
    }

private:
    QByteArrayList *record;
    mutable int opened = 0;
};

double processCpuMsecs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

} // namespace

// Ends a run the way the window does: "stop" (the Stop button), "cut" (Stop while pausing for
// a quit) or "abort" (a quit that must not wait).
static void requestEnd(ScriptThread *thread, const QString &how)
{
    if (how == QLatin1String("stop"))
        thread->stop();
    else if (how == QLatin1String("cut"))
        thread->stopAndCutPause();
    else
        thread->abort();
}

class TestScriptThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandListsAreTheProgramsTexts();
    void run_data();
    void run();
    void realLinks_data();
    void realLinks();
    void emptyLoopRepeatsUntilStopped();
    void stopDuringPause_data();
    void stopDuringPause();
    void quitRightAfterStart();
    void destroyingRunningThread();
    void lastSetterDecidesLink_data();
    void lastSetterDecidesLink();
    void linkThatCannotBeUsed_data();
    void linkThatCannotBeUsed();
    void checksReportTheirLines_data();
    void checksReportTheirLines();
    void reportsCrossInTheirOrder();
    void outcomes_data();
    void outcomes();
    void lostLink_data();
    void lostLink();
    void stopEndsTheWaitForALink_data();
    void stopEndsTheWaitForALink();
    void stopEndsTheWaitForAQuietLine_data();
    void stopEndsTheWaitForAQuietLine();
    void entriesCarryTheTimeTheyWereMade();

private:
    // Runs the script in the thread to its end (at most timeoutMsecs) and delivers its reports.
    bool runScript(ScriptThread *thread, int timeoutMsecs = 20000);

    Simulator simulator;
    GpibDouble bus;
};

void TestScriptThread::initTestCase()
{
    QVERIFY2(simulator.start({"--tcp", "0", "--pty", "--answer", "12.50"}),
             "ovra-sim did not start");
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
}

bool TestScriptThread::runScript(ScriptThread *thread, int timeoutMsecs)
{
    thread->start();
    // A spy's wait() would miss an end that came before it: a run on the fake link is quick.
    if (!thread->wait(timeoutMsecs))
        return false;
    QCoreApplication::processEvents(); // the queued reports
    return true;
}

// How the lines are read is tst_scriptprogram's; the thread shows the lists it runs.
void TestScriptThread::commandListsAreTheProgramsTexts()
{
    const QStringList script = {"INIT:", " a", "LOOP:", "b\t.*", "", "EXIT:", "c"};
    const ScriptProgram program(script);
    ScriptThread thread;
    thread.setCommands(script);
    QCOMPARE(thread.initCommandList(), program.texts(ScriptProgram::Init));
    QCOMPARE(thread.loopCommandList(), program.texts(ScriptProgram::Loop));
    QCOMPARE(thread.exitCommandList(), program.texts(ScriptProgram::Exit));
    QCOMPARE(thread.loopCommandList(), QStringList{"b\t.*"});

    // A new script replaces the earlier one whole.
    thread.setCommands({"d"});
    QCOMPARE(thread.initCommandList(), QStringList());
    QCOMPARE(thread.loopCommandList(), QStringList{"d"});
    QCOMPARE(thread.exitCommandList(), QStringList());
}

void TestScriptThread::run_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    const QString started = QStringLiteral("= Script started.");
    const QString good = QStringLiteral("= Script finished. [summary]");
    const QString id = QStringLiteral("< %1 [answer]").arg(identification);
    const QString patternError = QStringLiteral("< Error in pattern '(ovra': %1 [error]")
                                     .arg(QRegExp(QStringLiteral("(ovra")).errorString());

    struct Row
    {
        const char *name;
        QStringList script;
        QStringList expected;
    };
    const QList<Row> rows = {
        {"unsectioned: any case, comment, echo, stop",
         {"*idn?", "// no traffic", "echo  Hello\tWorld ", "stop here", ":SYS:ERR?"},
         {started, "> *IDN?", id, "< Hello\tWorld [echo]", good}},
        {"whole answer must match: failure stops in strict mode",
         {":MEAS:VOLT?\t12", ":MEAS:VOLT?", "STOP"},
         {started, "> :MEAS:VOLT?", "< '12.50' does not match pattern '12'. [check-failed]",
          "= Script finished with 1 errors. [failed]"}},
        {"whole answer matches",
         {":MEAS:VOLT?\t12.*", "*IDN?\tovra .*,HV-SIM,.*", "STOP"},
         {started, "> :MEAS:VOLT?", "< 12.50 [answer]", "> *IDN?", id, good}},
        {"relaxed mode goes on after a failure",
         {"Relaxed", ":MEAS:VOLT?\t12", ":MEAS:VOLT?\t12\\.50", ":meas:volt?\t12\\.5", "STOP"},
         {started, "> Enabling relaxed mode", "> :MEAS:VOLT?",
          "< '12.50' does not match pattern '12'. [check-failed]", "> :MEAS:VOLT?", "< 12.50 [answer]",
          "> :MEAS:VOLT?", "< '12.50' does not match pattern '12\\.5'. [check-failed]",
          "= Script finished with 2 errors. [failed]"}},
        {"invalid pattern counts but does not stop",
         {"*IDN?\t(ovra", "*IDN?", "STOP"},
         {started, "> *IDN?", patternError, "> *IDN?", id, "= Script finished with 1 errors. [failed]"}},
        {"stop in the initial list skips the loop",
         {"INIT:", "*IDN?", "STOP", ":SYS:ERR?", "LOOP:", ":SYS:ERR?", "EXIT:", "ECHO bye"},
         {started, "> *IDN?", id, "< bye [echo]", good}},
        {"stop in the loop list ends the loop",
         {"INIT:", "ECHO hi", "LOOP:", "*IDN?", "STOP", ":SYS:ERR?", "EXIT:", "ECHO bye"},
         {started, "< hi [echo]", "> *IDN?", id, "< bye [echo]", good}},
        {"stop in the exit list goes to the instrument",
         {"LOOP:", "STOP", "EXIT:", "STOP", "*IDN?"},
         {started, "<  [answer]", "> *IDN?", id, good}},
        {"failed check in the exit list: the exit list runs on",
         {"STOP", "EXIT:", ":MEAS:VOLT?\t1", "ECHO still here"},
         {started, "> :MEAS:VOLT?", "< '12.50' does not match pattern '1'. [check-failed]",
          "< still here [echo]", "= Script finished with 1 errors. [failed]"}},
        {"pauses are announced, unreadable ones are 0 ms",
         {"INIT:", "SLEEP 20", "sleep x", "SLEEP 20\t.*", "STOP", "EXIT:", "ECHO bye"},
         {started, "> Sleeping for 20 ms...", "> Sleeping for 0 ms...", "> Sleeping for 0 ms...",
          "< bye [echo]", good}},
        {"markers only: the exit list runs after a stop",
         {"INIT:", "ECHO a", "STOP", "LOOP:", "EXIT:"},
         {started, "< a [echo]", good}},
        {"counted loop: its passes, then the exit list",
         {"LOOP 2:", "*IDN?", "EXIT:", "ECHO bye"},
         {started, "> *IDN?", id, "> *IDN?", id, "< bye [echo]", good}},
        {"stop in a counted loop ends it",
         {"LOOP 5:", "*IDN?", "STOP", "EXIT:", "ECHO bye"},
         {started, "> *IDN?", id, "< bye [echo]", good}},
        {"numeric limit: the answer, then the named measurement",
         {":MEAS:VOLT?\t{12 .. 13 V}\tHV", "STOP"},
         {started, "> :MEAS:VOLT?", "< 12.50 [answer]", "< HV: 12.5 V, within 12 .. 13 V [measurement]",
          "= Script finished. Measurements: 1 passed, 0 failed. [summary]"}},
        {"failed numeric limit stops a counted loop in strict mode",
         {"LOOP 3:", ":MEAS:VOLT?\t{<= 12 V}", "EXIT:", "ECHO bye"},
         {started, "> :MEAS:VOLT?", "< 12.50 [answer]", "< :MEAS:VOLT?: 12.5 V, outside <= 12 V [measurement]",
          "< bye [echo]", "= Script finished with 1 errors. Measurements: 0 passed, 1 failed. [failed]"}},
        {"list loop: the value in echo texts and limits, relaxed",
         {"INIT:", "RELAXED", "LOOP S = 12.5, 13:", "ECHO at {s} V", ":MEAS:VOLT?\t{S V +- 1 %}"},
         {started, "> Enabling relaxed mode", "< at 12.5 V [echo]", "> :MEAS:VOLT?", "< 12.50 [answer]",
          "< :MEAS:VOLT?: 12.5 V, within 12.375 .. 12.625 V [measurement]", "< at 13 V [echo]",
          "> :MEAS:VOLT?", "< 12.50 [answer]", "< :MEAS:VOLT?: 12.5 V, outside 12.87 .. 13.13 V [measurement]",
          "= Script finished with 1 errors. Measurements: 1 passed, 1 failed. [failed]"}},
        {"limit that cannot be read: an error at its line, the run goes on",
         {"*IDN?\t{1 .. V}", "*IDN?", "STOP"},
         {started, "> *IDN?", id, "< Error in limit '{1 .. V}': a number is missing before 'V'. [error]",
          "> *IDN?", id, "= Script finished with 1 errors. [failed]"}},
        {"headers that disagree: refused, nothing sent, the exit list neither",
         {"LOOP 2:", "*IDN?", "LOOP 3:", "EXIT:", "*RST"},
         {started, "< Lines 1 and 3 make different loops: 'LOOP 2:' and 'LOOP 3:'. [error]",
          "= Script refused: it cannot be read; nothing was sent. [failed]"}},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.script << row.expected;
}

void TestScriptThread::run()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);

    FakeLinkScript thread;
    LogRecorder log(&thread);
    thread.setCommands(script);
    thread.runHere();
    QCOMPARE(log.lines, expected);

    // What reached the instrument: a stop line only from the exit list.
    const bool stopInExit = script.indexOf(QStringLiteral("EXIT:")) >= 0
                            && script.mid(script.indexOf(QStringLiteral("EXIT:")))
                                   .contains(QStringLiteral("STOP"));
    QCOMPARE(thread.written.contains("STOP"), stopInExit);
    if (!thread.scriptProgram().errors().isEmpty())
        QVERIFY(thread.written.isEmpty());
}

void TestScriptThread::realLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("simArguments"); // a simulator of the row's own; none: the shared one
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    const QString started = QStringLiteral("= Script started.");
    const QString good = QStringLiteral("= Script finished. [summary]");
    const QStringList checks = {"*idn?\tovra .*", ":MEAS:VOLT?\t12\\.50", "STOP"};
    const QStringList passed = {started, "> *IDN?", "< " + identification + " [answer]",
                                "> :MEAS:VOLT?", "< 12.50 [answer]", good};
    QTest::newRow("tcp") << "tcp" << QStringList() << checks << passed;
    QTest::newRow("pty") << "pty" << QStringList() << checks << passed;
    QTest::newRow("gpib")
        << "gpib" << QStringList() << QStringList{"*idn?\tovra,.*", ":VOLT 100", ":VOLT?\t100", "STOP"}
        << QStringList{started, "> *IDN?", "< ovra,GPIB double,0,1.0 [answer]", "> :VOLT 100",
                       "<  [answer]", "> :VOLT?", "< 100 [answer]", good};
    // The rest of a split answer belongs to its own command, not to the next one.
    const QStringList twice = {"*IDN?\tovra .*", "*IDN?\tovra .*", "STOP"};
    const QStringList twiceAnswered = {started, "> *IDN?", "< " + identification + " [answer]",
                                       "> *IDN?", "< " + identification + " [answer]", good};
    QTest::newRow("tcp, answer split in two segments")
        << "tcp" << QStringList{"--split-answer", "200"} << twice << twiceAnswered;
    QTest::newRow("tcp, answer ends with a line feed alone")
        << "tcp" << QStringList{"--lf-only"} << twice << twiceAnswered;
    QTest::newRow("pty, answer split in two writes")
        << "pty" << QStringList{"--split-answer", "200"} << twice << twiceAnswered;
}

void TestScriptThread::realLinks()
{
    QFETCH(QString, link);
    QFETCH(QStringList, simArguments);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);

    Simulator own;
    Simulator *instrument = &simulator;
    if (!simArguments.isEmpty()) {
        QVERIFY(own.start(simArguments << "--tcp" << "0" << "--pty"));
        instrument = &own;
    }
    ScriptThread thread;
    LogRecorder log(&thread);
    if (link == QLatin1String("tcp"))
        thread.setPeerName(instrument->tcpAddress());
    else if (link == QLatin1String("pty"))
        thread.setSerialPort(instrument->pty());
    else
        thread.setGpibAddress(QStringLiteral("5"));
    thread.setCommands(script);
    QVERIFY(runScript(&thread));
    QCOMPARE(log.lines, expected);
}

void TestScriptThread::emptyLoopRepeatsUntilStopped()
{
    FakeLinkScript thread;
    LogRecorder log(&thread);
    QSignalSpy ended(&thread, &QThread::finished);
    thread.setCommands({"INIT:", "ECHO first", "LOOP:", "// nothing to send", "EXIT:", "ECHO bye"});
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);

    // The empty passes go on without spinning a processor core.
    const double cpuBefore = processCpuMsecs();
    QVERIFY(!ended.wait(500));
    QVERIFY2(processCpuMsecs() - cpuBefore < 250, "the empty loop keeps a core busy");

    thread.stop();
    QVERIFY(thread.wait(10000)); // the spy's wait() would miss an end that came first
    QCoreApplication::processEvents();
    QCOMPARE(log.lines, QStringList({"= Script started.", "< first [echo]",
                                     "< bye [echo]", "= Script finished. [summary]"}));
}

void TestScriptThread::stopDuringPause_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stop cuts the initial pause, keeps the exit pause") << "stop";
    QTest::newRow("stop and cut pause cuts both") << "cut";
    QTest::newRow("abort ends at once, without the exit list") << "abort";
}

void TestScriptThread::stopDuringPause()
{
    QFETCH(QString, how);
    const int pause = 1500;

    FakeLinkScript thread;
    LogRecorder log(&thread);
    thread.setCommands({"INIT:", QStringLiteral("SLEEP %1").arg(pause), "*IDN?", "EXIT:",
                        QStringLiteral("SLEEP %1").arg(pause), "ECHO bye"});
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);
    QElapsedTimer elapsed;
    elapsed.start();
    requestEnd(&thread, how);
    QVERIFY(thread.wait(3 * pause + 5000)); // the spy's wait() would miss an end that came first
    QCoreApplication::processEvents();

    const QString sleeping = QStringLiteral("> Sleeping for %1 ms...").arg(pause);
    if (how == QLatin1String("stop")) {
        QVERIFY2(elapsed.elapsed() >= pause - 200, "the exit list's pause was cut short by stop()");
        QVERIFY2(elapsed.elapsed() < 2 * pause - 200, "the initial list's pause was not cut short");
    } else {
        QVERIFY2(elapsed.elapsed() < pause / 2, "the pauses were not cut short");
    }
    if (how == QLatin1String("abort"))
        QCOMPARE(log.lines, QStringList({"= Script started.", sleeping, "= Script finished. [summary]"}));
    else
        QCOMPARE(log.lines, QStringList({"= Script started.", sleeping, sleeping,
                                         "< bye [echo]", "= Script finished. [summary]"}));
}

void TestScriptThread::linkThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("kind");      // "serial", "tcp"
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");    // the start of the link's own reason

    // A port of 127.0.0.1 on which nobody listens: it was free a moment ago.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QTest::newRow("serial port missing") << "serial" << "/dev/ovra-no-such-port" << "";
    QTest::newRow("connection refused") << "tcp" << refused << "The connection to ";
}

void TestScriptThread::linkThatCannotBeUsed()
{
    QFETCH(QString, kind);
    QFETCH(QString, address);
    QFETCH(QString, reason);

    ScriptThread thread;
    LogRecorder log(&thread);
    if (kind == QLatin1String("serial"))
        thread.setSerialPort(address);
    else
        thread.setPeerName(address);
    thread.setCommands({"INIT:", "*IDN?", "LOOP:", "ECHO loop", "EXIT:", "ECHO bye"});
    QVERIFY(runScript(&thread));
    // Said at the start in red with the link's reason; nothing runs, and the run ends at once.
    QCOMPARE(log.lines.size(), 3);
    const QString prefix = QStringLiteral("< The link to '%1' cannot be used: %2").arg(address, reason);
    QVERIFY2(log.lines.at(1).startsWith(prefix) && log.lines.at(1).endsWith(QLatin1String(" [error]")),
             qPrintable(log.lines.at(1)));
    QVERIFY2(log.lines.at(1).size() > prefix.size() + 7, "the reason is missing");
    QCOMPARE(log.lines.at(2), QStringLiteral("= Script finished without reaching the instrument. [failed]"));
    QVERIFY(thread.lastLinkFailed());
}

void TestScriptThread::quitRightAfterStart()
{
    // A stop() this early is dropped once the link stands; the quit stop must hold.
    FakeLinkScript thread;
    LogRecorder log(&thread);
    thread.setCommands({"*IDN?", "SLEEP 100"});
    thread.start();
    thread.stopAndCutPause();
    QVERIFY(thread.wait(10000)); // the spy's wait() would miss an end that came first
    QCoreApplication::processEvents();
    // The quit may come before the link stands (nothing runs) or, on a busy machine, just after
    // (the pass in progress ends after its current line); either way no pause runs and the loop
    // does not repeat.
    const QStringList beforeLink{"= Script started.", "= Script finished. [summary]"};
    const QStringList afterLink{"= Script started.", "> *IDN?", "< " + identification + " [answer]",
                                "= Script finished. [summary]"};
    QVERIFY2(log.lines == beforeLink || log.lines == afterLink, qPrintable(log.lines.join('\n')));

    // The next run is not affected.
    thread.setCommands({"*IDN?", "STOP"});
    log.lines.clear();
    QVERIFY(runScript(&thread));
    QCOMPARE(log.lines, QStringList({"= Script started.", "> *IDN?", "< " + identification + " [answer]",
                                     "= Script finished. [summary]"}));
}

void TestScriptThread::destroyingRunningThread()
{
    QByteArrayList written; // what the instrument got; outlives the thread
    auto thread = new FakeLinkScript(&written);
    LogRecorder log(thread);
    thread->setCommands({"LOOP:", "SLEEP 60000", "EXIT:", ":SYS:ERR?"});
    thread->start();
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);
    QElapsedTimer elapsed;
    elapsed.start();
    delete thread;
    QVERIFY(elapsed.elapsed() < 5000);
    // The pause ended at once and the exit list ran whole. (Reports the thread had not yet
    // delivered go with it: they are emitted in its own thread.)
    QCOMPARE(written, QByteArrayList({":SYS:ERR?"}));
}

void TestScriptThread::lastSetterDecidesLink_data()
{
    QTest::addColumn<bool>("tcpLast");
    QTest::newRow("serial port set last") << false;
    QTest::newRow("peer name set last") << true;
}

void TestScriptThread::lastSetterDecidesLink()
{
    QFETCH(bool, tcpLast);
    Simulator tcpInstrument;
    Simulator serialInstrument;
    QVERIFY(tcpInstrument.start({"--tcp", "0", "--answer", "over tcp"}));
    QVERIFY(serialInstrument.start({"--pty", "--answer", "over serial"}));

    ScriptThread thread;
    LogRecorder log(&thread);
    thread.setCommands({":MEAS:VOLT?", "STOP"});
    if (tcpLast) {
        thread.setSerialPort(serialInstrument.pty());
        thread.setGpibAddress(QStringLiteral("5"));
        thread.setPeerName(tcpInstrument.tcpAddress());
    } else {
        thread.setPeerName(tcpInstrument.tcpAddress());
        thread.setGpibAddress(QStringLiteral("5"));
        thread.setSerialPort(serialInstrument.pty());
    }
    QVERIFY(runScript(&thread));
    QCOMPARE(log.lines.value(2),
             QStringLiteral("< %1 [answer]").arg(tcpLast ? "over tcp" : "over serial"));
}

void TestScriptThread::checksReportTheirLines_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("checks"); // line: command ~ pattern -> result [answer] message

    const QString id = identification;
    QTest::newRow("sectioned: markers, blank lines, comments, indents")
        << QStringList{"// header", "INIT:", "", "  *idn?\tovra.*", "echo x", "LOOP:", ":MEAS:VOLT?\t12",
                       "EXIT:", ":meas:volt?\t("}
        << QStringList{"4: *IDN? ~ ovra.* -> passed [" + id + "] ",
                       "7: :MEAS:VOLT? ~ 12 -> failed [12.50] '12.50' does not match pattern '12'.",
                       "9: :MEAS:VOLT? ~ ( -> invalid pattern [12.50] Error in pattern '(': "
                           + QRegExp(QStringLiteral("(")).errorString()};
    QTest::newRow("not sectioned: every line keeps its number")
        << QStringList{"*IDN?", "", " :MEAS:VOLT?\t12.*", "STOP"}
        << QStringList{"3:  :MEAS:VOLT? ~ 12.* -> passed [12.50] "};
}

void TestScriptThread::checksReportTheirLines()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, checks);

    ScriptThread thread;
    LogRecorder log(&thread);
    QStringList reported;
    connect(&thread, &ScriptThread::checkFinished, this, [&reported](const ScriptCheck &check) {
        const char *results[] = {"passed", "failed", "invalid pattern"};
        QVERIFY(check.durationUs >= 0);
        reported << QStringLiteral("%1: %2 ~ %3 -> %4 [%5] %6")
                        .arg(QString::number(check.line), check.command, check.pattern,
                             QLatin1String(results[check.result]), check.answer, check.message);
    });
    thread.setPeerName(simulator.tcpAddress());
    thread.setCommands(script);
    QVERIFY(runScript(&thread));
    QCOMPARE(reported, checks);
}

// Every signal of a run in the worker thread arrives in the order the same run emits it in the
// test's own thread, however the reports are bundled on their way.
void TestScriptThread::reportsCrossInTheirOrder()
{
    QStringList script = {"INIT:", "RELAXED", "ECHO begin", "LOOP:"};
    for (int i = 0; i < 500; ++i)
        script << (i % 50 == 7 ? ":MEAS:VOLT?\t99" : i % 2 ? "*IDN?\tovra .*" : ":MEAS:VOLT?");
    script << "STOP" << "EXIT:" << ":SYS:ERR?\t0,0,0,0" << "ECHO end";

    auto record = [this](ScriptThread *thread, QStringList *signalsSeen) {
        connect(thread, &ScriptThread::started, this,
                [signalsSeen](const QString &text) { *signalsSeen << "started " + text; });
        connect(thread, &ScriptThread::commandSent, this, [signalsSeen](const QString &text, LogKind kind) {
            *signalsSeen << QStringLiteral("command %1 %2").arg(text).arg(int(kind));
        });
        connect(thread, &ScriptThread::dataReceived, this,
                [signalsSeen](const QString &text, LogKind kind) {
                    *signalsSeen << QStringLiteral("data %1 %2").arg(text).arg(int(kind));
                });
        connect(thread, &ScriptThread::answerReceived, this,
                [signalsSeen](const QString &command, const QString &answer) {
                    *signalsSeen << QStringLiteral("answer %1 %2").arg(command, answer);
                });
        connect(thread, &ScriptThread::checkFinished, this, [signalsSeen](const ScriptCheck &check) {
            *signalsSeen << QStringLiteral("check %1 %2").arg(check.line).arg(int(check.result));
        });
        connect(thread, &ScriptThread::exitListStarted, this, [signalsSeen] { *signalsSeen << "exit list"; });
        connect(thread, &ScriptThread::finished, this, [signalsSeen](const QString &text, LogKind kind) {
            *signalsSeen << QStringLiteral("finished %1 %2").arg(text).arg(int(kind));
        });
    };

    QStringList here;
    FakeLinkScript reference;
    record(&reference, &here);
    reference.setCommands(script);
    reference.runHere();
    // Start, two initial lines, three reports per loop line and a check for every other one, the
    // exit list, its two lines, the end.
    QCOMPARE(here.size(), 1 + 2 + 500 * 3 + 250 + 1 + 4 + 1 + 1);

    QStringList crossed;
    FakeLinkScript thread;
    record(&thread, &crossed);
    thread.setCommands(script);
    QVERIFY(runScript(&thread));
    QCOMPARE(crossed, here);
}

namespace {
// The faults the outcome rows give the fake links; the link opened afresh for the exit list is
// the second one.
enum class Fault {
    LostInLoop,         // the first link is gone from the second command on; the second stands
    FreshLinkRefused,   // as LostInLoop, and the second link cannot be opened
    FreshLinkBack,      // as LostInLoop; the second and third links are refused, the fourth stands
    LostAgainInExit,    // as LostInLoop, and the second link is gone at its second command
    LostInExitList,     // the first link is gone at the third command, in the exit list
    LostWithFragment,   // the first command gets part of an answer, then the link is gone
    EchoFailed,         // the first command's echo fails
    Incomplete,         // the first two commands get part of an answer each
    LatePieces,         // two pieces were dropped before the second command
    NulInAnswer,        // the first answer holds a NUL byte
    Silent,             // the first command gets no answer at all
};
const QString peerClosed = QStringLiteral("The peer closed the connection.");
const QString noEcho = QStringLiteral("No echo from the instrument: is its echo switched off?");

void setUpFault(Fault fault, FakePort *port, int opened)
{
    using Outcome = OvraBasePort::Outcome;
    switch (fault) {
    case Fault::LostInLoop:
    case Fault::FreshLinkRefused:
    case Fault::FreshLinkBack:
    case Fault::LostAgainInExit:
        if (opened == 0)
            port->loseFrom(1, peerClosed);
        else if (fault == Fault::FreshLinkRefused || (fault == Fault::FreshLinkBack && opened < 3))
            port->setUnreachable(QStringLiteral("The connection was refused."));
        else if (fault == Fault::LostAgainInExit)
            port->loseFrom(1, peerClosed);
        break;
    case Fault::LostInExitList:
        port->loseFrom(2, peerClosed);
        break;
    case Fault::LostWithFragment:
        port->setExchange(0, {Outcome::LinkLost, "ovra Q", QString(), {}, peerClosed});
        break;
    case Fault::EchoFailed:
        port->setExchange(0, {Outcome::EchoFailed, "vra Quellmark", noEcho, {}, QString()});
        break;
    case Fault::Incomplete:
        port->setExchange(0, {Outcome::TimedOut, "12.5", QString(), {}, QString()});
        port->setExchange(1, {Outcome::TimedOut, "12.5", QString(), {}, QString()});
        break;
    case Fault::Silent:
        port->setExchange(0, {Outcome::TimedOut, QByteArray(), QString(), {}, QString()});
        break;
    case Fault::LatePieces:
        port->setExchange(1, {Outcome::Answered, "12.50\r\n", QString(), {"ovra late rest\r\n", "SRQ\r\n"}, QString()});
        break;
    case Fault::NulInAnswer:
        port->setExchange(0, {Outcome::Answered, QByteArray("A\0B\r\n", 5), QString(), {}, QString()});
        break;
    }
}
} // namespace

void TestScriptThread::outcomes_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArrayList>("reached"); // what the instrument got, over both links
    QTest::addColumn<bool>("lost");

    const QString started = QStringLiteral("= Script started.");
    const QString id = QStringLiteral("< %1 [answer]").arg(identification);
    const QString silence = QStringLiteral("<  [answer]");
    const QString lostLine = QStringLiteral("< Link lost: %1 [error]").arg(peerClosed);
    const QString reopening = QStringLiteral("> Opening the link again for the exit list...");
    const QString lostEnd = QStringLiteral("= Script finished: the link to the instrument was lost. [failed]");
    const QStringList safety = {"INIT:", "*IDN?", "LOOP:", "CMD1", "CMD2", "STOP", "EXIT:", "OUTP OFF", "VOLT 0"};

    QTest::newRow("link lost in the loop: the exit list runs on a fresh link")
        << int(Fault::LostInLoop) << safety
        << QStringList{started, "> *IDN?", id, "> CMD1", lostLine, reopening, "> OUTP OFF", silence,
                       "> VOLT 0", silence, lostEnd}
        << QByteArrayList{"*IDN?", "OUTP OFF", "VOLT 0"} << true;
    QTest::newRow("link lost, the fresh link cannot be opened: the exit list is named")
        << int(Fault::FreshLinkRefused) << safety
        << QStringList{started, "> *IDN?", id, "> CMD1", lostLine, reopening,
                       "< The link to '' could not be opened again: The connection was refused. [error]",
                       "< These exit-list commands did not reach the instrument: 'OUTP OFF', 'VOLT 0'. [error]",
                       lostEnd}
        << QByteArrayList{"*IDN?"} << true;
    QTest::newRow("link lost, the module back after two refusals: the exit list runs")
        << int(Fault::FreshLinkBack) << safety
        << QStringList{started, "> *IDN?", id, "> CMD1", lostLine, reopening, "> OUTP OFF", silence,
                       "> VOLT 0", silence, lostEnd}
        << QByteArrayList{"*IDN?", "OUTP OFF", "VOLT 0"} << true;
    QTest::newRow("fresh link lost again in the exit list")
        << int(Fault::LostAgainInExit) << safety
        << QStringList{started, "> *IDN?", id, "> CMD1", lostLine, reopening, "> OUTP OFF", silence,
                       "> VOLT 0", lostLine,
                       "< These exit-list commands did not reach the instrument: 'VOLT 0'. [error]", lostEnd}
        << QByteArrayList{"*IDN?", "OUTP OFF"} << true;
    QTest::newRow("link lost in the exit list: the rest is named, nothing reopened")
        << int(Fault::LostInExitList)
        << QStringList{"INIT:", "*IDN?", "STOP", "EXIT:", "OUTP OFF", "VOLT 0", "ECHO done"}
        << QStringList{started, "> *IDN?", id, "> OUTP OFF", silence, "> VOLT 0", lostLine,
                       "< These exit-list commands did not reach the instrument: 'VOLT 0'. [error]", lostEnd}
        << QByteArrayList{"*IDN?", "OUTP OFF"} << true;
    QTest::newRow("link lost in the middle of an answer: the fragment is not checked")
        << int(Fault::LostWithFragment) << QStringList{"*IDN?\t.*", "STOP", "EXIT:", "ECHO bye"}
        << QStringList{started, "> *IDN?", lostLine,
                       "< Incomplete answer before the loss, not checked: ovra Q [error]",
                       "< bye [echo]", lostEnd}
        << QByteArrayList{"*IDN?"} << true;
    // What came back after a failed echo is shown, not checked.
    const QString cameBack = QStringLiteral("< Came back after the communication error, not checked: vra Quellmark [error]");
    QTest::newRow("echo failed, strict: the loop ends, the exit list runs on the same link")
        << int(Fault::EchoFailed) << safety
        << QStringList{started, "> *IDN?", "< Communication error. [error]", "< " + noEcho + " [error]",
                       cameBack, "> OUTP OFF", silence, "> VOLT 0", silence,
                       "= Script finished with 1 errors. [failed]"}
        << QByteArrayList{"*IDN?", "OUTP OFF", "VOLT 0"} << false;
    QTest::newRow("echo failed, relaxed: the run goes on")
        << int(Fault::EchoFailed)
        << QStringList{"INIT:", "RELAXED", "*IDN?", "LOOP:", "CMD1", "STOP", "EXIT:", "OUTP OFF"}
        << QStringList{started, "> Enabling relaxed mode", "> *IDN?", "< Communication error. [error]",
                       "< " + noEcho + " [error]", cameBack, "> CMD1", silence, "> OUTP OFF", silence,
                       "= Script finished with 1 errors. [failed]"}
        << QByteArrayList{"*IDN?", "CMD1", "OUTP OFF"} << false;
    QTest::newRow("incomplete answers: never shown as normal, never passing")
        << int(Fault::Incomplete) << QStringList{"RELAXED", ":MEAS:VOLT?", ":MEAS:VOLT?\t.*", "STOP"}
        << QStringList{started, "> Enabling relaxed mode", "> :MEAS:VOLT?",
                       "< Incomplete answer (its line did not end within 1000 ms): 12.5 [error]",
                       "< 4 bytes without a line end: '12.5'. [error]",
                       "> :MEAS:VOLT?", "< '12.5' is incomplete: its line did not end within 1000 ms. [check-failed]",
                       "< 4 bytes without a line end: '12.5'. [error]",
                       "= Script finished with 1 errors. [failed]"}
        << QByteArrayList{":MEAS:VOLT?", ":MEAS:VOLT?"} << false;
    QTest::newRow("silence where a pattern expects an answer: the log says nothing came")
        << int(Fault::Silent) << QStringList{"*IDN?\tovra.*", "STOP"}
        << QStringList{started, "> *IDN?", "< '' does not match pattern 'ovra.*'. [check-failed]",
                       "< No answer: nothing came back. [error]", "= Script finished with 1 errors. [failed]"}
        << QByteArrayList{"*IDN?"} << false;
    QTest::newRow("late pieces: before their command, gray, counted")
        << int(Fault::LatePieces) << QStringList{"*IDN?", ":MEAS:VOLT?", "STOP"}
        << QStringList{started, "> *IDN?", id, "< Late or unsolicited answer: ovra late rest [late]",
                       "< Late or unsolicited answer: SRQ [late]", "> :MEAS:VOLT?", "< 12.50 [answer]",
                       "= Script finished. Late or unsolicited answers: 2. [summary]"}
        << QByteArrayList{"*IDN?", ":MEAS:VOLT?"} << false;
    QTest::newRow("NUL in an answer: kept with the bytes after it")
        << int(Fault::NulInAnswer) << QStringList{"*IDN?\tA.B", "STOP"}
        << QStringList{started, "> *IDN?", QStringLiteral("< A") + QChar(0) + QStringLiteral("B [answer]"),
                       "= Script finished. [summary]"}
        << QByteArrayList{"*IDN?"} << false;
}

void TestScriptThread::outcomes()
{
    QFETCH(int, fault);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    QFETCH(QByteArrayList, reached);
    QFETCH(bool, lost);

    FakeLinkScript thread;
    thread.setUp = [fault](FakePort *port, int opened) { setUpFault(Fault(fault), port, opened); };
    // A link refused again and again is given up after this, not after the default 30 s.
    thread.setConnectWait(1000);
    LogRecorder log(&thread);
    thread.setCommands(script);
    thread.runHere();
    QCOMPARE(log.lines, expected);
    QCOMPARE(thread.written, reached);
    QCOMPARE(thread.lastLinkLost(), lost);
    QVERIFY(!thread.lastLinkFailed());
    QCOMPARE(thread.lastLinkProblem().isEmpty(), !lost);
}

void TestScriptThread::lostLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("comesBack"); // the instrument can be reached again for the exit list
    QTest::addColumn<bool>("midAnswer"); // the first answer breaks off (and its fragment would pass ".*")
    QTest::newRow("tcp, the peer closes after the first answer and takes a new connection") << "tcp" << true << false;
    QTest::newRow("tcp, the peer closes after the first answer and refuses a new one") << "tcp" << false << false;
    QTest::newRow("tcp, the peer closes in the middle of the first answer") << "tcp" << true << true;
    QTest::newRow("pty, the adapter is pulled during a pause") << "pty" << false << false;
    QTest::newRow("gpib, the listener goes away during a pause: every write fails") << "gpib" << false << false;
}

// The link goes after the first answer: the rest of the loop is not sent, and the safe-state exit
// list either reaches the instrument on a new link or is named as not sent.
void TestScriptThread::lostLink()
{
    QFETCH(QString, link);
    QFETCH(bool, comesBack);
    QFETCH(bool, midAnswer);

    TcpPeer::Plan plan;
    plan.closeAfterAnswers = 1;
    plan.connections = comesBack ? 2 : 1;
    plan.refuseAfterLast = true;
    TcpPeer peer({{midAnswer ? "ovra,H" : "ovra,HV,1\r\n"}}, 0, 0, plan);
    QVERIFY(peer.isListening());
    PtyPeer pty;
    QVERIFY(pty.isOpen());

    // The serial and GPIB instruments go away during the pause, from the test's side.
    const bool pulled = link != QLatin1String("tcp");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("safety.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("INIT:\n*IDN?") + (midAnswer ? "\t.*" : "") + "\n" + (pulled ? "SLEEP 1500\n" : "")
                   + "LOOP:\nCMD1\nCMD2\nSTOP\nEXIT:\nOUTP OFF\nVOLT 0\n");
    }
    QStringList lines;
    QString error;
    QVERIFY2(readScriptFile(path, &lines, &error), qPrintable(error));

    ScriptThread thread;
    thread.setConnectWait(1500); // the exit list's link is not tried for 30 s
    LogRecorder log(&thread);
    if (link == QLatin1String("tcp")) {
        thread.setPeerName(QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    } else if (link == QLatin1String("pty")) {
        pty.serve(true, QByteArray("ovra,HV,1\r\n"));
        thread.setSerialPort(pty.path);
    } else {
        bus.setBus("5=ovra,HV,1");
        thread.setGpibAddress(QStringLiteral("5"));
    }
    thread.setCommands(lines);
    thread.start();
    if (pulled) {
        QTRY_VERIFY_WITH_TIMEOUT(log.lines.contains(QStringLiteral("> Sleeping for 1500 ms...")), 10000);
        if (link == QLatin1String("pty"))
            pty.closeMaster();
        else
            bus.unplug(5);
    }
    QVERIFY(thread.wait(60000));
    QCoreApplication::processEvents();
    if (link == QLatin1String("gpib"))
        bus.setBus("5=ovra,GPIB double,0,1.0"); // as the other tests expect it
    const QString shown = log.lines.join(QLatin1Char('\n'));

    if (!midAnswer)
        QVERIFY2(log.lines.value(2) == QStringLiteral("< ovra,HV,1 [answer]"), qPrintable(shown));
    // A loss found before CMD1 went out leaves CMD1 unsent, and the log says so: always for the
    // adapter pulled during the pause; for a connection closed right after its answer, when the
    // close has arrived before the send (the send may also beat it). The bus finds it only when
    // it waits for the answer.
    const bool foundBeforeSend = log.lines.contains(QStringLiteral("< 'CMD1' not sent: the link was lost. [error]"));
    if (link == QLatin1String("pty"))
        QVERIFY2(foundBeforeSend, qPrintable(log.lines.join(QLatin1Char('\n'))));
    const int lostAt = foundBeforeSend ? (pulled ? 4 : 3)
                                       : log.lines.indexOf(midAnswer ? QStringLiteral("> *IDN?") : QStringLiteral("> CMD1")) + 1;
    QVERIFY2(lostAt > 0, qPrintable(shown));
    QVERIFY2(log.lines.value(lostAt).startsWith(QLatin1String("< Link lost: "))
                 && log.lines.value(lostAt).endsWith(QLatin1String(" [error]")),
             qPrintable(shown));
    if (midAnswer)
        QCOMPARE(log.lines.value(lostAt + 1),
                 QStringLiteral("< Incomplete answer before the loss, not checked: ovra,H [error]"));
    if (foundBeforeSend)
        QCOMPARE(log.lines.value(lostAt + 1), QStringLiteral("< 'CMD1' not sent: the link was lost. [error]"));
    QVERIFY2(!log.lines.contains(QStringLiteral("> CMD2")), qPrintable(shown));
    QCOMPARE(log.lines.contains(QStringLiteral("> CMD1")), !midAnswer && !foundBeforeSend);
    QCOMPARE(log.lines.last(), QStringLiteral("= Script finished: the link to the instrument was lost. [failed]"));
    QVERIFY(thread.lastLinkLost());

    const QString named = QStringLiteral(
        "< These exit-list commands did not reach the instrument: 'OUTP OFF', 'VOLT 0'. [error]");
    if (comesBack) {
        QVERIFY(!peer.receivedPerConnection().value(0).contains("CMD2"));
        QTRY_COMPARE(peer.receivedPerConnection().value(1), QByteArray("OUTP OFF\r\nVOLT 0\r\n"));
        QVERIFY2(log.lines.contains(QStringLiteral("> VOLT 0")) && !log.lines.contains(named), qPrintable(shown));
    } else {
        QVERIFY2(log.lines.contains(named), qPrintable(shown));
        if (link == QLatin1String("tcp")) {
            QCOMPARE(peer.receivedPerConnection().size(), 1);
            QVERIFY(!peer.receivedPerConnection().value(0).contains("CMD2"));
        }
    }
}

void TestScriptThread::stopEndsTheWaitForALink_data()
{
    QTest::addColumn<bool>("freshLink"); // the wait for the exit list's link after a loss
    QTest::addColumn<QString>("how");
    QTest::newRow("first link, stop") << false << "stop";
    QTest::newRow("first link, abort") << false << "abort";
    QTest::newRow("fresh link for the exit list, stop (the Stop button during the wait)") << true << "stop";
    QTest::newRow("fresh link for the exit list, stop and cut pause (a quit's stop)") << true << "cut";
    QTest::newRow("fresh link for the exit list, abort (a second quit)") << true << "abort";
}

// A link that is never made within 30 s does not hold a stop or a quit.
void TestScriptThread::stopEndsTheWaitForALink()
{
    QFETCH(bool, freshLink);
    QFETCH(QString, how);
    FakeLinkScript thread;
    thread.setUp = [freshLink](FakePort *port, int opened) {
        if (freshLink && opened == 0)
            port->loseFrom(1, peerClosed);
        else
            port->setNeverStands(true);
    };
    LogRecorder log(&thread);
    thread.setCommands({"INIT:", "*IDN?", "LOOP:", "CMD1", "EXIT:", "OUTP OFF"});
    thread.start();
    const QString waiting = freshLink ? QStringLiteral("> Opening the link again for the exit list...")
                                      : QStringLiteral("= Script started.");
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.contains(waiting), 10000);
    QThread::msleep(300);
    QElapsedTimer elapsed;
    elapsed.start();
    requestEnd(&thread, how);
    QVERIFY(thread.wait(10000));
    // The wait goes in slices of 100 ms; generous for a loaded machine.
    QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    QCoreApplication::processEvents();
    if (freshLink) {
        QVERIFY(log.lines.contains(
            QStringLiteral("< These exit-list commands did not reach the instrument: 'OUTP OFF'. [error]")));
        QCOMPARE(log.lines.last(), QStringLiteral("= Script finished: the link to the instrument was lost. [failed]"));
    } else {
        QCOMPARE(log.lines, QStringList({"= Script started.",
                                         "< Stopped while connecting to ''; nothing was sent, the exit list neither. [error]",
                                         "= Script finished without reaching the instrument. [failed]"}));
    }
}

void TestScriptThread::stopEndsTheWaitForAQuietLine_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("pty") << "pty";
}

// After an answer that did not end, the link waits for the line to fall quiet before the next
// command, up to 6 s against an instrument that talks on. A stop in that wait ends it at once,
// and the next command never goes out; the exit list still does.
void TestScriptThread::stopEndsTheWaitForAQuietLine()
{
    QFETCH(QString, link);
    QByteArrayList talk; // four seconds of bytes without a line end
    for (int i = 0; i < 40; ++i)
        talk << "x";
    TcpPeer tcp({talk}, 100);
    PtyPeer pty;
    ScriptThread thread;
    LogRecorder log(&thread);
    if (link == QLatin1String("tcp")) {
        QVERIFY(tcp.isListening());
        thread.setPeerName(QStringLiteral("127.0.0.1:%1").arg(tcp.port()));
    } else {
        QVERIFY(pty.isOpen());
        pty.serveReplies(true, {talk}, 100);
        thread.setSerialPort(pty.path);
    }
    thread.setCommands({"LOOP:", "CMD1", "CMD2", "EXIT:", "OUTP OFF"});
    thread.start();
    auto incomplete = [&log] {
        for (const QString &line : log.lines) {
            if (line.startsWith(QLatin1String("< Incomplete answer")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(incomplete(), 10000);
    QThread::msleep(300); // well inside the wait before CMD2
    QElapsedTimer elapsed;
    elapsed.start();
    thread.stop();
    QTRY_VERIFY_WITH_TIMEOUT(log.lines.contains(QStringLiteral("> 'CMD2' not sent: the script was stopped.")), 3000);
    // The wait goes in slices of 100 ms; generous for a loaded machine.
    QVERIFY2(elapsed.elapsed() < 1500, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(thread.wait(20000));
    QCoreApplication::processEvents();
    const QByteArray received = link == QLatin1String("tcp") ? tcp.received() : pty.received();
    QVERIFY2(!received.contains("CMD2"), received.constData());
    QVERIFY2(received.contains("OUTP OFF"), received.constData());
    QVERIFY2(!log.lines.contains(QStringLiteral("> CMD2")), qPrintable(log.lines.join('\n')));
    QVERIFY2(log.lines.contains(QStringLiteral("> OUTP OFF")), qPrintable(log.lines.join('\n')));
}

// Entries that cross to the receiving thread together still carry the times of their exchanges.
void TestScriptThread::entriesCarryTheTimeTheyWereMade()
{
    FakeLinkScript thread;
    QList<qint64> made;
    QList<qint64> arrived;
    connect(&thread, &ScriptThread::commandSent, this, [&](const QString &command) {
        if (command == QLatin1String("*IDN?")) {
            made << thread.entryTime();
            arrived << QDateTime::currentMSecsSinceEpoch();
        }
    });
    thread.setCommands({"*IDN?", "SLEEP 300", "*IDN?", "STOP"});
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    thread.start();
    QVERIFY(thread.wait(10000)); // no event loop meanwhile: everything crosses in one go
    QThread::msleep(200);
    QCoreApplication::processEvents();
    QCOMPARE(made.size(), 2);
    QVERIFY(made.at(0) >= before);
    QVERIFY2(made.at(1) - made.at(0) >= 300, qPrintable(QStringLiteral("%1 %2").arg(made.at(0)).arg(made.at(1))));
    QVERIFY(arrived.at(0) - made.at(1) >= 200);
    QCOMPARE(thread.entryTime(), qint64(0));
}

QTEST_GUILESS_MAIN(TestScriptThread)
#include "tst_scriptthread.moc"
