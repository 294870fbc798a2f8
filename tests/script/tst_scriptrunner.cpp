// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner ovra-script: its output (plain, JSON lines, log file, JUnit report) with
// the measurements of numeric limits, its exit codes, its stop signals and its time limit.

#include "log/logrecord.h"
#include "residentmemory.h"
#include "simulator.h"
#include "tcppeer.h"

#include <QRegExp>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {
// The simulator's answer to *IDN?. Tests compare whole outputs with it, and the signal tests wait
// for it in the runner's output as proof that the script has reached the instrument, so it has to
// match the simulator's text exactly.
const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");

// The entries of a log file as "kind: text".
QStringList logFileEntries(const QString &path)
{
    // A failure to open comes back as an entry of its own, so a caller that compares lists shows
    // the reason in its mismatch instead of an empty list.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1").arg(path)};
    QStringList entries;
    // The split leaves an empty piece after the final line feed, and the loop skips empty pieces.
    // A line that LogRecord cannot parse is kept as an entry, so it breaks the caller's comparison
    // rather than vanishing.
    for (const QByteArray &line : file.readAll().split('\n')) {
        LogRecord record;
        if (line.isEmpty())
            continue;
        // An echo of 7 becomes "echo: 7", the form that everyLineInOrder and jsonLinesAndLogFile
        // expect. An unreadable line is cut to 80 bytes to keep the test's message short.
        entries << (LogRecord::fromLine(QString::fromUtf8(line), &record)
                        ? LogRecord::kindName(record.kind) + QStringLiteral(": ") + record.text
                        : QStringLiteral("not a log line: ") + QString::fromUtf8(line.left(80)));
    }
    return entries;
}

// What CI systems take from a JUnit report.
struct JUnitCase
{
    QString name;
    QString className;
    // Starts as "passed" when readJUnit meets the test case and is overwritten with the element
    // name of a <failure> or <error> inside it. With several of them the last one counts.
    QString outcome; // "passed", "failure" or "error"
    QString message;
    // The text inside the <failure> or <error> element; empty for a passed case.
    QString details;
};

// What readJUnit could take from one report. When problem is set, the other fields hold only what
// was read before the trouble, so a test looks at problem first where it matters.
struct JUnitReport
{
    QString problem; // empty when the report could be read
    // Counted per opening tag so that a test can insist on exactly one; the map below keeps the
    // counts of the last one seen.
    int suites = 0;
    QMap<QString, int> suite; // tests, failures, errors of the one <testsuite>
    QString script;           // its property "script"
    QList<JUnitCase> cases;
};

// Reads the report in one forward pass over the opening tags, without checking the structure,
// which is the job of schemaProblems. Each <testcase> is appended at once, and a <failure> or
// <error> is credited to the case appended last. That relies on these elements standing inside
// their <testcase>.
JUnitReport readJUnit(const QString &path)
{
    JUnitReport report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.problem = file.errorString();
        return report;
    }
    QXmlStreamReader xml(&file);
    // Reads the attributes of the element the reader stands on at the moment of the call, so it
    // must run before the next readNext. A missing or non-numeric attribute counts as 0.
    const auto counts = [&xml] {
        QMap<QString, int> values;
        for (const char *name : {"tests", "failures", "errors"})
            values[QLatin1String(name)] = xml.attributes().value(QLatin1String(name)).toInt();
        return values;
    };
    // atEnd also turns true after a parse error, so broken XML ends the loop and is reported by
    // the hasError check below.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("testsuite")) {
            ++report.suites;
            report.suite = counts();
        } else if (xml.name() == QLatin1String("testcase")) {
            JUnitCase testCase;
            testCase.name = xml.attributes().value(QLatin1String("name")).toString();
            testCase.className = xml.attributes().value(QLatin1String("classname")).toString();
            testCase.outcome = QStringLiteral("passed");
            // Appended before its children are read: the branch for failures finds it through
            // last() and changes it in place.
            report.cases << testCase;
        } else if (xml.name() == QLatin1String("property")
                   && xml.attributes().value(QLatin1String("name")) == QLatin1String("script")) {
            report.script = xml.attributes().value(QLatin1String("value")).toString();
        } else if (xml.name() == QLatin1String("failure") || xml.name() == QLatin1String("error")) {
            // A reference into the list, since a copy would lose the outcome. The list must not be
            // empty here.
            JUnitCase &testCase = report.cases.last();
            testCase.outcome = xml.name().toString();
            testCase.message = xml.attributes().value(QLatin1String("message")).toString();
            // Must come after the name and the message have been taken, because readElementText
            // moves the reader on to the closing tag. It raises a parse error if it meets a child
            // element.
            testCase.details = xml.readElementText();
        }
    }
    // Covers truncated and malformed XML; the cases read up to that point stay in the report.
    if (xml.hasError())
        report.problem = xml.errorString();
    return report;
}

// Validates a JUnit report with xmllint against the project's schema and those of the strictest
// readers: the xUnit plugin of Jenkins and Ant's JUnit tasks. Returns the complaints, empty when
// every schema takes it.
QString schemaProblems(const QString &path)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // A missing tool is returned as a complaint and so fails the calling test. Skipping would let
    // a report pass that no schema has looked at.
    if (xmllint.isEmpty())
        return QStringLiteral("xmllint is missing: tools/install-deps.sh installs libxml2-utils");
    QString problems;
    for (const char *schema : {"junit.xsd", "junit-10.xsd", "ant-junit.xsd"}) {
        QProcess check;
        // xmllint writes its complaints to standard error; merged, they come out of readAll below.
        check.setProcessChannelMode(QProcess::MergedChannels);
        // --noout keeps xmllint from printing the document itself, which would bury the
        // complaints.
        check.start(xmllint, {"--noout", "--schema", QStringLiteral(OVRA_SOURCE_DIR "/tests/script/") + schema, path});
        // Also false when the process could not be started. Returning here destroys the QProcess,
        // which ends a child that still hangs.
        if (!check.waitForFinished(20000))
            return QStringLiteral("xmllint did not finish");
        // The complaints pile up over the schemas, each block headed by its schema's name, so one
        // failing test shows which readers would refuse the report.
        if (check.exitCode() != 0)
            problems += QString::fromLatin1(schema) + QStringLiteral(": ") + QString::fromLocal8Bit(check.readAll());
    }
    return problems;
}

// The command lines a simulator started with --log has received, in order. A line of the test's
// own ("*OPC?", which no script here sends) marks the end: once the trace holds it, it holds all
// that came before.
QStringList receivedCommands(Simulator *simulator)
{
    // The marker goes over a connection of the test's own, which works after the runner has closed
    // its link. Trouble is returned as an entry in brackets, which the caller's comparison then
    // shows.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, simulator->tcpPort());
    if (!probe.waitForConnected(5000))
        return {QStringLiteral("(the simulator takes no connection)")};
    probe.write("*OPC?\r\n");
    probe.waitForBytesWritten(5000);
    // The trace spells line ends out: the doubled backslashes make this the visible characters
    // \r\n, not a carriage return and a line feed.
    const QString marker = QStringLiteral("in:  *OPC?\\r\\n");
    QDeadlineTimer deadline(10000);
    // qWait keeps the event loop running between the looks at the trace, where a plain sleep would
    // hold up whatever depends on it. After the deadline the code goes on, and the check of the
    // last entry reports the missing marker.
    while (!simulator->trace().contains(marker) && !deadline.hasExpired())
        QTest::qWait(10);
    QString stream;
    // MultilineOption lets $ match at the end of each trace line; without it only the last line of
    // the trace could match.
    const QRegularExpression received(QStringLiteral(" in:  (.*)$"), QRegularExpression::MultilineOption);
    // The captured pieces are joined before they are cut into commands, because TCP does not keep
    // command boundaries. Pieces such as "*ID" and "N?\r\n" give the one command *IDN?, and two
    // commands received in one piece come apart again.
    for (auto match = received.globalMatch(simulator->trace()); match.hasNext();)
        stream += match.next().captured(1);
    QStringList commands = stream.split(QStringLiteral("\\r\\n"), Qt::SkipEmptyParts);
    // takeLast removes the marker, so a good trace yields the script's commands alone. The isEmpty
    // test comes first because takeLast needs a non-empty list.
    if (commands.isEmpty() || commands.takeLast() != QLatin1String("*OPC?"))
        commands << QStringLiteral("(the trace did not end with the test's own line)");
    return commands;
}

// The report as Debian's python3-junitparser reads it: "suite|tests|failures|errors", then
// "name|outcome: message" per test case (outcome "passed", "failure" or "error").
QStringList junitparserView(const QString &path)
{
    // case.result is taken as a list, a single object or nothing, so the program works whichever
    // of these the library returns. A case without results prints "passed", and several results
    // are joined with "; ".
    const char *program = R"(
import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    print("suite|%d|%d|%d" % (suite.tests, suite.failures, suite.errors))
    for case in suite:
        results = case.result if isinstance(case.result, list) else ([case.result] if case.result else [])
        outcomes = ["%s: %s" % (type(r).__name__.lower(), r.message) for r in results]
        print("%s|%s" % (case.name, "; ".join(outcomes) or "passed"))
)";
    QProcess python;
    // Merged so that a Python traceback, such as the one for a missing module, ends up in the
    // returned message.
    python.setProcessChannelMode(QProcess::MergedChannels);
    // The fixed path picks the system's Python, where Debian installs the module; a python3 found
    // first in PATH may be another one without it. The report's path arrives as sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {"-c", QString::fromLatin1(program), path});
    if (!python.waitForFinished(30000))
        return {QStringLiteral("python3 did not finish")};
    const QString output = QString::fromUtf8(python.readAll());
    if (python.exitCode() != 0)
        return {QStringLiteral("python3-junitparser could not read the report "
                               "(tools/install-deps.sh installs it): ") + output};
    // The empty piece after the last line feed is dropped, so entry 0 is the suite's line and
    // entry n is the nth test case. linkLost relies on these positions.
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}

// Runs the built ovra-script as a child process and judges it from outside: by its exit code, its
// two output streams, the files it leaves and what the instrument's side received. QtTest calls
// initTestCase first and then each slot, once per row of the slot's _data function. The tests
// share one simulator and one temporary directory, and some reuse file names, which is why old
// reports are removed before a run. Tests that need other answers, a trace of their own or a
// connection that breaks start their own Simulator or TcpPeer.
class TestScriptRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void firstSignalStops_data();
    void firstSignalStops();
    void secondSignalEndsAtOnce_data();
    void secondSignalEndsAtOnce();
    void slowReaderKeepsMemoryBounded_data();
    void slowReaderKeepsMemoryBounded();
    void everyLineInOrder_data();
    void everyLineInOrder();
    void jsonLinesAndLogFile();
    void logFileKeepsControlCharactersAway();
    void junitReport_data();
    void junitReport();
    void junitReportOfAStoppedLoop();
    void linkLost_data();
    void linkLost();
    void rawSocketLineEnd_data();
    void rawSocketLineEnd();
    void junitReportOfFaults_data();
    void junitReportOfFaults();
    void measurements_data();
    void measurements();
    void germanUnderAGermanLocale();

private:
    QString writeScript(const QString &name, const QByteArray &content);
    // language: the LANGUAGE the runner sees besides LANG=<language>_DE.UTF-8; empty gives the
    // source texts, whatever the locale the tests run in.
    void startRunner(QProcess *runner, const QStringList &arguments,
                     const QString &language = QString());

    // Holds the scripts, logs and reports of this run; QTemporaryDir deletes it when the test
    // object goes.
    QTemporaryDir dir;
    // Started once in initTestCase and shared by the tests that can live with its fixed answer
    // 12.50.
    Simulator simulator;
};

// A failure here keeps QtTest from running the test functions, so they may take the directory and
// the simulator for granted.
void TestScriptRunner::initTestCase()
{
    QVERIFY(dir.isValid());
    // Port 0 leaves the choice of port open, so parallel test runs do not collide; the tests ask
    // the simulator for the real numbers. Many expectations rest on the answer 12.50: the pattern
    // 12 fails on it, while 12.* and 12\.50 match.
    QVERIFY2(simulator.start({"--tcp", "0", "--pty", "--vxi11", "0", "--portmapper", "0", "--answer", "12.50"}), "ovra-sim did not start");
}

// Replaces an existing file of that name, since WriteOnly truncates. The file is closed when the
// function returns, so the content is on hand before a runner is started on the path. A write that
// fails is not reported here; the runner would then complain about the file.
QString TestScriptRunner::writeScript(const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Only launches the process. The caller keeps the QProcess alive and does the waiting, and a
// failed start shows up in that wait.
void TestScriptRunner::startRunner(QProcess *runner, const QStringList &arguments,
                                   const QString &language)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables take precedence over LANG when the language of messages is chosen. Left in
    // place, a developer's own setting would change the texts that the tests compare.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QLatin1String(name));
    if (language.isEmpty()) {
        // The C locale gives untranslated texts, and its UTF-8 variant keeps the output encoding
        // in line with the decoding in the tests.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    } else {
        // For "de" this makes LANG=de_DE.UTF-8 and LANGUAGE=de.
        environment.insert(QStringLiteral("LANG"), language + QStringLiteral("_DE.UTF-8"));
        environment.insert(QStringLiteral("LANGUAGE"), language);
    }
    runner->setProcessEnvironment(environment);
    runner->start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"), arguments);
}

// Rows are written with placeholders because paths and ports are known only at run time; exitCodes
// fills them in. The output column must equal standard output as a whole, while the error column
// needs only to occur in standard error. The codes seen here are 0 for a passed run, 1 for failed
// checks, 2 for usage and file errors and 3 for a link that cannot be opened.
void TestScriptRunner::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("script"); // written to $FILE, the placeholder in arguments
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // a part of standard error

    // What a run of the single command *IDN? prints. The rows that reach the simulator by
    // different links share it, which shows that the link leaves no trace in the output.
    const QString passed = QStringLiteral("Script started.\n*IDN?\n%1\nScript finished.\n")
                               .arg(identification);
    QTest::newRow("passing checks over tcp")
        << QStringList{"--tcp", "$TCP", "$FILE"} << QByteArray("*IDN?\tovra.*\r\nSTOP\r\n") << 0
        << passed << "";
    QTest::newRow("passing checks over serial")
        << QStringList{"--serial", "$PTY", "$FILE"} << QByteArray("*IDN?\tovra.*\nSTOP\n") << 0
        << passed << "";
    // The pattern must match the whole answer, so 12 fails on 12.50. The exit section still runs
    // after the failure, as its sleep line shows, and the link option may follow the file.
    QTest::newRow("failed check")
        << QStringList{"$FILE", "--tcp", "$TCP"}
        << QByteArray("INIT:\nECHO go\n:MEAS:VOLT?\t12\nEXIT:\nsleep 1\n") << 1
        << "Script started.\ngo\n:MEAS:VOLT?\n'12.50' does not match pattern '12'.\n"
           "Sleeping for 1 ms...\nScript finished with 1 errors.\n"
        << "";
    // USAGE is a marker, not expected text: exitCodes then checks a few passages of the help
    // instead of all of it.
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << "USAGE" << "";
    QTest::newRow("options written with =")
        << QStringList{"--tcp=$TCP", "--line-end=crlf", "$FILE"} << QByteArray("*IDN?\tovra.*\r\nSTOP\r\n") << 0
        << passed << "";
    QTest::newRow("empty value after =") << QStringList{"--tcp=", "$FILE"} << QByteArray("*IDN?\n") << 2 << ""
                                         << "--tcp needs a value.";
    QTest::newRow("two files") << QStringList{"--tcp", "$TCP", "$FILE", "$FILE"} << QByteArray("*IDN?\n") << 2
                               << "" << "give only one FILE.";
    QTest::newRow("no file") << QStringList{"--tcp", "$TCP"} << QByteArray() << 2 << ""
                             << "no script FILE given.";
    QTest::newRow("two links") << QStringList{"--tcp", "$TCP", "--serial", "$PTY", "$FILE"}
                               << QByteArray("*IDN?\n") << 2 << ""
                               << "give only one of --serial, --tcp, --gpib, --resource and --vxi11.";
    QTest::newRow("link without value") << QStringList{"$FILE", "--tcp"} << QByteArray("*IDN?\n")
                                        << 2 << "" << "--tcp needs a value.";
    QTest::newRow("search time without --discover")
        << QStringList{"--discover-time", "100", "--tcp", "$TCP", "$FILE"} << QByteArray("*IDN?\n") << 2 << ""
        << "--discover-time needs --discover.";
    QTest::newRow("unknown option") << QStringList{"--tpc", "$TCP", "$FILE"} << QByteArray("*IDN?\n")
                                    << 2 << "" << "unknown option '--tpc'.";
    QTest::newRow("missing file") << QStringList{"--tcp", "$TCP", "$MISSING"} << QByteArray() << 2
                                  << ""
                                  << "Error opening file '$MISSING': No such file or directory.";
    QTest::newRow("empty file") << QStringList{"--tcp", "$TCP", "$FILE"} << QByteArray() << 2 << ""
                                << "No commands given (file '$FILE' is empty).";
    // The expected output has no "bye": when the link never stood, the exit section is not run
    // either.
    QTest::newRow("link cannot be opened")
        << QStringList{"--serial", "/dev/ovra-no-such-port", "$FILE"} << QByteArray("*IDN?\nEXIT:\nECHO bye\n") << 3
        << "Script started.\nThe link to '/dev/ovra-no-such-port' cannot be used: Serial port '/dev/ovra-no-such-port' does not exist.\n"
           "Script finished without reaching the instrument.\n" << "";
    QTest::newRow("log file cannot be opened")
        << QStringList{"--log", "$MISSING/run.log", "--tcp", "$TCP", "$FILE"} << QByteArray("*IDN?\n")
        << 2 << "" << "Log file '$MISSING/run.log' could not be opened: No such file or directory.";
    // /dev/full opens normally but fails each write with "no space left", so this row reaches the
    // write error and not the open error of the row before. Standard output is still complete, yet
    // the exit code is 2.
    QTest::newRow("log file full: the run goes on, the exit code tells")
        << QStringList{"--log", "/dev/full", "--tcp", "$TCP", "$FILE"} << QByteArray("*IDN?\tovra.*\nSTOP\n")
        << 2 << passed
        << "Log file '/dev/full' could not be written: No space left on device. Logging to the file stopped.";
    // The expected text stops at the colon, leaving the reason that follows it open.
    QTest::newRow("junit report cannot be written")
        << QStringList{"--tcp", "$TCP", "--junit", "$MISSING/report.xml", "$FILE"} << QByteArray("*IDN?\n")
        << 2 << "" << "JUnit report '$MISSING/report.xml' cannot be written: ";
    QTest::newRow("junit without value") << QStringList{"$FILE", "--junit"} << QByteArray("*IDN?\n")
                                         << 2 << "" << "--junit needs a value.";
    QTest::newRow("line end LF on the simulator, which answers CR LF")
        << QStringList{"--tcp", "$TCP", "--line-end", "LF", "$FILE"} << QByteArray("*IDN?\tovra.*\nSTOP\n")
        << 0 << passed << "";
    QTest::newRow("unknown line end") << QStringList{"--tcp", "$TCP", "--line-end", "cr", "$FILE"}
                                      << QByteArray("*IDN?\n") << 2 << ""
                                      << "--line-end takes lf or crlf, not 'cr'.";
    QTest::newRow("line end on a serial link") << QStringList{"--serial", "$PTY", "--line-end", "lf", "$FILE"}
                                               << QByteArray("*IDN?\n") << 2 << ""
                                               << "--line-end needs --tcp; a SOCKET resource has line end LF.";
    // A resource string separates host and port with "::", so it needs the bare port number, not
    // the address that $TCP stands for.
    QTest::newRow("socket resource") << QStringList{"--resource", "TCPIP0::127.0.0.1::$TCPPORT::SOCKET", "$FILE"}
                                     << QByteArray("*IDN?\tovra.*\nSTOP\n") << 0 << passed << "";
    QTest::newRow("socket resource, lower case")
        << QStringList{"--resource", "tcpip::127.0.0.1::$TCPPORT::socket", "$FILE"}
        << QByteArray("*IDN?\tovra.*\nSTOP\n") << 0 << passed << "";
    // The address carries the simulator's own portmapper port, so the test does not depend on a
    // portmapper service of the machine.
    QTest::newRow("vxi-11 instrument")
        << QStringList{"--vxi11", "127.0.0.1:$PORTMAPPER/inst0", "$FILE"} << QByteArray("*IDN?\tovra.*\nSTOP\n") << 0
        << passed << "";
    // The port appears in the expected output as well, which is why exitCodes replaces $PORTMAPPER
    // there too.
    QTest::newRow("vxi-11 instrument without that device")
        << QStringList{"--vxi11", "127.0.0.1:$PORTMAPPER/inst3", "$FILE"} << QByteArray("*IDN?\n") << 3
        << "Script started.\nThe link to '127.0.0.1:$PORTMAPPER/inst3' cannot be used: 127.0.0.1 did not open a link "
           "to its device 'inst3': the device is not accessible (is the device name right?) (VXI-11 error 3).\n"
           "Script finished without reaching the instrument.\n"
        << "";
    QTest::newRow("resource that cannot be read")
        << QStringList{"--resource", "TCPIP0::127.0.0.1::0::SOCKET", "$FILE"} << QByteArray("*IDN?\n") << 2 << ""
        << "'TCPIP0::127.0.0.1::0::SOCKET': '0' is not a port from 1 to 65535.";
    QTest::newRow("no resource name") << QStringList{"--resource", "5", "$FILE"} << QByteArray("*IDN?\n") << 2
                                      << "" << "'5' is no VISA resource name (it has no '::').";
    QTest::newRow("two links, one a resource")
        << QStringList{"--tcp", "$TCP", "--resource", "GPIB0::5::INSTR", "$FILE"} << QByteArray("*IDN?\n") << 2
        << "" << "give only one of --serial, --tcp, --gpib, --resource and --vxi11.";
    // The expected identification is not the shared simulator's, and the port is fixed: the answer
    // has to come through the library that --visa-library selects.
    QTest::newRow("socket resource through the vendor VISA library")
        << QStringList{"--resource", "TCPIP0::127.0.0.1::5025::SOCKET", "--visa-library", "$FILE"}
        << QByteArray("*IDN?\tovra,HV SOCKET.*\nSTOP\n") << 0
        << "Script started.\n*IDN?\novra,HV SOCKET,LAN2,2.2\nScript finished.\n" << "";
    QTest::newRow("vendor VISA library on a TCP link")
        << QStringList{"--tcp", "$TCP", "--visa-library", "$FILE"} << QByteArray("*IDN?\n") << 2 << ""
        << "--visa-library needs --gpib or --resource.";
    QTest::newRow("max time of zero") << QStringList{"--max-time", "0", "--tcp", "$TCP", "$FILE"}
                                      << QByteArray("*IDN?\nSTOP\n") << 2 << ""
                                      << "--max-time takes a positive number of seconds, such as 0.5 or 3600, not '0'.";
    QTest::newRow("max time with a unit") << QStringList{"--max-time=10s", "--tcp", "$TCP", "$FILE"}
                                          << QByteArray("*IDN?\nSTOP\n") << 2 << ""
                                          << "--max-time takes a positive number of seconds, such as 0.5 or 3600, not '10s'.";
    // 7200 lies above the upper bound of 3600 that the message names.
    QTest::newRow("connect wait beyond an hour") << QStringList{"--connect-wait", "7200", "--tcp", "$TCP", "$FILE"}
                                                 << QByteArray("*IDN?\nSTOP\n") << 2 << ""
                                                 << "--connect-wait takes a number of seconds above 0 and up to 3600, not '7200'.";
    // The leading empty line must be neither sent as a command nor taken for the start of a
    // section, so only the first and last messages appear.
    QTest::newRow("empty lines before the first section")
        << QStringList{"--tcp", "$TCP", "$FILE"} << QByteArray("\nINIT:\nSTOP\n") << 0
        << "Script started.\nScript finished.\n" << "";
}

// Fills in the placeholders, runs the row's command line to its end and compares exit code and
// streams. Row names become part of the script's file name, so they must not contain a slash.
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
        // Has to be replaced before $TCP, which is the beginning of this name. The other way
        // round, $TCPPORT would turn into the simulator's address followed by "PORT".
        argument.replace(QLatin1String("$TCPPORT"), QString::number(simulator.tcpPort()));
        argument.replace(QLatin1String("$PORTMAPPER"), QString::number(simulator.portmapperPort()));
        argument.replace(QLatin1String("$TCP"), simulator.tcpAddress());
        argument.replace(QLatin1String("$PTY"), simulator.pty());
    }
    // Error messages quote the paths from the command line, so the same values go in here.
    error.replace(QLatin1String("$FILE"), file).replace(QLatin1String("$MISSING"), missing);
    output.replace(QLatin1String("$PORTMAPPER"), QString::number(simulator.portmapperPort()));

    QProcess runner;
    startRunner(&runner, arguments);
    QVERIFY(runner.waitForFinished(20000));
    // Checked before the exit code, because exitCode means something only after a normal exit; a
    // crash should be reported as one.
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    const QString standardOutput = QString::fromLocal8Bit(runner.readAllStandardOutput());
    const QString standardError = QString::fromLocal8Bit(runner.readAllStandardError());
    QCOMPARE(runner.exitCode(), exitCode);
    if (output == QLatin1String("USAGE")) {
        QVERIFY(standardOutput.startsWith(QLatin1String("Usage: ovra-script [--serial DEVICE")));
        QVERIFY(standardOutput.contains(QLatin1String("4 the link stood and was then lost")));
        QVERIFY(standardOutput.contains(QLatin1String("5 the run was stopped by --max-time")));
    }
    else
        QCOMPARE(standardOutput, output);
    // An empty error column is contained in any text, so rows with "" make no statement about
    // standard error.
    QVERIFY2(standardError.contains(error), qPrintable(standardError));
    // A refused call has to say something on standard error, whatever the row's error column
    // holds.
    if (exitCode == 2 && output.isEmpty())
        QVERIFY(!standardError.trimmed().isEmpty());
}

void TestScriptRunner::firstSignalStops_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// Sends one signal while the script loops and expects an orderly end: the exit section runs, the
// last line is printed and the exit code is 0.
void TestScriptRunner::firstSignalStops()
{
    QFETCH(int, signal);
    // The loop has neither a count nor a STOP, so only the signal can end it within the test. The
    // ECHO in the exit section is the visible proof that this section ran.
    const QString file = writeScript(QStringLiteral("loop.txt"),
                                     "LOOP:\n*IDN?\nSLEEP 50\nEXIT:\nECHO bye\n");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), file});
    QVERIFY(runner.waitForStarted(5000));
    QString output;
    // Waits until the first answer is in, so that the signal hits a running loop and not the
    // program's startup. The wait gives up after 10 s without output or when the process ends.
    while (!output.contains(identification) && runner.waitForReadyRead(10000))
        output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY(output.contains(identification));

    ::kill(pid_t(runner.processId()), signal);
    QVERIFY(runner.waitForFinished(10000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), 0);
    // Adds what came after the signal to what the wait has already taken, as each read empties the
    // buffer.
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY2(output.endsWith(QLatin1String("\nbye\nScript finished.\n")), qPrintable(output));
    QVERIFY(QString::fromLocal8Bit(runner.readAllStandardError()).contains("Stopping script..."));
}

// Each row gives two signals and the time between them. Only two separate SIGINTs cut the exit
// section short: a pair without a gap counts as one stop, and a repeated SIGTERM changes nothing.
void TestScriptRunner::secondSignalEndsAtOnce_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("gapMsecs");
    QTest::addColumn<bool>("endsAtOnce");
    QTest::newRow("a second Ctrl+C a second later") << int(SIGINT) << int(SIGINT) << 1200 << true;
    QTest::newRow("Ctrl+C delivered twice at once") << int(SIGINT) << int(SIGINT) << 0 << false;
    QTest::newRow("SIGTERM to the program and to its group, as timeout(1) sends it")
        << int(SIGTERM) << int(SIGTERM) << 0 << false;
    QTest::newRow("SIGTERM again a second later") << int(SIGTERM) << int(SIGTERM) << 1200 << false;
}

// Only a person insisting on Ctrl+C cuts the exit list; a repeated SIGTERM never does.
void TestScriptRunner::secondSignalEndsAtOnce()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, gapMsecs);
    QFETCH(bool, endsAtOnce);
    // A stop keeps the pauses of the exit list.
    const QString file = writeScript(QStringLiteral("pause.txt"),
                                     "INIT:\nECHO go\nSTOP\nEXIT:\nSLEEP 3000\nECHO bye\n");
    QProcess runner;
    startRunner(&runner, {"--tcp", simulator.tcpAddress(), file});
    QVERIFY(runner.waitForStarted(5000));
    QString output;
    // The word comes from the SLEEP in the exit section. Waiting for it makes both signals fall
    // into that pause of 3 s, which leaves room for the gap of 1.2 s.
    while (!output.contains(QLatin1String("Sleeping")) && runner.waitForReadyRead(10000))
        output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY(output.contains(QLatin1String("Sleeping")));

    ::kill(pid_t(runner.processId()), first);
    // Serves as the gap and as a check in one: the process must still be running when the 1200 ms
    // are over, so the first signal alone has not ended the pause.
    if (gapMsecs > 0)
        QVERIFY(!runner.waitForFinished(gapMsecs)); // the pause goes on
    ::kill(pid_t(runner.processId()), second);
    QVERIFY(runner.waitForFinished(10000));
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    if (endsAtOnce) {
        // The shell's convention for a program ended by a signal, 128 plus its number: 130 for
        // SIGINT.
        QCOMPARE(runner.exitCode(), 128 + SIGINT);
        // The ECHO after the pause must be missing, since the rest of the exit section was given
        // up.
        QVERIFY(!output.contains(QLatin1String("bye")));
    } else {
        QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
        QCOMPARE(runner.exitCode(), 0);
        // Both the pause and the command after it were carried out in spite of the second signal.
        QVERIFY2(output.contains(QLatin1String("\nbye\n")), qPrintable(output));
    }
}

void TestScriptRunner::slowReaderKeepsMemoryBounded_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("plain lines") << QStringList();
    QTest::newRow("JSON lines and a log file") << QStringList{"--json", "--log", dir.filePath("flood.log")};
}

// Compares the runner's resident memory at two moments while its output pipe is full. A runner
// that queued its lines without limit would keep growing between the two samples.
void TestScriptRunner::slowReaderKeepsMemoryBounded()
{
    QFETCH(QStringList, options);
    // A script that writes lines as fast as it can, into a pipe that nobody reads for a while.
    const QString file = writeScript(QStringLiteral("flood.txt"),
                                     "LOOP:\nECHO " + QByteArray(1000, 'x') + "\n");
    QProcess runner;
    // No link option is given: a script of ECHO lines alone runs without an instrument.
    startRunner(&runner, options + QStringList{file});
    QVERIFY(runner.waitForStarted(5000));
#if defined(__SANITIZE_ADDRESS__)
    // The runner is already running here. Leaving the function destroys the QProcess, which kills
    // it.
    QSKIP("AddressSanitizer keeps freed memory in its quarantine, so resident memory grows by design; "
          "the bound is checked in the plain build");
#endif
    QThread::msleep(1000); // no event loop: the test process reads nothing meanwhile
    // Taken after a second, when the pipe and the runner's own buffers have had time to fill, so
    // the normal growth after the start is not counted.
    const double early = residentKb(runner.processId());
    QThread::msleep(3000);
    const double late = residentKb(runner.processId());
    // Guards the comparison below: without usable readings the difference would say nothing.
    QVERIFY(early > 0 && late > 0);
    // The bound is 8192 kB, room for some 8000 lines of this script. A loop that writes without
    // waiting for its reader would pass that in the 3 s between the samples.
    QVERIFY2(late - early < 8 * 1024, qPrintable(QStringLiteral("%1 kB -> %2 kB").arg(early).arg(late)));
    // The script has no end of its own, so the process is killed and then waited for.
    runner.kill();
    runner.waitForFinished(5000);
}

void TestScriptRunner::everyLineInOrder_data()
{
    QTest::addColumn<QString>("output"); // plain, json or log
    QTest::newRow("plain lines") << "plain";
    QTest::newRow("JSON lines") << "json";
    QTest::newRow("log file") << "log";
}

// Writes 50000 numbered lines and checks that each one arrives once and in its place, for the
// three kinds of output. The numbers make a lost, doubled or swapped line visible by itself.
void TestScriptRunner::everyLineInOrder()
{
    QFETCH(QString, output);
    const int count = 50000;
    QByteArray script;
    for (int i = 0; i < count; ++i)
        script += "ECHO " + QByteArray::number(i) + '\n';
    script += "STOP\n";
    // One file per row, so the log of one row cannot be taken for that of another.
    const QString logFile = dir.filePath(QStringLiteral("many-%1.log").arg(output));
    QStringList arguments{writeScript(QStringLiteral("many.txt"), script)};
    if (output == QLatin1String("json"))
        arguments.prepend(QStringLiteral("--json"));
    else if (output == QLatin1String("log"))
        arguments = QStringList{"--log", logFile} + arguments;
    QProcess runner;
    startRunner(&runner, arguments);
    // While it waits, QProcess also collects the child's output, so the runner is not stuck on a
    // full pipe.
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitCode(), 0);

    QStringList texts;
    if (output == QLatin1String("log")) {
        texts = logFileEntries(logFile);
    } else {
        for (const QByteArray &line : runner.readAllStandardOutput().split('\n')) {
            // Empty lines are kept for plain output, where a stray one would be a fault of order;
            // in JSON output the empty piece after the last line feed is skipped.
            if (output == QLatin1String("plain"))
                texts << QString::fromUtf8(line);
            else if (!line.isEmpty())
                texts << QJsonDocument::fromJson(line).object().value(QLatin1String("text")).toString();
        }
        // Takes off the empty piece behind the last line feed and at the same time proves that the
        // output ends with one.
        if (output == QLatin1String("plain"))
            QCOMPARE(texts.takeLast(), QString()); // after the last line feed
    }
    // logFileEntries puts the kind before the text, so entries from the log read "echo: 0" where
    // the other outputs give "0".
    const QString prefix = output == QLatin1String("log") ? QStringLiteral("echo: ") : QString();
    // 50002 entries: the numbers plus the first and the last message. The size is checked before
    // the loop, which then indexes without a range check.
    QCOMPARE(texts.size(), count + 2); // started, the lines, finished
    // endsWith and not equality, since the log entry has its kind in front of this text.
    QVERIFY(texts.first().endsWith(QLatin1String("Script started.")));
    // Entry 0 is the start message, so number i stands at i + 1. The plain comparison builds a
    // message only for a line that is wrong.
    for (int i = 0; i < count; ++i) {
        if (texts.at(i + 1) != prefix + QString::number(i))
            QFAIL(qPrintable(QStringLiteral("line %1 is '%2'").arg(i).arg(texts.at(i + 1))));
    }
    QVERIFY(texts.last().endsWith(QLatin1String("Script finished.")));
}

// One run writes JSON lines to standard output and records to the log file, and both are brought
// into the form "kind: text" and compared with the same list. So the two formats must agree on
// kinds, texts and order.
void TestScriptRunner::jsonLinesAndLogFile()
{
    // Texts that need escapes in both formats.
    const QString logFile = dir.filePath(QStringLiteral("entries.log"));
    QFile::remove(logFile);
    QProcess runner;
    startRunner(&runner, {"--json", "--log", logFile, "--tcp", simulator.tcpAddress(),
                          writeScript(QStringLiteral("entries.txt"),
                                      "INIT:\nECHO say \"hi\"\t\\ \x01\n*IDN?\tovra.*\n"
                                      ":MEAS:VOLT?\t12\nEXIT:\nSLEEP 1\n")});
    QVERIFY(runner.waitForFinished(20000));
    // The check of 12.50 against the pattern 12 fails, hence 1.
    QCOMPARE(runner.exitCode(), 1);
    const QStringList expected{"start: Script started.",
                               QStringLiteral("echo: say \"hi\"\t\\ \x01"),
                               "command: *IDN?",
                               "answer: " + identification,
                               "command: :MEAS:VOLT?",
                               "check-failed: '12.50' does not match pattern '12'.",
                               "note: Sleeping for 1 ms...",
                               "summary: Script finished with 1 errors."};

    QStringList fromJson;
    // Demands milliseconds and a zone, either Z or an offset such as +02:00. The pattern alone
    // would accept a month 13, so the time is also parsed below.
    const QRegularExpression isoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"));
    for (const QByteArray &line : runner.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + ": " + line));
        // QJsonObject returns its keys sorted, so this fixes which keys there are, not their order
        // in the line. An additional key would fail the test.
        QCOMPARE(object.keys(), (QStringList{"kind", "text", "time"}));
        const QString time = object.value(QLatin1String("time")).toString();
        QVERIFY2(isoTime.match(time).hasMatch() && QDateTime::fromString(time, Qt::ISODateWithMs).isValid(),
                 qPrintable(time));
        fromJson << object.value(QLatin1String("kind")).toString() + QStringLiteral(": ")
                        + object.value(QLatin1String("text")).toString();
    }
    QCOMPARE(fromJson, expected);
    // Reading the file back through LogRecord also shows that its escapes are undone.
    QCOMPARE(logFileEntries(logFile), expected);
}

// An instrument answers with a NUL, escape sequences (clear the screen, set the window title) and
// a bell: the log file holds them escaped, so that cat or tail shows them and the terminal
// does nothing, and reads them back as they came.
void TestScriptRunner::logFileKeepsControlCharactersAway()
{
    // Needs an answer of its own, so the shared simulator cannot be used.
    Simulator own;
    QVERIFY(own.start({"--tcp", "0", "--answer-hex", "1b5b324a00312e35201b5d303b6f776e6564071b"}));
    const QString logFile = dir.filePath(QStringLiteral("controls.log"));
    QFile::remove(logFile);
    QProcess runner;
    startRunner(&runner, {"--log", logFile, "--tcp", own.tcpAddress(),
                          writeScript(QStringLiteral("controls.txt"), ":MEAS:VOLT?\nSTOP\n")});
    QVERIFY(runner.waitForFinished(20000));
    QCOMPARE(runner.exitCode(), 0);

    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The raw file content is checked here, escapes included; reading it back follows below. The
    // NUL stands as \0 right before the digits of the answer.
    QVERIFY2(content.contains("\tanswer\t\\x1b[2J\\01.5 \\x1b]0;owned\\x07\\x1b\n"), content.constData());
    // Looks at the whole file, not only the answer: tab and line feed, which structure the log,
    // are the only control characters allowed. The bytes are taken as uchar so that those from
    // 0x80 on, as in UTF-8 text, do not turn negative and fail the comparison.
    for (const uchar byte : content)
        QVERIFY2(byte == '\t' || byte == '\n' || (byte >= 0x20 && byte != 0x7f), content.constData());
    // The length 20 is given because the text contains a NUL, at which fromLatin1 would otherwise
    // stop. The literal is split after \0 because "\01" would be read as a single octal escape.
    QVERIFY(logFileEntries(logFile).contains(
        QStringLiteral("answer: ") + QString::fromLatin1("\x1b[2J\0" "1.5 \x1b]0;owned\a\x1b", 20)));
}

void TestScriptRunner::junitReport_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("cases"); // name | outcome | message | details
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("errors");

    // The name of a case carries the line number in the script file, starting at 1.
    QTest::newRow("passing checks")
        << QByteArray("*IDN?\tovra.*\n:MEAS:VOLT?\t12.*\nSTOP\n") << 0
        << QStringList{"line 1: *IDN?|passed||", "line 2: :MEAS:VOLT?|passed||"} << 0 << 0;
    // CR LF line ends, a blank line, a comment and markers between the checks.
    const QString patternError = QRegExp(QStringLiteral("(")).errorString();
    QTest::newRow("failed checks, an invalid pattern, markup in a pattern")
        << QByteArray("INIT:\r\nRELAXED\r\n\r\n*IDN?\tovra.*\r\n:MEAS:VOLT?\t12|<&\">\r\n"
                      ":MEAS:VOLT?\t(\r\nLOOP:\r\n// once\r\n:meas:volt?\t12\\.50\r\nSTOP\r\n")
        << 1
        << QStringList{"line 4: *IDN?|passed||",
                       "line 5: :MEAS:VOLT?|failure|'12.50' does not match pattern '12|<&\">'."
                       "|expected pattern: 12|<&\">\nanswer: 12.50",
                       "line 6: :MEAS:VOLT?|error|Error in pattern '(': " + patternError + "|pattern: (",
                       "line 9: :MEAS:VOLT?|passed||"}
        << 1 << 1;
}

// Checks one report in three ways: against the schemas, through the test's own reader and through
// junitparser. Counts, names and outcomes have to agree in all of them.
void TestScriptRunner::junitReport()
{
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, cases);
    QFETCH(int, failures);
    QFETCH(int, errors);

    const QString scriptFile = writeScript(QStringLiteral("checks.txt"), script);
    const QString report = dir.filePath(QStringLiteral("report.xml"));
    // The rows share this file name; without the removal a run that wrote no report could pass on
    // the previous row's file.
    QFile::remove(report);
    QProcess runner;
    startRunner(&runner, {"--junit", report, "--tcp", simulator.tcpAddress(), scriptFile});
    QVERIFY(runner.waitForFinished(20000));
    QCOMPARE(runner.exitCode(), exitCode);

    const QString problems = schemaProblems(report);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const JUnitReport read = readJUnit(report);
    QVERIFY2(read.problem.isEmpty(), qPrintable(read.problem));
    QCOMPARE(read.suites, 1);
    // The file is the suite's property "script" and, by its name, every test case's class; the
    // line is in the test case's name.
    QCOMPARE(read.script, scriptFile);
    QStringList found;
    for (const JUnitCase &testCase : read.cases) {
        // The base name of checks.txt, without directory and suffix.
        QCOMPARE(testCase.className, QStringLiteral("checks"));
        // Joined into one string per case, in the order of the cases column, so that a mismatch
        // shows the whole case.
        found << QStringList{testCase.name, testCase.outcome, testCase.message, testCase.details}.join(QLatin1Char('|'));
    }
    QCOMPARE(found, cases);
    const QMap<QString, int> counts{{"tests", cases.size()}, {"failures", failures}, {"errors", errors}};
    // The suite's attributes are compared with the number of cases expected, which the comparison
    // above has tied to the cases found.
    QCOMPARE(read.suite, counts);
    // Ties the report to the exit code: 1 exactly when some case is a failure or an error.
    QCOMPARE(failures + errors > 0, exitCode == 1);

    // Debian's python3-junitparser reads the same counts, names and outcomes.
    QStringList parsed{QStringLiteral("suite|%1|%2|%3").arg(cases.size()).arg(failures).arg(errors)};
    // Builds the expected view from the cases already verified, in the format that junitparserView
    // prints.
    for (const JUnitCase &testCase : read.cases)
        parsed << testCase.name + QLatin1Char('|')
                      + (testCase.outcome == QLatin1String("passed") ? testCase.outcome
                                                                     : testCase.outcome + QStringLiteral(": ") + testCase.message);
    QCOMPARE(junitparserView(report), parsed);
}

// Interrupts a loop and checks that the report is complete: one test case for each answer printed,
// including rounds finished after the signal was sent.
void TestScriptRunner::junitReportOfAStoppedLoop()
{
    // Each run of a line is a test case of its own; the report is written after Ctrl+C too.
    const QString report = dir.filePath(QStringLiteral("loop.xml"));
    QFile::remove(report);
    QProcess runner;
    startRunner(&runner, {"--junit", report, "--tcp", simulator.tcpAddress(),
                          writeScript(QStringLiteral("loop.txt"), "LOOP:\n*IDN?\tovra.*\nSLEEP 20\n")});
    QVERIFY(runner.waitForStarted(5000));
    QString output;
    // Three answers give at least one round beyond the first repetition, so the numbering of names
    // is really exercised.
    while (output.count(identification) < 3 && runner.waitForReadyRead(10000))
        output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    ::kill(pid_t(runner.processId()), SIGINT);
    QVERIFY(runner.waitForFinished(10000));
    QCOMPARE(runner.exitCode(), 0);
    // Rounds may still have finished between the last read and the stop; without this rest the
    // count below would be too low.
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());

    QVERIFY(schemaProblems(report).isEmpty());
    const JUnitReport read = readJUnit(report);
    const int runs = output.count(identification);
    QVERIFY(runs >= 3);
    QCOMPARE(read.cases.size(), runs);
    for (int i = 0; i < runs; ++i) {
        QCOMPARE(read.cases.at(i).name, i == 0 ? QStringLiteral("line 2: *IDN?")
                                               : QStringLiteral("line 2: *IDN? (#%1)").arg(i + 1));
        QCOMPARE(read.cases.at(i).outcome, QStringLiteral("passed"));
    }
    QCOMPARE(read.suite.value(QStringLiteral("tests")), runs);
}

void TestScriptRunner::linkLost_data()
{
    QTest::addColumn<bool>("peerComesBack");
    QTest::newRow("the peer takes a new connection") << true;
    QTest::newRow("the peer refuses a new connection") << false;
}

// The instrument closes the connection after its first answer: exit code 4, the loss in the log
// at its command, the exit list on a new connection or named as not sent, and a JUnit report
// that every reader shows as failed.
void TestScriptRunner::linkLost()
{
    QFETCH(bool, peerComesBack);
    // The peer closes after one answer. With two connections allowed the exit section finds a new
    // link; with one, further attempts are refused.
    TcpPeer::Plan plan;
    plan.closeAfterAnswers = 1;
    plan.connections = peerComesBack ? 2 : 1;
    plan.refuseAfterLast = true;
    TcpPeer peer({{"ovra,HV,1\r\n"}}, 0, 0, plan);
    QVERIFY(peer.isListening());

    const QString report = dir.filePath(QStringLiteral("lost.xml"));
    QFile::remove(report);
    QProcess runner;
    // The exit list's new link is tried again for a second, not the default 30 s.
    startRunner(&runner, {"--connect-wait", "1", "--junit", report, "--tcp", QStringLiteral("127.0.0.1:%1").arg(peer.port()),
                          writeScript(QStringLiteral("safety.txt"),
                                      "INIT:\n*IDN?\tovra.*\nLOOP:\nCMD1\nCMD2\nSTOP\nEXIT:\nOUTP OFF\nVOLT 0\n")});
    QVERIFY(runner.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(runner.readAllStandardOutput());
    // Not 3, which stands for a link that was never there.
    QCOMPARE(runner.exitCode(), 4);
    // The close arrives right after the answer: found before CMD1 goes out, CMD1 is named as not
    // sent; found by the send's answer wait (the send may beat the close), CMD1 was sent.
    const QRegularExpression lostAtCmd1(QStringLiteral(
        "^Script started\\.\n\\*IDN\\?\novra,HV,1\n(CMD1\nLink lost: [^\n]*\n"
        "|Link lost: [^\n]*\n'CMD1' not sent: the link was lost\\.\n)"));
    QVERIFY2(lostAtCmd1.match(output).hasMatch(), qPrintable(output));
    // The loss ends the main part of the script, so the command after CMD1 must not even be
    // mentioned.
    QVERIFY2(!output.contains(QLatin1String("CMD2")), qPrintable(output));
    QVERIFY2(output.endsWith(QLatin1String("\nScript finished: the link to the instrument was lost.\n")),
             qPrintable(output));
    const QString named = QStringLiteral("These exit-list commands did not reach the instrument: 'OUTP OFF', 'VOLT 0'.");
    if (peerComesBack) {
        // Retried because the peer may not have read the bytes yet when the runner has ended.
        // Index 1 is the second connection, and value() gives an empty array as long as it does
        // not exist.
        QTRY_COMPARE(peer.receivedPerConnection().value(1), QByteArray("OUTP OFF\r\nVOLT 0\r\n"));
        QVERIFY(!output.contains(named));
    } else {
        // The first connection is the only one that was taken; the refused attempts leave no
        // entry.
        QCOMPARE(peer.receivedPerConnection().size(), 1);
        QVERIFY2(output.contains(named + QLatin1Char('\n')), qPrintable(output));
    }

    const QString problems = schemaProblems(report);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const JUnitReport read = readJUnit(report);
    // The check of *IDN? and an additional case named "link" that carries the loss. CMD1 has no
    // pattern and gets no case of its own.
    QCOMPARE(read.cases.size(), 2);
    QCOMPARE(read.cases.at(0).outcome, QStringLiteral("passed"));
    QCOMPARE(read.cases.at(1).name, QStringLiteral("link"));
    QCOMPARE(read.cases.at(1).outcome, QStringLiteral("error"));
    QVERIFY(read.cases.at(1).message.startsWith(QLatin1String("Link lost: ")));
    // The list of commands not sent belongs in the report only if the new link failed too.
    QCOMPARE(read.cases.at(1).details.contains(named), !peerComesBack);
    const QStringList parsed = junitparserView(report);
    // Two tests, no failure and one error. In the lines that follow, index 1 is the *IDN? check
    // and index 2 the link.
    QCOMPARE(parsed.value(0), QStringLiteral("suite|2|0|1"));
    QVERIFY2(parsed.value(2).startsWith(QLatin1String("link|error: Link lost: ")), qPrintable(parsed.join('\n')));
}

void TestScriptRunner::rawSocketLineEnd_data()
{
    QTest::addColumn<QStringList>("link"); // %1: the peer's port
    QTest::newRow("--tcp with --line-end lf") << QStringList{"--tcp", "127.0.0.1:%1", "--line-end", "lf"};
    QTest::newRow("--resource of a socket") << QStringList{"--resource", "TCPIP0::127.0.0.1::%1::SOCKET"};
}

// An instrument on a raw SCPI socket gets its commands ended by LF alone and answers with LF.
void TestScriptRunner::rawSocketLineEnd()
{
    QFETCH(QStringList, link);
    // One answer for each of the script's two commands, each ended by LF alone.
    TcpPeer peer({{"ovra,HV,1\n"}, {"12.5\n"}});
    QVERIFY(peer.isListening());
    // Goes over the whole argument list, so a row may put the port into a plain address or into a
    // resource string.
    link.replaceInStrings(QStringLiteral("%1"), QString::number(peer.port()));
    QProcess runner;
    startRunner(&runner, link << writeScript(QStringLiteral("raw.txt"), "*IDN?\tovra.*\n:MEAS:VOLT?\t12\\.5\nSTOP\n"));
    QVERIFY(runner.waitForFinished(20000));
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardOutput()),
             QStringLiteral("Script started.\n*IDN?\novra,HV,1\n:MEAS:VOLT?\n12.5\nScript finished.\n"));
    QCOMPARE(runner.exitCode(), 0);
    // Compared byte for byte, so a carriage return before a line feed would fail here.
    QCOMPARE(peer.received(), QByteArray("*IDN?\n:MEAS:VOLT?\n"));
}

void TestScriptRunner::junitReportOfFaults_data()
{
    QTest::addColumn<QString>("link");            // "tcp", "pty" or a serial port that is missing
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("cases");       // as junitparser reads them, after the suite's counts
    QTest::addColumn<QString>("printed");         // a line of standard output

    // Even a run that never reached the instrument leaves a report with one case in error; an
    // empty report could be taken for a success.
    QTest::newRow("link cannot be opened")
        << "/dev/ovra-no-such-port" << QStringList() << QByteArray("*IDN?\tovra.*\n") << 3
        << QStringList{"suite|1|0|1",
                       "link|error: The link to '/dev/ovra-no-such-port' cannot be used: Serial port "
                       "'/dev/ovra-no-such-port' does not exist."}
        << "Script finished without reaching the instrument.";
    // RELAXED lets the second command run after the first error. That one has no pattern and would
    // give no case if it went well, but its communication error is reported.
    QTest::newRow("wrong echo: a communication error, with a pattern and without")
        << "pty" << QStringList{"--wrong-echo"} << QByteArray("RELAXED\n*IDN?\tovra.*\n*IDN?\nSTOP\n") << 1
        << QStringList{"suite|2|0|2", "line 2: *IDN?|error: Communication error.",
                       "line 3: *IDN?|error: Communication error."}
        << "Communication error.";
    // XML 1.0 cannot hold a NUL: it is written as \0, and the bytes after it are kept.
    QTest::newRow("NUL in an answer")
        << "tcp" << QStringList{"--answer-hex", "4100422e30"} << QByteArray(":MEAS:VOLT?\tA\nSTOP\n") << 1
        << QStringList{"suite|1|1|0", "line 1: :MEAS:VOLT?|failure: 'A\\0B.0' does not match pattern 'A'."}
        << "'A\\0B.0' does not match pattern 'A'.";
}

// Provokes faults of the link or of the answers and reads the report through junitparser, so the
// test sees what an outside tool would show.
void TestScriptRunner::junitReportOfFaults()
{
    QFETCH(QString, link);
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, cases);
    QFETCH(QString, printed);

    Simulator own;
    // The default treats the row's link as the path of a serial port, which is how the missing
    // port gets to the runner. For "tcp" and "pty" it is replaced once the simulator is up.
    QStringList linkArguments{"--serial", link};
    if (link == QLatin1String("tcp") || link == QLatin1String("pty")) {
        // Both links are opened whichever one the row uses. For a missing port the simulator is
        // not started at all.
        QVERIFY(own.start(simArguments << "--tcp" << "0" << "--pty"));
        linkArguments = link == QLatin1String("tcp") ? QStringList{"--tcp", own.tcpAddress()}
                                                     : QStringList{"--serial", own.pty()};
    }
    const QString report = dir.filePath(QStringLiteral("faults.xml"));
    QFile::remove(report);
    QProcess runner;
    startRunner(&runner, QStringList{"--junit", report} + linkArguments
                             + QStringList{writeScript(QStringLiteral("faults.txt"), script)});
    QVERIFY(runner.waitForFinished(30000));
    QCOMPARE(runner.exitCode(), exitCode);
    const QStringList output = QString::fromLocal8Bit(runner.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The output was split into lines, so the printed text must be a complete line, not a part of
    // one.
    QVERIFY2(output.contains(printed), qPrintable(output.join('\n')));
    const QString problems = schemaProblems(report);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(junitparserView(report), cases);
}

void TestScriptRunner::measurements_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("errors");       // standard error, line by line ($FILE: the script)
    QTest::addColumn<QStringList>("measurements"); // the JSON objects of kind "measurement", without "time"
    QTest::addColumn<QStringList>("logged");       // their entries in the log file
    QTest::addColumn<QStringList>("cases");        // the JUnit test cases: name|outcome|message|details
    QTest::addColumn<QStringList>("sent");         // what reached the simulator
    QTest::addColumn<QString>("summary");          // the last JSON line's text

    // Expected only in the --max-time row, whose bare LOOP has neither a count nor a STOP. The
    // other rows that run have one or the other and must leave standard error empty.
    const QString warning = QStringLiteral(
        "ovra-script: warning: the script has no STOP line and no counted loop; it runs until it is "
        "stopped (Ctrl+C or --max-time).");

    // S takes the values 0, 50 and 100. At 0 the one percent is nothing, so low and high are both
    // 0 and only an exact reading passes. The exit section's check uses a plain pattern, so it
    // gives a test case but no measurement: three measurements against five cases.
    QTest::newRow("sweep within its limits")
        << QStringList()
        << QByteArray("INIT:\n*IDN?\tovra.*\nLOOP S = 0 .. 100 STEP 50:\n"
                      ":SOUR:VOLT {S};VOLT?\t{S V +- 1 %}\tHV output\nEXIT:\n:SOUR:VOLT 0;VOLT?\t0\n")
        << 0 << QStringList()
        << QStringList{R"({"comparator":"GELE","high":0,"kind":"measurement","line":4,"low":0,"name":"HV output","outcome":"pass","text":"0","unit":"V","value":0})",
                       R"({"comparator":"GELE","high":50.5,"kind":"measurement","line":4,"low":49.5,"name":"HV output","outcome":"pass","text":"50","unit":"V","value":50})",
                       R"({"comparator":"GELE","high":101,"kind":"measurement","line":4,"low":99,"name":"HV output","outcome":"pass","text":"100","unit":"V","value":100})"}
        << QStringList{"HV output: 0 V, within 0 .. 0 V", "HV output: 50 V, within 49.5 .. 50.5 V",
                       "HV output: 100 V, within 99 .. 101 V"}
        << QStringList{"line 2: *IDN?|passed||", "line 4: HV output|passed||",
                       "line 4: HV output (#2)|passed||", "line 4: HV output (#3)|passed||",
                       "line 6: :SOUR:VOLT 0;VOLT?|passed||"}
        << QStringList{"*IDN?", ":SOUR:VOLT 0;VOLT?", ":SOUR:VOLT 50;VOLT?", ":SOUR:VOLT 100;VOLT?",
                       ":SOUR:VOLT 0;VOLT?"}
        << "Script finished. Measurements: 3 passed, 0 failed.";
    // A bare reading is in volts, also against a limit in kilovolts.
    QTest::newRow("readings outside their limits")
        << QStringList()
        << QByteArray("INIT:\nRELAXED\n:SOUR:VOLT 510;VOLT?\t{500 V +- 1 %}\tHV output\n"
                      ":SOUR:VOLT?\t{<= 0.5 kV}\n:SOUR:VOLT 500;VOLT?\t{500 V +- 1 %}\tHV output\nSTOP\n"
                      "EXIT:\n:SOUR:VOLT 0;VOLT?\t0\n")
        << 1 << QStringList()
        << QStringList{R"({"comparator":"GELE","high":505,"kind":"measurement","line":3,"low":495,"name":"HV output","outcome":"fail","text":"510","unit":"V","value":510})",
                       R"({"comparator":"LE","high":0.5,"kind":"measurement","line":4,"low":null,"name":":SOUR:VOLT?","outcome":"fail","text":"510","unit":"kV","value":0.51})",
                       R"({"comparator":"GELE","high":505,"kind":"measurement","line":5,"low":495,"name":"HV output","outcome":"pass","text":"500","unit":"V","value":500})"}
        << QStringList{"HV output: 510 V, outside 495 .. 505 V", ":SOUR:VOLT?: 0.51 kV, outside <= 0.5 kV",
                       "HV output: 500 V, within 495 .. 505 V"}
        << QStringList{"line 3: HV output|failure|HV output: 510 V, outside 495 .. 505 V; the answer was '510'."
                       "|expected limit: {500 V +- 1 %}\nlow limit: 495 V\nhigh limit: 505 V\nreading: 510 V\nanswer: 510",
                       "line 4: :SOUR:VOLT?|failure|:SOUR:VOLT?: 0.51 kV, outside <= 0.5 kV; the answer was '510'."
                       "|expected limit: {<= 0.5 kV}\nhigh limit: 0.5 kV\nreading: 0.51 kV\nanswer: 510",
                       "line 5: HV output|passed||", "line 8: :SOUR:VOLT 0;VOLT?|passed||"}
        << QStringList{":SOUR:VOLT 510;VOLT?", ":SOUR:VOLT?", ":SOUR:VOLT 500;VOLT?", ":SOUR:VOLT 0;VOLT?"}
        << "Script finished with 2 errors. Measurements: 1 passed, 2 failed.";
    // The loop line runs three times without a STOP line. With no numeric limit in the script, the
    // summary has no part about measurements.
    QTest::newRow("counted loop ends by itself")
        << QStringList()
        << QByteArray("INIT:\n*IDN?\tovra.*\nLOOP 3:\n:SYS:ERR?\t0,.*\nEXIT:\n:OUTP 0;OUTP?\t0\n")
        << 0 << QStringList() << QStringList() << QStringList()
        << QStringList{"line 2: *IDN?|passed||", "line 4: :SYS:ERR?|passed||", "line 4: :SYS:ERR? (#2)|passed||",
                       "line 4: :SYS:ERR? (#3)|passed||", "line 6: :OUTP 0;OUTP?|passed||"}
        << QStringList{"*IDN?", ":SYS:ERR?", ":SYS:ERR?", ":SYS:ERR?", ":OUTP 0;OUTP?"}
        << "Script finished.";
    // The loop's pause ends at the stop; the exit section brings the output down.
    QTest::newRow("held until --max-time")
        << QStringList{"--max-time", "0.5"}
        << QByteArray("INIT:\n:SOUR:VOLT 100;VOLT?\t{100 V +- 1 %}\tHV output\nLOOP:\nSLEEP 10000\n"
                      "EXIT:\n:SOUR:VOLT 0;VOLT?\t{<= 1 V}\tHV output\n")
        << 5 << QStringList{warning, "ovra-script: stopped after --max-time 0.5 s; the exit section runs."}
        << QStringList{R"({"comparator":"GELE","high":101,"kind":"measurement","line":2,"low":99,"name":"HV output","outcome":"pass","text":"100","unit":"V","value":100})",
                       R"({"comparator":"LE","high":1,"kind":"measurement","line":6,"low":null,"name":"HV output","outcome":"pass","text":"0","unit":"V","value":0})"}
        << QStringList{"HV output: 100 V, within 99 .. 101 V", "HV output: 0 V, within <= 1 V"}
        << QStringList{"line 2: HV output|passed||", "line 6: HV output|passed||"}
        << QStringList{":SOUR:VOLT 100;VOLT?", ":SOUR:VOLT 0;VOLT?"}
        << "Script finished. Measurements: 2 passed, 0 failed.";
    // Refused before the link or any output file is opened.
    QTest::newRow("loop headers that disagree")
        << QStringList()
        << QByteArray("LOOP S = 0 .. 100 STEP 50:\n:SOUR:VOLT {S};VOLT?\t{S V +- 1 %}\tHV output\n"
                      "LOOP 3:\n:SYS:ERR?\t0,.*\nEXIT:\n:SOUR:VOLT 0;VOLT?\t0\n")
        << 2
        << QStringList{"ovra-script: Lines 1 and 3 make different loops: 'LOOP S = 0 .. 100 STEP 50:' and 'LOOP 3:'.",
                       "ovra-script: the script '$FILE' cannot be read; nothing was sent."}
        << QStringList() << QStringList() << QStringList() << QStringList() << QString();
}

// Scripts with numeric limits, loops and a time limit, through ovra-script against the simulator:
// what the JSON lines, the log file and the JUnit report hold, what the operator reads on
// standard error, and what reached the instrument.
void TestScriptRunner::measurements()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, measurements);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, cases);
    QFETCH(QStringList, sent);
    QFETCH(QString, summary);

    // A simulator for each row, started with --log as receivedCommands requires, so its trace
    // holds this run's commands and no others.
    Simulator own;
    QVERIFY(own.start({"--tcp", "0", "--log"}));
    const QString scriptFile = writeScript(QStringLiteral("measure.txt"), script);
    const QString report = dir.filePath(QStringLiteral("measure.xml"));
    const QString logFile = dir.filePath(QStringLiteral("measure.log"));
    // The rows share these names, and the refused script is checked by the absence of both files,
    // so leftovers of an earlier row have to go.
    QFile::remove(report);
    QFile::remove(logFile);
    QProcess runner;
    startRunner(&runner, options + QStringList{"--json", "--junit", report, "--log", logFile, "--tcp",
                                               own.tcpAddress(), scriptFile});
    QVERIFY(runner.waitForFinished(30000));
    QCOMPARE(runner.exitStatus(), QProcess::NormalExit);
    QCOMPARE(runner.exitCode(), exitCode);
    errors.replaceInStrings(QStringLiteral("$FILE"), scriptFile);
    // Standard error is compared as a whole, so an unexpected warning fails the row too.
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             errors);

    QStringList measured;
    QString lastText;
    const QByteArray output = runner.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonObject object = QJsonDocument::fromJson(line).object();
        // Overwritten with each line, so the last one remains, which is the summary. Without
        // output it stays empty, as the row of the refused script expects.
        lastText = object.value(QLatin1String("text")).toString();
        if (object.value(QLatin1String("kind")) != QLatin1String("measurement"))
            continue;
        // take() removes the time while checking it; the rest of the object no longer depends on
        // the moment of the run and can be compared as text.
        QVERIFY2(QDateTime::fromString(object.take(QLatin1String("time")).toString(), Qt::ISODateWithMs).isValid(),
                 line.constData());
        // QJsonObject keeps its keys sorted, so the compact text has one fixed order, the
        // alphabetical one used in the rows.
        measured << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    QCOMPARE(measured, measurements);
    QCOMPARE(lastText, summary);
    // Stands before the early return, so the refused script is also held to its empty list: not a
    // single command may have gone out.
    QCOMPARE(receivedCommands(&own), sent);

    if (exitCode == 2) {
        // Nothing was opened: no output, no log file, no report.
        QCOMPARE(output, QByteArray());
        QVERIFY(!QFile::exists(logFile));
        QVERIFY(!QFile::exists(report));
        return;
    }
    QStringList loggedMeasurements;
    for (const QString &entry : logFileEntries(logFile)) {
        // 13 is the length of "measurement: ", the kind with its colon and space as logFileEntries
        // puts it in front.
        if (entry.startsWith(QLatin1String("measurement: ")))
            loggedMeasurements << entry.mid(13);
    }
    QCOMPARE(loggedMeasurements, logged);

    const QString problems = schemaProblems(report);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const JUnitReport read = readJUnit(report);
    QStringList found;
    for (const JUnitCase &testCase : read.cases)
        found << QStringList{testCase.name, testCase.outcome, testCase.message, testCase.details}.join(QLatin1Char('|'));
    QCOMPARE(found, cases);
}

// Three runs under a German locale: a wrong call, a script that cannot be read and a run with a
// failed check. What people read must be German, while the JUnit report keeps its English names
// and details so that CI results do not change with the locale.
void TestScriptRunner::germanUnderAGermanLocale()
{
    // A usage error in German, the usage text with it.
    QProcess wrongCall;
    // Only the link is given and no script, so the call is refused with the error first and the
    // usage text after it.
    startRunner(&wrongCall, {"--tcp", simulator.tcpAddress()}, QStringLiteral("de"));
    QVERIFY(wrongCall.waitForFinished(20000));
    QCOMPARE(wrongCall.exitCode(), 2);
    const QString error = QString::fromUtf8(wrongCall.readAllStandardError());
    QVERIFY2(error.startsWith(QLatin1String("ovra-script: keine Skriptdatei FILE angegeben.\nAufruf: ovra-script")),
             qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("Das erste Strg+C oder SIGTERM stoppt das Skript")), qPrintable(error));

    // A script that cannot be read says why in German too.
    QProcess unreadable;
    startRunner(&unreadable, {"--tcp", simulator.tcpAddress(),
                              writeScript(QStringLiteral("german-loop.txt"), "LOOP forever:\n*IDN?\n")},
                QStringLiteral("de"));
    QVERIFY(unreadable.waitForFinished(20000));
    QCOMPARE(unreadable.exitCode(), 2);
    const QString refused = QString::fromUtf8(unreadable.readAllStandardError());
    // The message names the line of the bad header, here the first of the file.
    QVERIFY2(refused.contains(QLatin1String("Zeile 1: 'LOOP forever:' ist kein Schleifenkopf")), qPrintable(refused));

    // The log lines in German; the JUnit report as a CI system reads it, in every language.
    const QString report = dir.filePath(QStringLiteral("german.xml"));
    QFile::remove(report);
    QProcess runner;
    startRunner(&runner, {"--junit", report, "--tcp", simulator.tcpAddress(),
                          writeScript(QStringLiteral("german.txt"), "*IDN?\tovra.*\n:MEAS:VOLT?\t12\nSTOP\n")},
                QStringLiteral("de"));
    QVERIFY(runner.waitForFinished(20000));
    QCOMPARE(runner.exitCode(), 1);
    const QString output = QString::fromUtf8(runner.readAllStandardOutput());
    // The commands and the instrument's answers pass through untranslated; only the runner's own
    // messages change.
    QCOMPARE(output, QStringLiteral("Skript gestartet.\n*IDN?\n%1\n:MEAS:VOLT?\n"
                                    "'12.50' passt nicht zum Muster '12'.\nSkript beendet, 1 Fehler.\n")
                         .arg(identification));
    const JUnitReport read = readJUnit(report);
    QVERIFY2(read.problem.isEmpty(), qPrintable(read.problem));
    QCOMPARE(read.cases.size(), 2);
    // The word "line" stays English although the run was German.
    QCOMPARE(read.cases.at(0).name, QStringLiteral("line 1: *IDN?"));
    QCOMPARE(read.cases.at(0).outcome, QStringLiteral("passed"));
    QCOMPARE(read.cases.at(1).name, QStringLiteral("line 2: :MEAS:VOLT?"));
    QCOMPARE(read.cases.at(1).className, QStringLiteral("german"));
    QCOMPARE(read.cases.at(1).outcome, QStringLiteral("failure"));
    // The same wording as in the English run of junitReport, with this script's pattern.
    QCOMPARE(read.cases.at(1).details, QStringLiteral("expected pattern: 12\nanswer: 12.50"));
}

// Gives the tests a QCoreApplication, whose event loop the waiting functions need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
