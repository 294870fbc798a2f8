// ovra-script: runs a script file against an instrument without the window, for automation and
// test rigs. Prints the log lines to standard output; the exit code tells whether checks failed.

#include "discoveryprinter.h"
#include "ports/lineend.h"
#include "ports/resourcename.h"
#include "script/scriptfile.h"
#include "scriptrunner.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
const int exitUsage = 2;

QString usage()
{
    return QCoreApplication::translate(
        "ovra-script",
        "Usage: ovra-script [--serial DEVICE [--no-echo] | --tcp HOST[:PORT] [--line-end lf|crlf]\n"
        "                   | --gpib ADDRESS | --resource RESOURCE [--visa-library]\n"
        "                   | --vxi11 HOST[:PORT][/DEVICE]]\n"
        "                   [--log FILE] [--junit FILE] [--json] FILE\n"
        "       ovra-script --discover [--discover-time MSECS] [--json]\n"
        "Runs the script FILE against the instrument on the given link and prints every log\n"
        "line to standard output. Without a link option the commands reach no instrument.\n"
        "  --serial DEVICE    serial port, e.g. /dev/ttyUSB0 (9600 baud, echo)\n"
        "  --tcp HOST[:PORT]  TCP host, port 10001 unless given\n"
        "  --gpib ADDRESS     GPIB primary address or VISA resource name\n"
        "  --resource RESOURCE  a VISA resource name: TCPIP[board]::host::port::SOCKET (raw\n"
        "                     socket, line end LF), TCPIP[board]::host[::device]::INSTR (VXI-11),\n"
        "                     GPIB[board]::address::INSTR; others, such as HiSLIP or USB, through\n"
        "                     the vendor VISA library\n"
        "  --vxi11 HOST[:PORT][/DEVICE]  a VXI-11 instrument whose portmapper is on PORT (111\n"
        "                     unless given), device DEVICE (inst0 unless given)\n"
        "  --visa-library     with --gpib or --resource: every resource name goes to the vendor\n"
        "                     VISA library, also raw sockets and GPIB board 0\n"
        "  --no-echo          the serial instrument's echo is switched off\n"
        "  --line-end lf|crlf the line end of commands and answers on TCP: crlf (the default)\n"
        "                     for XPORT modules, lf for raw SCPI sockets (port 5025)\n"
        "  --log FILE         also write every entry to FILE (appended): time, kind, text\n"
        "  --junit FILE       write the checks as a JUnit XML report to FILE\n"
        "  --json             print one JSON object per entry instead of the plain lines\n"
        "  --discover         search the local network for instruments instead of running a\n"
        "                     script (XPORT modules, VXI-11 instruments, mDNS services) and print\n"
        "                     one line per instrument: resource, TAB, identity (the answer to\n"
        "                     *IDN? where the link can ask it), TAB, how it was found (xport,\n"
        "                     vxi11 or mdns); with --json one object per line with \"resource\",\n"
        "                     \"identity\" and \"via\". Exit code 0 when something was found, 1\n"
        "                     when nothing\n"
        "  --discover-time MSECS  how long the search sends and listens (default 3000)\n"
        "  --help             show this text\n"
        "The first Ctrl+C or SIGTERM stops the script (its exit section still runs);\n"
        "a second one ends the program at once.\n"
        "Exit code: 0 no check failed, 1 checks failed, 2 usage error, unreadable or empty "
        "file, or a --log or --junit file that could not be written, 3 the link could not be "
        "opened or did not stand (nothing was sent), 4 the link stood and was then lost (the "
        "exit section ran on a link opened afresh, or the log names what of it was not sent).\n");
}

int usageError(const QString &message)
{
    QTextStream err(stderr);
    err << "ovra-script: " << message << '\n' << usage();
    return exitUsage;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    LinkSettings link;
    link.kind = LinkSettings::None;
    bool linkGiven = false;
    bool withoutEcho = false;
    bool vendorVisa = false;
    bool lineEndGiven = false;
    LineEnd lineEnd = LineEnd::CrLf;
    bool json = false;
    QString logFile;
    QString junitFile;
    QString file;
    bool fileGiven = false;
    bool discover = false;
    bool discoverTimeGiven = false;
    int discoverMsecs = 3000;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        LinkSettings::Kind kind = LinkSettings::Serial;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            QTextStream(stdout) << usage();
            return 0;
        } else if (argument == QLatin1String("--no-echo")) {
            withoutEcho = true;
            continue;
        } else if (argument == QLatin1String("--visa-library")) {
            vendorVisa = true;
            continue;
        } else if (argument == QLatin1String("--line-end")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return usageError(QCoreApplication::translate("ovra-script", "%1 needs a value.")
                                      .arg(argument));
            if (!lineEndFromName(arguments.at(++i), &lineEnd))
                return usageError(QCoreApplication::translate(
                                      "ovra-script", "--line-end takes lf or crlf, not '%1'.")
                                      .arg(arguments.at(i)));
            lineEndGiven = true;
            continue;
        } else if (argument == QLatin1String("--json")) {
            json = true;
            continue;
        } else if (argument == QLatin1String("--discover")) {
            discover = true;
            continue;
        } else if (argument == QLatin1String("--discover-time")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return usageError(QCoreApplication::translate("ovra-script", "%1 needs a value.")
                                      .arg(argument));
            bool ok = false;
            discoverMsecs = arguments.at(++i).toInt(&ok);
            if (!ok || discoverMsecs < 1 || discoverMsecs > 600000)
                return usageError(QCoreApplication::translate(
                                      "ovra-script", "--discover-time takes 1 to 600000 milliseconds, not '%1'.")
                                      .arg(arguments.at(i)));
            discoverTimeGiven = true;
            continue;
        } else if (argument == QLatin1String("--log") || argument == QLatin1String("--junit")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return usageError(QCoreApplication::translate("ovra-script", "%1 needs a value.")
                                      .arg(argument));
            (argument == QLatin1String("--log") ? logFile : junitFile) = arguments.at(++i);
            continue;
        } else if (argument == QLatin1String("--serial")) {
            kind = LinkSettings::Serial;
        } else if (argument == QLatin1String("--tcp")) {
            kind = LinkSettings::Tcp;
        } else if (argument == QLatin1String("--gpib") || argument == QLatin1String("--resource")) {
            kind = LinkSettings::Gpib;
        } else if (argument == QLatin1String("--vxi11")) {
            kind = LinkSettings::Vxi11;
        } else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            return usageError(QCoreApplication::translate("ovra-script", "unknown option '%1'.")
                                  .arg(argument));
        } else if (fileGiven) {
            return usageError(QCoreApplication::translate("ovra-script", "give only one FILE."));
        } else {
            file = argument;
            fileGiven = true;
            continue;
        }
        if (linkGiven)
            return usageError(QCoreApplication::translate(
                "ovra-script", "give only one of --serial, --tcp, --gpib, --resource and --vxi11."));
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
            return usageError(QCoreApplication::translate("ovra-script", "%1 needs a value.")
                                  .arg(argument));
        linkGiven = true;
        link.kind = kind;
        const QString address = arguments.at(++i);
        link.serialPort = kind == LinkSettings::Serial ? address : QString();
        link.gpibAddress = kind == LinkSettings::Gpib ? address : QString();
        link.host = kind == LinkSettings::Tcp || kind == LinkSettings::Vxi11 ? address : QString();
        if (argument == QLatin1String("--resource")) {
            const ResourceName resource = parseResourceName(address);
            if (resource.kind == ResourceName::None)
                return usageError(QCoreApplication::translate(
                                      "ovra-script", "'%1' is no VISA resource name (it has no '::').")
                                      .arg(address));
            if (resource.kind == ResourceName::Invalid)
                return usageError(resource.error);
        }
    }
    if (discover) {
        if (linkGiven || fileGiven || withoutEcho || lineEndGiven || !logFile.isEmpty() || !junitFile.isEmpty())
            return usageError(QCoreApplication::translate(
                "ovra-script", "--discover takes only --discover-time and --json."));
        DiscoveryPrinter printer(json);
        printer.start(discoverMsecs);
        return app.exec();
    }
    if (discoverTimeGiven)
        return usageError(QCoreApplication::translate("ovra-script", "--discover-time needs --discover."));
    if (!fileGiven)
        return usageError(QCoreApplication::translate("ovra-script", "no script FILE given."));
    // The serial link and the buses have line ends of their own.
    if (lineEndGiven && link.kind != LinkSettings::Tcp)
        return usageError(QCoreApplication::translate("ovra-script", "--line-end needs --tcp; a SOCKET resource has line end LF."));
    if (vendorVisa && link.kind != LinkSettings::Gpib)
        return usageError(QCoreApplication::translate("ovra-script", "--visa-library needs --gpib or --resource."));

    QStringList lines;
    QString errorText;
    if (!readScriptFile(file, &lines, &errorText)) {
        QTextStream(stderr) << "ovra-script: " << errorText << '\n';
        return exitUsage;
    }

    link.withoutEcho = withoutEcho;
    link.preferVendorVisa = vendorVisa;
    link.lineEnd = lineEnd;
    ScriptRunner runner;
    if (!runner.watchStopSignals())
        return exitUsage;
    runner.setJsonOutput(json);
    if (!logFile.isEmpty() && !runner.setLogFile(logFile))
        return exitUsage;
    if (!junitFile.isEmpty() && !runner.setJUnitReport(junitFile, file))
        return exitUsage;
    runner.start(link, lines);
    return app.exec();
}
