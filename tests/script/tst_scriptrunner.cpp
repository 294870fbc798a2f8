// The headless runner ovra-script: its output, its exit codes and its stop signals.

#include "simulator.h"

#include <QtTest>

#include <csignal>

namespace {
const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");
}

class TestScriptRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void firstSignalStops_data();
    void firstSignalStops();
    void secondSignalEndsAtOnce();
    void slowReaderKeepsMemoryBounded();
    void everyLineInOrder();

private:
    QString writeScript(const QString &name, const QByteArray &content);
    void startRunner(QProcess *runner, const QStringList &arguments);

    QTemporaryDir dir;
    Simulator simulator;
};

void TestScriptRunner::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY2(simulator.start({"--tcp", "0", "--pty", "--answer", "12.50"}), "ovra-sim did not start");
}

QString TestScriptRunner::writeScript(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

void TestScriptRunner::startRunner(QProcess *runner, const QStringList &arguments)
{
    runner->start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"), arguments);
}

void TestScriptRunner::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script"); // written to $FILE, the placeholder in arguments
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // a part of standard error

    const QString passed = QStringLiteral("Script started.\n*IDN?\n%1\nScript finished.\n")
                               .arg(identification);
    QTest::newRow("passing checks over tcp")
        << QStringList{"--tcp", "$TCP", "$FILE"} << QByteArray("*IDN?\tovra.*\r\nSTOP\r\n") << 0
        << passed << "";
    QTest::newRow("passing checks over serial")
        << QStringList{"--serial", "$PTY", "$FILE"} << QByteArray("*IDN?\tovra.*\nSTOP\n") << 0
        << passed << "";
    QTest::newRow("failed check")
        << QStringList{"$FILE", "--tcp", "$TCP"}
        << QByteArray("INIT:\nECHO go\n:MEAS:VOLT?\t12\nEXIT:\nsleep 1\n") << 1
        << "Script started.\ngo\n:MEAS:VOLT?\n'12.50' does not match pattern '12'.\n"
           "Sleeping for 1 ms...\nScript finished with 1 errors.\n"
        << "";
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << "USAGE" << "";
    QTest::newRow("no file") << QStringList{"--tcp", "$TCP"} << QByteArray() << 2 << ""
                             << "no script FILE given.";
    QTest::newRow("two links") << QStringList{"--tcp", "$TCP", "--serial", "$PTY", "$FILE"}
                               << QByteArray("*IDN?\n") << 2 << ""
                               << "give only one of --serial, --tcp and --gpib.";
    QTest::newRow("link without value") << QStringList{"$FILE", "--tcp"} << QByteArray("*IDN?\n")
                                        << 2 << "" << "--tcp needs a value.";
    QTest::newRow("unknown option") << QStringList{"--tpc", "$TCP", "$FILE"} << QByteArray("*IDN?\n")
                                    << 2 << "" << "unknown option '--tpc'.";
    QTest::newRow("missing file") << QStringList{"--tcp", "$TCP", "$MISSING"} << QByteArray() << 2
                                  << ""
                                  << "Error opening file '$MISSING': No such file or directory.";
    QTest::newRow("empty file") << QStringList{"--tcp", "$TCP", "$FILE"} << QByteArray() << 2 << ""
                                << "No commands given (file '$FILE' is empty).";
    QTest::newRow("link cannot be opened")
        << QStringList{"--serial", "/dev/ovra-no-such-port", "$FILE"} << QByteArray("*IDN?\nEXIT:\nECHO bye\n") << 3
        << "Script started.\nThe link to '/dev/ovra-no-such-port' cannot be used: Serial port '/dev/ovra-no-such-port' does not exist.\n"
           "Script finished without reaching the instrument.\n" << "";
    QTest::newRow("empty lines before the first section")
        << QStringList{"--tcp", "$TCP", "$FILE"} << QByteArray("\nINIT:\nSTOP\n") << 0
        << "Script started.\nScript finished.\n" << "";
}

void TestScriptRunner::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);

    const QString file = writeScript(QStringLiteral("script%1.txt").arg(QTest::currentDataTag()),
                                     script);
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    for (QString &argument : arguments) {
        argument.replace(QLatin1String("$FILE"), file);
        argument.replace(QLatin1String("$MISSING"), missing);
        argument.replace(QLatin1String("$TCP"), simulator.tcpAddress());
        argument.replace(QLatin1String("$PTY"), simulator.pty());
    }
    error.replace(QLatin1String("$FILE"), file).replace(QLatin1String("$MISSING"), missing);

    QProcess runner;
    startRunner(&runner, arguments);
    QVERIFY(runner.waitForFinished(20000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    const QString standardOutput = QString::fromLocal8Bit(runner.readAllStandardOutput());
    const QString standardError = QString::fromLocal8Bit(runner.readAllStandardError());
    QCOMPARE(runner.exitCode(), exitCode);
    if (output == QLatin1String("USAGE"))
        QVERIFY(standardOutput.startsWith(QLatin1String("Usage: ovra-script [--serial DEVICE")));
    else
        QCOMPARE(standardOutput, output);
    QVERIFY2(standardError.contains(error), qPrintable(standardError));
    if (exitCode == 2 && output.isEmpty())
        QVERIFY(!standardError.trimmed().isEmpty());
}

void TestScriptRunner::firstSignalStops_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestScriptRunner::firstSignalStops()
{
    QFETCH(int, signal);
    const QString file = writeScript(QStringLiteral("loop.txt"),
                                     "LOOP:\n*IDN?\nSLEEP 50\nEXIT:\nECHO bye\n");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), file});
    QVERIFY(runner.waitForStarted(5000));
    QString output;
    while (!output.contains(identification) && runner.waitForReadyRead(10000))
        output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY(output.contains(identification));

    ::kill(pid_t(runner.processId()), signal);
    QVERIFY(runner.waitForFinished(10000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 0);
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY2(output.endsWith(QLatin1String("\nbye\nScript finished.\n")), qPrintable(output));
    QVERIFY(QString::fromLocal8Bit(runner.readAllStandardError()).contains("Stopping script..."));
}

void TestScriptRunner::secondSignalEndsAtOnce()
{
    // A stop keeps the pauses of the exit list.
    const QString file = writeScript(QStringLiteral("pause.txt"),
                                     "INIT:\nECHO go\nSTOP\nEXIT:\nSLEEP 20000\nECHO bye\n");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), file});
    QVERIFY(runner.waitForStarted(5000));
    QString output;
    while (!output.contains(QLatin1String("Sleeping")) && runner.waitForReadyRead(10000))
        output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY(output.contains(QLatin1String("Sleeping")));

    ::kill(pid_t(runner.processId()), SIGINT);
    QVERIFY(!runner.waitForFinished(300)); // the pause goes on
    ::kill(pid_t(runner.processId()), SIGINT);
    QVERIFY(runner.waitForFinished(5000));
    QCOMPARE(runner.exitCode(), 128 + SIGINT);
    QVERIFY(!QString::fromLocal8Bit(runner.readAllStandardOutput()).contains(QLatin1String("bye")));
}

void TestScriptRunner::slowReaderKeepsMemoryBounded()
{
    // A script that writes lines as fast as it can, into a pipe that nobody reads for a while.
    const QString file = writeScript(QStringLiteral("flood.txt"),
                                     "LOOP:\nECHO " + QByteArray(1000, 'x') + "\n");
    QProcess runner;
    startRunner(&runner, {file});
    QVERIFY(runner.waitForStarted(5000));
    const auto residentKb = [&runner] {
        QFile status(QStringLiteral("/proc/%1/status").arg(runner.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1.0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
        return -1.0;
    };
    QThread::msleep(1000); // no event loop: the test process reads nothing meanwhile
    const double early = residentKb();
    QThread::msleep(3000);
    const double late = residentKb();
    QVERIFY(early > 0 && late > 0);
    QVERIFY2(late - early < 8 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(early).arg(late)));
    runner.kill();
    runner.waitForFinished(5000);
}

void TestScriptRunner::everyLineInOrder()
{
    const int count = 50000;
    QByteArray script;
    for (int i = 0; i < count; ++i)
        script += "ECHO " + QByteArray::number(i) + '\n';
    script += "STOP\n";
    QProcess runner;
    startRunner(&runner, {writeScript(QStringLiteral("many.txt"), script)});
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitCode(), 0);
    const QList<QByteArray> lines = runner.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), count + 3); // started, the lines, finished, and the empty rest
    QCOMPARE(lines.first(), QByteArray("Script started."));
    for (int i = 0; i < count; ++i) {
        if (lines.at(i + 1) != QByteArray::number(i))
            QFAIL(qPrintable(QStringLiteral("line %1 is '%2'").arg(i).arg(QString::fromLatin1(lines.at(i + 1)))));
    }
    QCOMPARE(lines.at(count + 1), QByteArray("Script finished."));
}

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
