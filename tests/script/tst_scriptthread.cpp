// Script runs against the simulated instrument, over TCP and over a pseudo-terminal.

#include "script/scriptthread.h"
#include "simulator.h"

#include <QtTest>

#include <ctime>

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
                [this](const QString &answer, QColor color) {
                    lines << QStringLiteral("< %1 [%2]").arg(answer, colorName(color));
                });
        connect(thread, &ScriptThread::finished, this, [this](const QString &message, QColor color) {
            lines << QStringLiteral("= %1 [%2]").arg(message, colorName(color));
        });
    }

    QStringList lines;

private:
    static QString colorName(const QColor &color)
    {
        const QList<QPair<Qt::GlobalColor, QString>> names = {
            {Qt::black, "black"}, {Qt::red, "red"}, {Qt::darkGreen, "dark green"},
            {Qt::darkMagenta, "dark magenta"}};
        for (const auto &name : names) {
            if (color == QColor(name.first))
                return name.second;
        }
        return color.name();
    }
};

const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");

double processCpuMsecs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The bytes the simulator received, as its trace renders them, joined over all trace lines.
QString receivedBytes(const QString &trace)
{
    const QString marker = QStringLiteral(" in:  ");
    QString bytes;
    for (const QString &line : trace.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            bytes += line.mid(at + marker.size());
    }
    return bytes;
}

} // namespace

class TestScriptThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void run_data();
    void run();
    void emptyLoopRepeatsUntilStopped();
    void stopDuringPause_data();
    void stopDuringPause();
    void quitRightAfterStart();
    void destroyingRunningThread();
    void lastSetterDecidesLink_data();
    void lastSetterDecidesLink();
    void checksReportTheirLines_data();
    void checksReportTheirLines();

private:
    // Runs the script to its end (at most timeoutMsecs) and returns the log.
    bool runScript(ScriptThread *thread, LogRecorder *log, int timeoutMsecs = 20000);
    void useLink(ScriptThread *thread, const QString &link);

    Simulator simulator;
};

void TestScriptThread::initTestCase()
{
    QVERIFY2(simulator.start({"--tcp", "0", "--pty", "--answer", "12.50", "--log"}),
             "ovra-sim did not start");
}

void TestScriptThread::useLink(ScriptThread *thread, const QString &link)
{
    if (link == QLatin1String("tcp"))
        thread->setPeerName(simulator.tcpAddress());
    else
        thread->setSerialPort(simulator.pty());
}

bool TestScriptThread::runScript(ScriptThread *thread, LogRecorder *log, int timeoutMsecs)
{
    QSignalSpy ended(thread, &QThread::finished);
    thread->start();
    if (!ended.wait(timeoutMsecs))
        return false;
    QCoreApplication::processEvents(); // the queued signals emitted last
    Q_UNUSED(log);
    return true;
}

void TestScriptThread::run_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");

    const QString started = QStringLiteral("= Script started.");
    const QString good = QStringLiteral("= Script finished. [dark green]");
    const QString id = QStringLiteral("< %1 [black]").arg(identification);
    const QString patternError = QStringLiteral("< Error in pattern '(ovra': %1 [red]")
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
         {started, "> *IDN?", id, "< Hello\tWorld [dark magenta]", good}},
        {"whole answer must match: failure stops in strict mode",
         {":MEAS:VOLT?\t12", ":MEAS:VOLT?", "STOP"},
         {started, "> :MEAS:VOLT?", "< '12.50' does not match pattern '12'. [red]",
          "= Script finished with 1 errors. [red]"}},
        {"whole answer matches",
         {":MEAS:VOLT?\t12.*", "*IDN?\tovra .*,HV-SIM,.*", "STOP"},
         {started, "> :MEAS:VOLT?", "< 12.50 [black]", "> *IDN?", id, good}},
        {"relaxed mode goes on after a failure",
         {"Relaxed", ":MEAS:VOLT?\t12", ":MEAS:VOLT?\t12\\.50", ":meas:volt?\t12\\.5", "STOP"},
         {started, "> Enabling relaxed mode", "> :MEAS:VOLT?",
          "< '12.50' does not match pattern '12'. [red]", "> :MEAS:VOLT?", "< 12.50 [black]",
          "> :MEAS:VOLT?", "< '12.50' does not match pattern '12\\.5'. [red]",
          "= Script finished with 2 errors. [red]"}},
        {"invalid pattern counts but does not stop",
         {"*IDN?\t(ovra", "*IDN?", "STOP"},
         {started, "> *IDN?", patternError, "> *IDN?", id, "= Script finished with 1 errors. [red]"}},
        {"stop in the initial list skips the loop",
         {"INIT:", "*IDN?", "STOP", ":SYS:ERR?", "LOOP:", ":SYS:ERR?", "EXIT:", "ECHO bye"},
         {started, "> *IDN?", id, "< bye [dark magenta]", good}},
        {"stop in the loop list ends the loop",
         {"INIT:", "ECHO hi", "LOOP:", "*IDN?", "STOP", ":SYS:ERR?", "EXIT:", "ECHO bye"},
         {started, "< hi [dark magenta]", "> *IDN?", id, "< bye [dark magenta]", good}},
        {"stop in the exit list goes to the instrument",
         {"LOOP:", "STOP", "EXIT:", "STOP", "*IDN?"},
         {started, "<  [black]", "> *IDN?", id, good}},
        {"failed check in the exit list: the exit list runs on",
         {"STOP", "EXIT:", ":MEAS:VOLT?\t1", "ECHO still here"},
         {started, "> :MEAS:VOLT?", "< '12.50' does not match pattern '1'. [red]",
          "< still here [dark magenta]", "= Script finished with 1 errors. [red]"}},
        {"pauses are announced, unreadable ones are 0 ms",
         {"INIT:", "SLEEP 20", "sleep x", "SLEEP 20\t.*", "STOP", "EXIT:", "ECHO bye"},
         {started, "> Sleeping for 20 ms...", "> Sleeping for 0 ms...", "> Sleeping for 0 ms...",
          "< bye [dark magenta]", good}},
        {"markers only: the exit list runs after a stop",
         {"INIT:", "ECHO a", "STOP", "LOOP:", "EXIT:"},
         {started, "< a [dark magenta]", good}},
    };
    for (const QString link : {"tcp", "pty"}) {
        for (const Row &row : rows) {
            QTest::newRow(qPrintable(QStringLiteral("%1 over %2").arg(row.name, link)))
                << row.script << row.expected;
        }
    }
}

void TestScriptThread::run()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    const QString link = QString::fromLatin1(QTest::currentDataTag()).section(' ', -1);

    ScriptThread thread;
    LogRecorder log(&thread);
    useLink(&thread, link);
    thread.setCommands(script);
    simulator.trace();
    const int traced = simulator.trace().size();
    QVERIFY(runScript(&thread, &log));
    QCOMPARE(log.lines, expected);

    // What reached the instrument: a stop line only from the exit list.
    const QString traffic = receivedBytes(simulator.trace().mid(traced));
    const bool stopInExit = script.indexOf(QStringLiteral("EXIT:")) >= 0
                            && script.mid(script.indexOf(QStringLiteral("EXIT:")))
                                   .contains(QStringLiteral("STOP"));
    QCOMPARE(traffic.contains(QLatin1String("STOP\\r\\n")), stopInExit);
}

void TestScriptThread::emptyLoopRepeatsUntilStopped()
{
    ScriptThread thread;
    LogRecorder log(&thread);
    QSignalSpy ended(&thread, &QThread::finished);
    thread.setPeerName(simulator.tcpAddress());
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
    QCOMPARE(log.lines, QStringList({"= Script started.", "< first [dark magenta]",
                                     "< bye [dark magenta]", "= Script finished. [dark green]"}));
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

    ScriptThread thread;
    LogRecorder log(&thread);
    thread.setPeerName(simulator.tcpAddress());
    thread.setCommands({"INIT:", QStringLiteral("SLEEP %1").arg(pause), "*IDN?", "EXIT:",
                        QStringLiteral("SLEEP %1").arg(pause), "ECHO bye"});
    thread.start();
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);
    QElapsedTimer elapsed;
    elapsed.start();
    if (how == QLatin1String("stop"))
        thread.stop();
    else if (how == QLatin1String("cut"))
        thread.stopAndCutPause();
    else
        thread.abort();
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
        QCOMPARE(log.lines, QStringList({"= Script started.", sleeping, "= Script finished. [dark green]"}));
    else
        QCOMPARE(log.lines, QStringList({"= Script started.", sleeping, sleeping,
                                         "< bye [dark magenta]", "= Script finished. [dark green]"}));
}

void TestScriptThread::quitRightAfterStart()
{
    // A stop() this early is dropped once the link stands; the quit stop must hold.
    ScriptThread thread;
    LogRecorder log(&thread);
    thread.setPeerName(simulator.tcpAddress());
    thread.setCommands({"*IDN?", "SLEEP 100"});
    thread.start();
    thread.stopAndCutPause();
    QVERIFY(thread.wait(10000)); // the spy's wait() would miss an end that came first
    QCoreApplication::processEvents();
    // The quit may come before the link stands (nothing runs) or, on a busy machine, just after
    // (the pass in progress ends after its current line); either way no pause runs and the loop
    // does not repeat.
    const QStringList beforeLink{"= Script started.", "= Script finished. [dark green]"};
    const QStringList afterLink{"= Script started.", "> *IDN?", "< " + identification + " [black]",
                                "= Script finished. [dark green]"};
    QVERIFY2(log.lines == beforeLink || log.lines == afterLink, qPrintable(log.lines.join('\n')));

    // The next run is not affected.
    thread.setCommands({"*IDN?", "STOP"});
    log.lines.clear();
    QVERIFY(runScript(&thread, &log));
    QCOMPARE(log.lines, QStringList({"= Script started.", "> *IDN?", "< " + identification + " [black]",
                                     "= Script finished. [dark green]"}));
}

void TestScriptThread::destroyingRunningThread()
{
    auto thread = new ScriptThread;
    LogRecorder log(thread);
    thread->setPeerName(simulator.tcpAddress());
    thread->setCommands({"LOOP:", "SLEEP 60000", "EXIT:", "ECHO bye"});
    thread->start();
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);
    QElapsedTimer elapsed;
    elapsed.start();
    delete thread;
    QVERIFY(elapsed.elapsed() < 5000);
    QCoreApplication::processEvents();
    QCOMPARE(log.lines.mid(2), QStringList({"< bye [dark magenta]", "= Script finished. [dark green]"}));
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
    QVERIFY(runScript(&thread, &log));
    QCOMPARE(log.lines.value(2),
             QStringLiteral("< %1 [black]").arg(tcpLast ? "over tcp" : "over serial"));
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
    QVERIFY(runScript(&thread, &log));
    QCOMPARE(reported, checks);
}

QTEST_GUILESS_MAIN(TestScriptThread)
#include "tst_scriptthread.moc"
