// SPDX-License-Identifier: GPL-3.0-or-later
// The script row of the window: choosing, running and stopping script files, end to end against
// the simulator over TCP.
#include <QtTest>
#include <QAction>
#include <QFileDialog>
#include <QToolButton>

#include "plot/plotmodel.h"
#include "plot/plotwindow.h"
#include "simulator.h"
#include "xport/dialogxport.h"
#include "windowfixture.h"

// One simulator serves the whole run, while each test gets a new window that init() points at the
// simulator's TCP port. A typical test writes a script into the temporary folder, starts it with
// runScriptFile() and then judges the run by the texts, order and colours of the log entries.
// Scripts go on while the event loop turns, so a test waits for a known entry, often "Script
// finished.", before it reads the log. Text on the Run button shows the state of the run: "Run",
// "Stop" or "Stopping...".
class TestScriptPanel : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    TestScriptPanel() : WindowFixture(closed) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runsFileAndReportsEachLine();
    void fileProblems_data();
    void fileProblems();
    void stopButtonRunsExitList();
    void startScriptRefusedWhileRunning();
    void closingStopsScriptAndCutsPauseShort();
    void cancellingFileDialogKeepsPath();
    void editReportsMissingFile();
    void enabledStateFollowsTheHost();
    void fastScriptLosesNoEntry();
    void answersReachThePlot();
    void scriptHonoursWithoutEcho();
    void sweepWithLimitsAndRefusedScript();

private:
    QPushButton *runButton() { return child<QPushButton>("runScript"); }
    // Counts up before use, so the files are script1.txt, script2.txt and so on. The test object
    // lives for the whole run, so no script overwrites an earlier one.
    QString writeScript(const QByteArray &content)
    {
        return writeFile(folder.filePath(QStringLiteral("script%1.txt").arg(++scriptNumber)), content);
    }

    QTemporaryDir folder;
    int scriptNumber = 0;
    Simulator simulator;
};

void TestScriptPanel::initTestCase()
{
    QVERIFY(folder.isValid());
    // Port 0 lets the system choose a free port, which init() then asks for with tcpPort().
    QVERIFY(simulator.start({"--tcp", "0"}));
}

void TestScriptPanel::init()
{
    open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The connection settings belong to the window, so they are entered again for every new one.
    useTcp(simulator.tcpPort());
}

void TestScriptPanel::cleanup()
{
    close();
}

void TestScriptPanel::runsFileAndReportsEachLine()
{
    runScriptFile(writeScript(
        "INIT:\r\necho start\r\n*idn?\tovra.*\r\nLOOP:\r\nSTOP\r\nEXIT:\r\n:SYS:ERR?\r\n"));
    // Read straight after the start, before any waiting, so the button must have changed by the
    // time runScriptFile() returns.
    QCOMPARE(runButton()->text(), QStringLiteral("Stop"));
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    // Keeps the event loop turning until the text changes, so the button need not change at the
    // same moment as the log.
    QTRY_COMPARE(runButton()->text(), QStringLiteral("Run"));
    QVERIFY(status().endsWith(QLatin1String("] Script finished.")));

    const QList<LogEntry> entries = logEntries(log());
    // Start message, echo text, *IDN? and its answer, :SYS:ERR? and its answer, end message. STOP
    // leaves no entry of its own, and the EXIT list still runs after it. The script's lower-case
    // "*idn?" is logged in capitals.
    QCOMPARE(entries.size(), 7);
    QCOMPARE(entries[0].text, QStringLiteral("Script started."));
    QCOMPARE(entries[0].color, QColor(Qt::darkGreen));
    QCOMPARE(entries[1].text, QStringLiteral("start"));
    QCOMPARE(entries[1].color, QColor(Qt::darkMagenta));
    QCOMPARE(entries[2].text, QStringLiteral("*IDN?"));
    QCOMPARE(entries[2].color, QColor(Qt::blue));
    QVERIFY(entries[3].text.startsWith(QLatin1String("ovra")));
    QCOMPARE(entries[3].color, QColor(Qt::black));
    QCOMPARE(entries[4].text, QStringLiteral(":SYS:ERR?"));
    QCOMPARE(entries[5].text, QStringLiteral("0,0,0,0"));
    QCOMPARE(entries[6].color, QColor(Qt::darkGreen));
}

void TestScriptPanel::fileProblems_data()
{
    QTest::addColumn<QByteArray>("content"); // empty name: no file at all
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");
    // The %1 stands for the script's path, which fileProblems() fills in because the file is only
    // named there. Both rows have empty content; only "exists" tells them apart.
    QTest::newRow("missing file") << QByteArray() << false << "Error opening file '%1': No such file or directory.";
    QTest::newRow("empty file") << QByteArray() << true << "No commands given (file '%1' is empty).";
}

void TestScriptPanel::fileProblems()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, expected);
    const QString path = exists ? writeScript(content) : folder.filePath(QStringLiteral("missing.txt"));
    runScriptFile(path);
    // No waiting before this: the problem is reported before runScriptFile() returns.
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].text, expected.arg(path));
    QCOMPARE(entries[0].color, QColor(Qt::red));
    QCOMPARE(runButton()->text(), QStringLiteral("Run"));
    // Gives a script started by mistake time to add an entry.
    QTest::qWait(100);
    QCOMPARE(logEntries(log()).size(), 1); // nothing started
}

void TestScriptPanel::stopButtonRunsExitList()
{
    runScriptFile(writeScript("LOOP:\n*IDN?\nSLEEP 20\nEXIT:\nECHO safe state\n"));
    // Makes sure the loop is really running before the click; the plain LOOP: would go on until it
    // is stopped.
    QVERIFY(waitForLog(QStringLiteral("Sleeping for 20 ms...")));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    // Checked directly after the click: stopping is only announced here, and the EXIT list still
    // has to run.
    QCOMPARE(runButton()->text(), QStringLiteral("Stopping..."));
    QVERIFY(status().endsWith(QLatin1String("] Stopping script...")));
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    QCOMPARE(runButton()->text(), QStringLiteral("Run"));
    const QStringList texts = logTexts(log());
    // The last entry is "Script finished.", so the output of the EXIT list is the one before it.
    QCOMPARE(texts.at(texts.size() - 2), QStringLiteral("safe state"));
    QTRY_VERIFY(status().endsWith(QLatin1String("] Script finished.")));
}

void TestScriptPanel::startScriptRefusedWhileRunning()
{
    runScriptFile(writeScript("LOOP:\nSLEEP 50\nEXIT:\nECHO first script ends\n"));
    QVERIFY(waitForLog(QStringLiteral("Sleeping for 50 ms...")));
    const QStringList second{QStringLiteral("ECHO second"), QStringLiteral("STOP")};
    // Calls the slot by name, because a click on the button would now stop the running script. The
    // direct connection runs it at once, so its entry can be read on return. A true result only
    // means that the slot was found and called, not that the script was accepted.
    QVERIFY(QMetaObject::invokeMethod(window, "startScript", Qt::DirectConnection,
                                      Q_ARG(QStringList, second)));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.last().text, QStringLiteral("A script is already running; stop it before starting another."));
    QCOMPARE(entries.last().color, QColor(Qt::red));
    // The first script must have survived the refusal: it can still be stopped and runs its own
    // EXIT list.
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    QVERIFY(logTexts(log()).contains(QStringLiteral("first script ends")));
    QVERIFY(!logTexts(log()).contains(QStringLiteral("second")));
}

void TestScriptPanel::closingStopsScriptAndCutsPauseShort()
{
    // 600000 ms are ten minutes, while the wait for the window to disappear is limited to 10
    // seconds. The test can only pass if the pause is cut short.
    runScriptFile(writeScript("LOOP:\nSLEEP 600000\nEXIT:\nECHO safe state\n"));
    QVERIFY(waitForLog(QStringLiteral("Sleeping for 600000 ms...")));
    window->close();
    // The first close request only starts the stop; the window goes away by itself once the EXIT
    // list has run.
    QVERIFY(window->isVisible()); // not before the script has ended
    QVERIFY(status().endsWith(QLatin1String("] Stopping script before quitting...")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    const QStringList texts = logTexts(log());
    QVERIFY(texts.contains(QStringLiteral("safe state")));
    QCOMPARE(texts.last(), QStringLiteral("Script finished."));
}

void TestScriptPanel::cancellingFileDialogKeepsPath()
{
    const QString before = writeScript("ECHO kept\nSTOP\n");
    child<QLineEdit>("scriptFile")->setText(before);
    bool rejected = false;
    // The click further down does not return while the file dialog is open, so the timers have to
    // be started before it. This one repeats every 20 ms because the dialog may take a while to
    // appear.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->reject();
            rejected = true;
        }
    });
    closer.start(20);
    // A last resort that closes whatever modal widget is open after 10 seconds. If the dialog was
    // never recognised, "rejected" stays false and the test fails instead of hanging.
    QTimer::singleShot(10000, [] { if (auto *w = QApplication::activeModalWidget()) w->close(); });
    QTest::mouseClick(child<QToolButton>("selectScript"), Qt::LeftButton);
    QVERIFY(rejected);
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), before);
}

void TestScriptPanel::editReportsMissingFile()
{
    // (tst_editscript shows the desktop's opener getting an existing file.)
    const QString oldDirectory = QDir::currentPath();
    // The relative name is resolved against the current directory, so the empty spot in the
    // temporary folder is where the window looks. The old directory is restored before the
    // comparisons, because a failing one leaves the function at once.
    QDir::setCurrent(folder.path());
    QFile::remove(folder.filePath(QStringLiteral("script.txt")));
    child<QLineEdit>("scriptFile")->setText(QStringLiteral("script.txt"));
    QTest::mouseClick(child<QPushButton>("editScript"), Qt::LeftButton);
    QDir::setCurrent(oldDirectory);
    // The message names the absolute path although the field holds a relative one.
    const QString absolute = QDir(folder.path()).absoluteFilePath(QStringLiteral("script.txt"));
    QCOMPARE(logTexts(log()), QStringList{QStringLiteral("Script file '%1' not found.").arg(absolute)});
    QCOMPARE(logEntries(log()).first().color, QColor(Qt::red));
}

void TestScriptPanel::enabledStateFollowsTheHost()
{
    auto *host = child<QLineEdit>("host");
    // An empty host disables both buttons; typing the address below enables them again without a
    // change of tab.
    host->clear();
    QVERIFY(!child<QPushButton>("query")->isEnabled());
    QVERIFY(!runButton()->isEnabled());
    QTest::keyClicks(host, QStringLiteral("127.0.0.1"));
    QVERIFY(child<QPushButton>("query")->isEnabled());
    QVERIFY(runButton()->isEnabled());
    // A module picked in the XPORT dialog while the Ethernet tab is already current.
    host->clear();
    // The dialog is never opened, only its signal is emitted. As the host has just been cleared,
    // buttons enabled afterwards owe it to the address delivered here.
    auto *xport = window->findChild<DialogXport *>();
    QVERIFY(xport);
    emit xport->accepted(QStringLiteral("127.0.0.1"));
    QCOMPARE(host->text(), QStringLiteral("127.0.0.1"));
    QVERIFY(child<QPushButton>("query")->isEnabled());
    QVERIFY(runButton()->isEnabled());
}

void TestScriptPanel::fastScriptLosesNoEntry()
{
    // Echo lines need no link round trip, so the worker produces entries far faster than the
    // window can show them; the window must show every one, in order.
    const int count = 20000;
    QByteArray script;
    for (int i = 0; i < count; ++i)
        script += "ECHO " + QByteArray::number(i) + '\n';
    script += "STOP\n";
    runScriptFile(writeScript(script));
    QVERIFY(waitForLog(QStringLiteral("Script finished."), 60000));
    const QList<LogEntry> entries = logEntries(log());
    // 20000 echo lines plus the start and end messages make 20002 entries, so the text of echo i
    // is found at index i + 1.
    QCOMPARE(entries.size(), count + 2);
    QCOMPARE(entries.first().text, QStringLiteral("Script started."));
    for (int i = 0; i < count; ++i) {
        // A plain condition with QFAIL names the first wrong entry by its number, which a
        // comparison of two texts would not.
        if (entries[i + 1].text != QString::number(i) || entries[i + 1].color != QColor(Qt::darkMagenta))
            QFAIL(qPrintable(QStringLiteral("entry %1 is '%2'").arg(i).arg(entries[i + 1].text)));
    }
    QCOMPARE(entries.last().text, QStringLiteral("Script finished."));
}

void TestScriptPanel::answersReachThePlot()
{
    child<QAction>("actionPlot")->trigger();
    auto *plot = window->findChild<PlotWindow *>();
    QVERIFY(plot);
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    // The plot has to know its command before the answers arrive.
    plot->setCommands({QStringLiteral(":MEAS:ALL?")});
    // One interactive answer and one from a script, each with three values.
    query(QStringLiteral(":meas:all?"));
    QVERIFY(waitForCommandEnd());
    runScriptFile(writeScript(":MEAS:ALL?\n*IDN?\nSTOP\n"));
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    const PlotModel *model = plot->model();
    // One series for each position in the answer. *IDN? is not among the plotted commands and adds
    // none.
    QCOMPARE(model->seriesCount(), 3);
    // Two values in each series, one from the typed query and one from the script, so ":meas:all?"
    // and ":MEAS:ALL?" count as the same command.
    for (int position = 0; position < 3; ++position)
        QCOMPARE(model->series(model->seriesIndex(QStringLiteral(":MEAS:ALL?"), position)).appendedCount(), qint64(2));
}

void TestScriptPanel::scriptHonoursWithoutEcho()
{
    // An instrument with its echo switched off, and the window told so.
    Simulator quiet;
    QVERIFY(quiet.start({"--pty", "--no-echo"}));
    // Replaces the TCP connection that init() has set up for this window.
    useSerial(quiet.pty());
    child<QAction>("actionSerialCommunicationWithoutEcho")->setChecked(true);
    // The part after the tab is a pattern for the answer; its closing ".*" covers "0,2.2.0" in the
    // log below.
    runScriptFile(writeScript("*IDN?\tovra Quellmark GmbH,HV-SIM,.*\nSTOP\n"));
    QVERIFY(waitForLog(QStringLiteral("Script finished."), 10000));
    QCOMPARE(logTexts(log()), (QStringList{"Script started.", "*IDN?", "ovra Quellmark GmbH,HV-SIM,0,2.2.0",
                                           "Script finished."}));
    // Green confirms that the answer matched the pattern; a run with a failed check ends in red,
    // as the sweep test shows.
    QCOMPARE(scriptEnd().color, QColor(Qt::darkGreen));
}

void TestScriptPanel::sweepWithLimitsAndRefusedScript()
{
    // A sweep sets each voltage and checks it: one green measurement entry per step, one red one
    // for the step the limit does not fit, and the run counts both.
    runScriptFile(writeScript("RELAXED\nLOOP S = 100 .. 300 STEP 100:\n:SOUR:VOLT {S}\n"
                              ":SOUR:VOLT?\t{S V +- 1 %}\tHV output\n:SOUR:VOLT?\t{<= 250 V}\n"
                              "EXIT:\n:SOUR:VOLT 0\n"));
    // S takes the values 100, 200 and 300. Each step measures twice, once against S with 1 %
    // tolerance and once against the fixed limit of 250 V, which makes six measurements.
    QVERIFY(waitForScriptEnd(10000));
    // The third field of the script line names the measurement. The tolerance follows the set
    // value: 1 % of 100 is 1, giving 99 to 101, and 1 % of 300 is 3, giving 297 to 303.
    QVERIFY(logContains(QStringLiteral("HV output: 100 V, within 99 .. 101 V"), Qt::darkGreen));
    QVERIFY(logContains(QStringLiteral("HV output: 300 V, within 297 .. 303 V"), Qt::darkGreen));
    // Without a name in the script line, the command itself labels the entry.
    QVERIFY(logContains(QStringLiteral(":SOUR:VOLT?: 300 V, outside <= 250 V"), Qt::red));
    // All three tolerance checks pass, and so do 100 and 200 against the limit: five passed. Only
    // 300 exceeds 250.
    QVERIFY(logContains(QStringLiteral("Script finished with 1 errors. Measurements: 5 passed, 1 failed."),
                        Qt::red));
    // The next script can only be started once the button offers "Run" again.
    QTRY_COMPARE(runButton()->text(), QStringLiteral("Run"));

    // Headers that disagree: refused with both lines named, nothing sent.
    runScriptFile(writeScript("LOOP 2:\n:SOUR:VOLT 50\nLOOP 3:\n*IDN?\n"));
    QVERIFY(waitForLog(QStringLiteral("Script refused: it cannot be read; nothing was sent.")));
    QVERIFY(logContains(QStringLiteral("Lines 1 and 3 make different loops: 'LOOP 2:' and 'LOOP 3:'."), Qt::red));
    QVERIFY(logContains(QStringLiteral("Script refused: it cannot be read; nothing was sent."), Qt::red));
    // Sent commands appear in the log, so the missing entry shows that the script was turned down
    // before its first line. The sweep never set 50 V, so its older entries cannot be mistaken for
    // this one.
    QVERIFY(!logTexts(log()).contains(QStringLiteral(":SOUR:VOLT 50")));
}

QTEST_MAIN(TestScriptPanel)
#include "tst_scriptpanel.moc"
