// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/flashercommand.h"
#include "dialogs/flasherprocess.h"

#include <QtTest>

// Checks how a flasher command is built and how a run of the tool is reported, without any
// hardware. The data-driven tests compare serialPortNumberFromAddress() and
// composeFlasherCommand() with tables of expected results. The other tests hand a composed command
// to FlasherProcess, which runs a shell script that stands in for the tool, and watch its signals.
// They depend on init() pointing PATH at a fresh temporary folder before each test row, on
// writeTool() filling that folder before the run, and on cleanup() putting PATH back.
class TestFlasher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void serialPortNumber_data();
    void serialPortNumber();
    void command_data();
    void command();
    void toolGetsFilePathAsOneArgument();
    void failure_data();
    void failure();

private:
    // Writes an executable "ovraSerialFlash" shell script with the body into the tool folder.
    void writeTool(const QByteArray &body);

    // PATH belongs to the whole process, so the value saved by init() has to last until cleanup()
    // restores it.
    QByteArray originalPath;
    QTemporaryDir *toolDir = nullptr;
};

void TestFlasher::init()
{
    originalPath = qgetenv("PATH");
    toolDir = new QTemporaryDir;
    QVERIFY(toolDir->isValid());
    // Only the tool folder: a real flasher tool on this machine is never found.
    qputenv("PATH", QFile::encodeName(toolDir->path()));
}

void TestFlasher::cleanup()
{
    qputenv("PATH", originalPath);
    // Deleting the QTemporaryDir also removes its folder, with the script and whatever files the
    // script left there.
    delete toolDir;
}

void TestFlasher::writeTool(const QByteArray &body)
{
    QFile tool(toolDir->filePath(QStringLiteral("ovraSerialFlash")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write(body);
    // Closing flushes the buffered script to disk, so a run started afterwards reads all of it.
    tool.close();
    // The execute bit lets the script be found and started as a program; the read bit is needed
    // too, because the interpreter opens the script itself.
    QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestFlasher::serialPortNumber_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("number");

    QTest::newRow("COM12") << "COM12" << 12;
    QTest::newRow("COM3") << "COM3" << 3;
    // The prefix is matched case-sensitively, and -1 is the result for an address without a usable
    // COM number.
    QTest::newRow("lower case") << "com12" << -1;
    QTest::newRow("COM alone") << "COM" << -1;
    QTest::newRow("negative") << "COM-1" << -1;
    QTest::newRow("Linux port") << "/dev/ttyUSB0" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestFlasher::serialPortNumber()
{
    QFETCH(QString, address);
    QTEST(serialPortNumberFromAddress(address), "number");
}

void TestFlasher::command_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("filament");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("arguments");

    // Most rows share this file and port 3, so they state only what the firmware name, the
    // filament and the retry flag append to the common part.
    const QString file = QStringLiteral("/home/op/fw/x.hex");
    const QStringList base = {"--com", "3", "--file", file, "--fast"};
    const QString line = QStringLiteral("ovraSerialFlash --com 3 --file \"/home/op/fw/x.hex\" --fast");

    // This firmware gets --fpga, and filament 2 leaves no trace in the command.
    QTest::newRow("KP40MA") << 3 << file << false << "KP40MA" << 2 << line + " --fpga"
                            << base + QStringList{"--fpga"};
    // Here --can stands alone without a number, and --retry comes before it.
    QTest::newRow("KP40MB with retry") << 3 << file << true << "KP40MB" << -1
                                       << line + " --retry --can"
                                       << base + QStringList{"--retry", "--can"};
    // The filament number follows --can as a separate argument; with -1, as in the next row, the
    // whole option is left out.
    QTest::newRow("RTN702 filament 3") << 3 << file << false << "RTN702" << 3 << line + " --can 3"
                                       << base + QStringList{"--can", "3"};
    QTest::newRow("RTN702 without filaments") << 3 << file << false << "RTN702" << -1 << line
                                              << base;
    QTest::newRow("ZBQ903 filament 1 with retry") << 3 << file << true << "ZBQ903" << 1
                                                  << line + " --retry --can 1"
                                                  << base + QStringList{"--retry", "--can", "1"};
    QTest::newRow("ZBQ903 without filaments") << 3 << file << false << "ZBQ903" << -1 << line
                                              << base;
    QTest::newRow("other firmware") << 3 << file << false << "XY100" << 2 << line << base;
    QTest::newRow("no firmware name") << 3 << file << false << "" << 2 << line << base;
    // A port of -1 is not rejected at this stage but passed on as the text "-1".
    QTest::newRow("no port") << -1 << file << false << "KP40MA" << -1
                             << "ovraSerialFlash --com -1 --file \"/home/op/fw/x.hex\" --fast --fpga"
                             << QStringList{"--com", "-1", "--file", file, "--fast", "--fpga"};
    // The %1 and %2 in the path must survive. With chained QString::arg() calls, a later value
    // would replace a marker that came in with the file name.
    QTest::newRow("placeholder in file name")
        << 12 << "/fw/%1 %2.hex" << false << "" << -1
        << "ovraSerialFlash --com 12 --file \"/fw/%1 %2.hex\" --fast"
        << QStringList{"--com", "12", "--file", "/fw/%1 %2.hex", "--fast"};
}

void TestFlasher::command()
{
    QFETCH(int, port);
    QFETCH(QString, file);
    QFETCH(bool, failed);
    QFETCH(QString, firmware);
    QFETCH(int, filament);

    const FlasherCommand command = composeFlasherCommand(port, file, failed, firmware, filament);

    QCOMPARE(command.program, QStringLiteral("ovraSerialFlash"));
    // The command line is text with the path in quotes, while the argument list holds the same
    // path without them.
    QTEST(command.commandLine, "commandLine");
    QTEST(command.arguments, "arguments");
}

// The script sets its own PATH because the inherited one holds only the tool folder, where sleep
// is not found. It ends each argument with a NUL byte, which no argument can contain, so spaces
// and quotes stay unambiguous. The wait gives up after 200 rounds of 0.05 s, about 10 s, so a
// failed test leaves no endless process.
void TestFlasher::toolGetsFilePathAsOneArgument()
{
    // Records its arguments, talks on both channels, and waits for the test's go.
    writeTool("#!/bin/sh\n"
              "PATH=/usr/bin:/bin\n"
              "dir=${0%/*}\n"
              "printf '%s\\0' \"$@\" > \"$dir/arguments\"\n"
              "echo 'Erasing flash'\n"
              "echo\n"
              "echo 'Writing 100%' >&2\n"
              "i=0\n"
              "while [ ! -e \"$dir/go\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
              "printf 'Done, no line end'\n"
              "exit 0\n");
    // Quotes, semicolons and $(x) would split the name or run commands if a shell ever interpreted
    // it.
    const QString firmware = toolDir->filePath(QStringLiteral("my \"fw\"; touch hacked; $(x).hex"));
    const FlasherCommand command = composeFlasherCommand(3, firmware, true, QStringLiteral("KP40MB"), -1);
    FlasherProcess flasher;
    // The spies must exist before start(), as the first runningChanged is expected by the time it
    // returns.
    QSignalSpy lines(&flasher, &FlasherProcess::outputLine);
    QSignalSpy finished(&flasher, &FlasherProcess::finished);
    QSignalSpy running(&flasher, &FlasherProcess::runningChanged);

    QVERIFY(flasher.start(command));
    QVERIFY(flasher.isRunning());
    QCOMPARE(running.count(), 1);
    QCOMPARE(running.at(0).at(0).toBool(), true);
    // Both lines must arrive while the script still waits, so output is passed on live. The empty
    // line from the bare echo is not counted.
    QTRY_COMPARE_WITH_TIMEOUT(lines.count(), 2, 5000);
    QVERIFY(!flasher.start(command)); // one run at a time
    QCOMPARE(finished.count(), 0);

    QFile go(toolDir->filePath(QStringLiteral("go")));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);

    QCOMPARE(finished.at(0).at(0).toString(),
             QStringLiteral("The flasher tool 'ovraSerialFlash' finished successfully."));
    QCOMPARE(finished.at(0).at(1).value<LogKind>(), LogKind::Summary);
    QCOMPARE(running.count(), 2);
    QCOMPARE(running.at(1).at(0).toBool(), false);
    QVERIFY(!flasher.isRunning());
    QStringList shown;
    for (const QList<QVariant> &line : qAsConst(lines))
        shown << line.at(0).toString();
    // The last text has no newline, so it appears only if the remaining output is delivered when
    // the tool ends.
    QCOMPARE(shown, QStringList({"Erasing flash", "Writing 100%", "Done, no line end"}));

    QFile recorded(toolDir->filePath(QStringLiteral("arguments")));
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    QByteArray raw = recorded.readAll();
    QVERIFY(raw.endsWith('\0'));
    // Without dropping the final NUL, split() would add an empty argument at the end.
    raw.chop(1);
    QStringList received;
    for (const QByteArray &argument : raw.split('\0'))
        received << QFile::decodeName(argument);
    QCOMPARE(received, command.arguments);
    // Index 3 follows --com, 3 and --file.
    QCOMPARE(received.at(3), firmware);
    QVERIFY(!QFile::exists(toolDir->filePath(QStringLiteral("hacked"))));
}

void TestFlasher::failure_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("message");

    // An empty script means that failure() writes no tool at all, so start() itself returns false.
    QTest::newRow("not found") << QByteArray() << false
                               << "The flasher tool 'ovraSerialFlash' was not found.";
    QTest::newRow("exit code") << QByteArray("#!/bin/sh\necho 'No answer from the bootloader'\nexit 3\n")
                               << true << "The flasher tool 'ovraSerialFlash' failed with exit code 3.";
    // The shell kills itself with a signal, so there is no exit code to report.
    QTest::newRow("crash") << QByteArray("#!/bin/sh\nkill -9 $$\n") << true
                           << "The flasher tool 'ovraSerialFlash' crashed.";
    // The file is found and executable, but its interpreter does not exist. So start() still
    // returns true and the error comes through finished().
    QTest::newRow("cannot start") << QByteArray("#!/nonexistent/interpreter\n") << true
                                  << "The flasher tool 'ovraSerialFlash' could not be started: ";
}

void TestFlasher::failure()
{
    QFETCH(QByteArray, tool);
    QFETCH(bool, started);
    QFETCH(QString, message);
    if (!tool.isEmpty())
        writeTool(tool);
    FlasherProcess flasher;
    QSignalSpy finished(&flasher, &FlasherProcess::finished);
    QSignalSpy running(&flasher, &FlasherProcess::runningChanged);

    QCOMPARE(flasher.start(composeFlasherCommand(3, QStringLiteral("/fw/a.hex"), false,
                                                 QString(), -1)),
             started);

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    const QString shown = finished.at(0).at(0).toString();
    // Only the beginning is compared, because the "cannot start" message goes on with a reason
    // that the table leaves open.
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    QCOMPARE(finished.at(0).at(1).value<LogKind>(), LogKind::Error);
    // A started run switches running on and off again, even if the launch fails; a missing tool
    // never changes it, yet finished() is still emitted once.
    QCOMPARE(running.count(), started ? 2 : 0);
    QVERIFY(!flasher.isRunning());
}

// FlasherProcess needs an event loop but no display, which this main function provides.
QTEST_GUILESS_MAIN(TestFlasher)
#include "tst_flasher.moc"
