// SPDX-License-Identifier: GPL-3.0-or-later
// The example scripts in examples/, run as an operator would start them: with ovra-script
// against the simulator, unchanged.

#include "simulator.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {
// Runs the example scripts through a real ovra-script process against a simulator started for each
// run, and compares the printed output and exit code. Scripts that end by themselves are run to
// the end and checked as a whole. The ramp and the burn-in go on until they are stopped, so their
// tests collect output with waitForOutput(), send SIGTERM and then check the ending. ask() reaches
// the simulator over a second connection, to read or change its state independently of the script.
// The simulator must be started first, because the runner's arguments contain its address.
const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");

// An empty name gives the folder itself, which everyExampleIsRunHere() uses to list it.
QString example(const QString &name)
{
    return QStringLiteral(OVRA_SOURCE_DIR "/examples/") + name;
}
}

class TestExamples : public QObject
{
    Q_OBJECT

private slots:
    void everyExampleIsRunHere();
    void runsOnce_data();
    void runsOnce();
    void rampHoldsThenEndsAtZeroVoltsOff();
    void sweepChecksEveryStepThenEndsAtZeroVoltsOff();
    void burnInCountsAFailureAndGoesOn();

private:
    static void startRunner(QProcess *runner, const QStringList &arguments);
    static bool waitForOutput(QProcess *runner, QString *output, const QString &text, int count = 1);
    static QByteArray ask(const Simulator &simulator, const QByteArray &command);
};

void TestExamples::startRunner(QProcess *runner, const QStringList &arguments)
{
    // Does not wait for the process to come up. A runner that cannot be started shows up in the
    // caller's next wait, which returns false.
    runner->start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"), arguments);
}

// Reads the runner's standard output until text has appeared count times.
bool TestExamples::waitForOutput(QProcess *runner, QString *output, const QString &text, int count)
{
    // The 20 seconds apply to each wait for new data, not to the whole call, so a slow script
    // passes as long as it keeps printing. The output is kept across calls, so count includes what
    // earlier calls have read.
    while (output->count(text) < count && runner->waitForReadyRead(20000))
        *output += QString::fromLocal8Bit(runner->readAllStandardOutput());
    // The loop also ends on a timeout or when the runner exits, so the count decides the result
    // again.
    return output->count(text) >= count;
}

// Sends one command line to the simulator on a connection of its own, as a second operator would,
// and returns the answer ("" for a command without one).
QByteArray TestExamples::ask(const Simulator &simulator, const QByteArray &command)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, simulator.tcpPort());
    // This text matches no expected answer, so the caller's comparison fails and shows the reason.
    if (!socket.waitForConnected(5000))
        return "(no connection)";
    socket.write(command + "\r\n");
    // The socket is closed when the function returns. For a command without an answer this wait is
    // what gets the bytes out before that.
    socket.waitForBytesWritten(5000);
    QByteArray answer;
    // Only a command line that ends in a question mark is waited on; for others the read would
    // just run into its timeout.
    if (command.endsWith('?')) {
        // TCP may deliver the answer in pieces, so reading goes on until the line end. On a
        // timeout the part received so far is returned.
        while (!answer.endsWith("\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
    }
    return answer.trimmed();
}

void TestExamples::everyExampleIsRunHere()
{
    const QStringList files = QDir(example(QString())).entryList(QDir::Files, QDir::Name);
    // The list is exact and sorted by name, so an example added to or removed from the folder
    // fails here until this list is changed. Add a run of the new script along with its name.
    QCOMPARE(files, (QStringList{"burn-in.txt", "factory-settings.txt", "identity.txt",
                                 "voltage-ramp.txt", "voltage-sweep.txt"}));
}

void TestExamples::runsOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("simulatorArguments");
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("exitCode");
    // The runner's output lines; a line that begins with "~" is a regular expression instead.
    QTest::addColumn<QStringList>("lines");

    // Shared by the TCP and serial rows: the script has to print the same lines over either link.
    const QStringList identityPassed{"Script started.", "Identity and error check", "*IDN?",
                                     identification, ":SYS:ERR?", "0,0,0,0", "No error queued.",
                                     "Script finished."};
    QTest::newRow("identity over tcp") << "identity.txt" << QStringList{"--tcp", "0"} << false << 0
                                       << identityPassed;
    QTest::newRow("identity over serial") << "identity.txt" << QStringList{"--pty"} << true << 0
                                          << identityPassed;
    // The queued error makes the answer "513,0,0,0", which fails the pattern '0,.*'. The script
    // stops there: "No error queued." is missing from the expected lines, one error is counted and
    // the exit code is 1.
    QTest::newRow("identity with an error queued")
        << "identity.txt" << QStringList{"--tcp", "0", "--error", "513"} << false << 1
        << QStringList{"Script started.", "Identity and error check", "*IDN?", identification,
                       ":SYS:ERR?", "'513,0,0,0' does not match pattern '0,.*'.",
                       "Script finished with 1 errors."};
    // The clock answers vary from run to run, so only their form is checked. The last query asks
    // for six of the earlier settings in one line, and its answer joins their values with
    // semicolons.
    QTest::newRow("factory settings")
        << "factory-settings.txt" << QStringList{"--tcp", "0"} << false << 0
        << QStringList{"Script started.",
                       "Arc management on (1) or off (0):", ":CONF:ARC:CONT?", "1",
                       "Arc mode:", ":CONF:ARC:MODE?", "0",
                       "Number of arcs:", ":CONF:ARC:NUM?", "5",
                       "Arc time:", ":CONF:ARC:TIME?", "0.5s",
                       "Arc wait time:", ":CONF:ARC:WAIT?", "1.0s",
                       "Arc ramp:", ":CONF:ARC:RAMP?", "100V/s",
                       "Iset adjustable (1) or not (0):", ":SYS:OVRA:ISET?", "1",
                       "Date and time (UTC):", ":SYS:DATE?", "~\\d\\d-\\d\\d-\\d\\d",
                       ":SYS:TIME?", "~\\d\\d:\\d\\d:\\d\\d",
                       "Arc on, number, time, wait time, ramp; Iset:",
                       ":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?",
                       "1;5;0.5s;1.0s;100V/s;1",
                       "Script finished."};
}

void TestExamples::runsOnce()
{
    QFETCH(QString, file);
    QFETCH(QStringList, simulatorArguments);
    QFETCH(bool, serial);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    // Declared before the runner and so destroyed after it, which keeps the instrument there for
    // as long as the script may run.
    Simulator simulator;
    QVERIFY2(simulator.start(simulatorArguments), "ovra-sim did not start");
    QProcess runner;
    startRunner(&runner, {serial ? QStringLiteral("--serial") : QStringLiteral("--tcp"),
                          serial ? simulator.pty() : simulator.tcpAddress(), example(file)});
    QVERIFY(runner.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromLocal8Bit(runner.readAllStandardOutput());
    QCOMPARE(runner.exitCode(), exitCode);
    // Dropping empty parts removes the one after the final line end. It also means that blank
    // lines in the output are not noticed.
    const QStringList outputLines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Must come before the loop: a shorter output would otherwise be read past its end.
    QCOMPARE(outputLines.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1Char('~'))) {
            // The "~" is cut off and the pattern has to match the whole line, so extra text around
            // a date fails.
            const QRegularExpression pattern(
                QRegularExpression::anchoredPattern(lines.at(i).mid(1)));
            QVERIFY2(pattern.match(outputLines.at(i)).hasMatch(), qPrintable(outputLines.at(i)));
        } else {
            QCOMPARE(outputLines.at(i), lines.at(i));
        }
    }
}

void TestExamples::rampHoldsThenEndsAtZeroVoltsOff()
{
    Simulator simulator;
    QVERIFY2(simulator.start({"--tcp", "0"}), "ovra-sim did not start");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), example("voltage-ramp.txt")});
    QString output;
    // The line end is part of the text, so the wait is over only once the whole line has arrived.
    const QString holding = QStringLiteral("Holding 500 V until Stop is pressed.\n");
    QVERIFY2(waitForOutput(&runner, &output, holding), qPrintable(output));
    const QString ramp = QStringLiteral(
        "Script started.\nVoltage ramp to 500 V\n*IDN?\n%1\n*CLS;:SYS:ERR?\n0,0,0,0\n"
        ":SOUR:VOLT 0;VOLT?\n0\n:OUTP 1;OUTP?\n1\n"
        ":SOUR:VOLT 100;VOLT?\n100\nSleeping for 1000 ms...\n"
        ":SOUR:VOLT 200;VOLT?\n200\nSleeping for 1000 ms...\n"
        ":SOUR:VOLT 300;VOLT?\n300\nSleeping for 1000 ms...\n"
        ":SOUR:VOLT 400;VOLT?\n400\nSleeping for 1000 ms...\n"
        ":SOUR:VOLT 500;VOLT?\n500\n").arg(identification) + holding;
    // Output of the hold may already have been read along with the ramp, so only the beginning is
    // compared.
    QCOMPARE(output.left(ramp.size()), ramp);
    QCOMPARE(ask(simulator, ":SOUR:VOLT?;:OUTP?"), QByteArray("500;1"));

    // The ramp sleeps four times, after 100, 200, 300 and 400 V. The fifth sleep belongs to the
    // first round of the hold, so the stop comes after at least one complete round of checks.
    QVERIFY(waitForOutput(&runner, &output, QStringLiteral("Sleeping for 1000 ms..."), 5));
    ::kill(pid_t(runner.processId()), SIGTERM);
    QVERIFY(runner.waitForFinished(20000));
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QCOMPARE(runner.exitCode(), 0);
    const QString hold = QStringLiteral(":SOUR:VOLT?\n500\n:OUTP?\n1\n:SYS:ERR?\n0,0,0,0\n"
                                        "Sleeping for 1000 ms...\n");
    // How many rounds fit in before the stop depends on timing. The test therefore checks the
    // first round and, below, the last one together with the shutdown, but not their number.
    QVERIFY2(output.mid(ramp.size()).startsWith(hold), qPrintable(output));
    QVERIFY2(output.endsWith(hold + "Back to 0 V, output off.\n:SOUR:VOLT 0;VOLT?\n0\n"
                                    ":OUTP 0;OUTP?\n0\n:SYS:ERR?\n0,0,0,0\nScript finished.\n"),
             qPrintable(output));
    QCOMPARE(ask(simulator, ":SOUR:VOLT?;:OUTP?"), QByteArray("0;0"));
}

// The sweep ends by itself after its last step (so ovra-script warns of nothing), with every step
// measured against its limit and the output at 0 V and off.
void TestExamples::sweepChecksEveryStepThenEndsAtZeroVoltsOff()
{
    Simulator simulator;
    QVERIFY2(simulator.start({"--tcp", "0"}), "ovra-sim did not start");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), example("voltage-sweep.txt")});
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 0);
    QCOMPARE(runner.readAllStandardError(), QByteArray());

    QString expected = QStringLiteral(
        "Script started.\nVoltage sweep 100 V to 500 V\n*IDN?\n%1\n*CLS;:SYS:ERR?\n0,0,0,0\n"
        ":SOUR:VOLT 0;VOLT?\n0\nOutput before the sweep: 0 V, within <= 1 V\n:OUTP 1;OUTP?\n1\n")
                           .arg(identification);
    // Each pair is the set voltage plus and minus 0.5 percent: 1.5 V either way at 300 V gives
    // 298.5 to 301.5.
    const QStringList limits{"99.5 .. 100.5", "199 .. 201", "298.5 .. 301.5", "398 .. 402", "497.5 .. 502.5"};
    for (int step = 1; step <= 5; ++step) {
        // The first arg() replaces every %1 at once, the second fills in the limits. Step 3 yields
        // "Step to 300 V" with "298.5 .. 301.5".
        expected += QStringLiteral("Step to %1 V\n:SOUR:VOLT %1;VOLT?\n%1\nOutput at %1 V: %1 V, within %2 V\n"
                                   "Sleeping for 500 ms...\n:SYS:ERR?\n0,0,0,0\n")
                        .arg(step * 100).arg(limits.at(step - 1));
    }
    // Seven measurements: one before the sweep, one for each of the five steps and one after it.
    expected += QStringLiteral("Back to 0 V, output off.\n:SOUR:VOLT 0;VOLT?\n0\n"
                               "Output after the sweep: 0 V, within <= 1 V\n:OUTP 0;OUTP?\n0\n:SYS:ERR?\n"
                               "0,0,0,0\nScript finished. Measurements: 7 passed, 0 failed.\n");
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardOutput()), expected);
    QCOMPARE(ask(simulator, ":SOUR:VOLT?;:OUTP?"), QByteArray("0;0"));
}

void TestExamples::burnInCountsAFailureAndGoesOn()
{
    Simulator simulator;
    QVERIFY2(simulator.start({"--tcp", "0"}), "ovra-sim did not start");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), example("burn-in.txt")});
    QString output;
    const QString cycle = QStringLiteral("Cycle: output on\n");
    // By now the script has set 400 V and read it back. The change made below therefore meets the
    // check that follows the 2000 ms sleep, not the one at the start.
    QVERIFY2(waitForOutput(&runner, &output, cycle), qPrintable(output));
    QVERIFY2(output.startsWith(QStringLiteral(
                 "Script started.\nEnabling relaxed mode\nBurn-in at 400 V\n*IDN?\n%1\n"
                 "*CLS;:SYS:ERR?\n0,0,0,0\n:OUTP 0;OUTP?\n0\n:SOUR:VOLT 400;VOLT?\n400\n")
                                    .arg(identification)),
             qPrintable(output));
    // Someone turns the voltage down while the output is on: the next check fails, the burn-in
    // goes on with the next cycle.
    QCOMPARE(ask(simulator, ":SOUR:VOLT 300"), QByteArray());
    // The second "output on" proves that the script went on after the failed check.
    QVERIFY2(waitForOutput(&runner, &output, cycle, 2), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral(
                 "Sleeping for 2000 ms...\n:SOUR:VOLT?\n'300' does not match pattern '400'.\n"
                 ":SYS:ERR?\n0,0,0,0\nCycle: output off\n:OUTP 0;OUTP?\n0\n"
                 "Sleeping for 1000 ms...\nCycle: output on\n")),
             qPrintable(output));
    ::kill(pid_t(runner.processId()), SIGTERM);
    QVERIFY(runner.waitForFinished(20000));
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    // The stop itself is no error, as the ramp shows by ending with 0. The 1 comes from the failed
    // voltage check, which the last output line counts.
    QCOMPARE(runner.exitCode(), 1);
    QVERIFY2(output.endsWith(QStringLiteral("Burn-in ended: output off, 0 V.\n:OUTP 0;OUTP?\n0\n"
                                            ":SOUR:VOLT 0;VOLT?\n0\nScript finished with 1 errors.\n")),
             qPrintable(output));
    // Asks the simulator itself, so the shutdown is confirmed by its state and not just by what
    // the script printed.
    QCOMPARE(ask(simulator, ":SOUR:VOLT?;:OUTP?"), QByteArray("0;0"));
}

// The process and socket classes need an application object, but no window is opened, so the
// variant without a GUI is enough.
QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
