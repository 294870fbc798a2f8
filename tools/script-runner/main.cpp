// SPDX-License-Identifier: GPL-3.0-or-later
// ovra-script: runs a script file against an instrument without the window, for automation and
// test rigs. Prints the log lines to standard output; the exit code tells whether checks failed.

#include "app/translations.h"
#include "discoveryprinter.h"
#include "ports/lineend.h"
#include "ports/resourcename.h"
#include "script/scriptfile.h"
#include "script/scriptprogram.h"
#include "scriptrunner.h"
#include "ovraversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QPair>
#include <QRegularExpression>
#include <QTextStream>

namespace {
// Checks the command line as a whole, then either searches for instruments or hands a script to
// ScriptRunner; both ways end in the event loop, whose exit code becomes the program's. The order
// of the checks counts: first single values, then combinations of options, then the script's own
// text. Only after these are the signals watched, the output files set up and the link started, so
// a mistake in the call or the script leaves nothing half done. A fault ends main() at once with
// exitUsage.
const int exitUsage = 2;

// Serves --help on standard output and usage errors on standard error. The options in main() carry
// no descriptions, so an option added there has to be described here by hand.
QString usage()
{
    // The literals join into one source string for the translators. A change to a single word
    // makes the whole text miss its translation, and it then appears as written here.
    return QCoreApplication::translate(
        "ovra-script",
        "Usage: ovra-script [--serial DEVICE [--no-echo] | --tcp HOST[:PORT] [--line-end lf|crlf]\n"
        "                   | --gpib ADDRESS | --resource RESOURCE [--visa-library]\n"
        "                   | --vxi11 HOST[:PORT][/DEVICE]]\n"
        "                   [--log FILE] [--junit FILE] [--json] [--max-time SECONDS]\n"
        "                   [--connect-wait SECONDS] FILE\n"
        "       ovra-script --discover [--discover-time MSECS] [--json]\n"
        "Runs the script FILE against the instrument on the given link and prints every log\n"
        "line to standard output. Without a link option the commands reach no instrument.\n"
        "  --serial DEVICE    serial port, e.g. /dev/ttyUSB0 (9600 baud, echo)\n"
        "  --tcp HOST[:PORT]  TCP host, port 10001 unless given\n"
        "  --gpib ADDRESS     GPIB primary address or VISA resource name\n"
        "  --resource RESOURCE  a VISA resource name: TCPIP[board]::host::port::SOCKET (raw\n"
        "                     socket, line end LF), TCPIP[board]::host[::device]::INSTR (VXI-11),\n"
        "                     GPIB[board]::address::INSTR, USB[board]::vendor::product::serial\n"
        "                     [::interface]::INSTR (the kernel's usbtmc driver, when such an\n"
        "                     instrument is attached); others, such as HiSLIP, through the vendor\n"
        "                     VISA library\n"
        "  --vxi11 HOST[:PORT][/DEVICE]  a VXI-11 instrument whose portmapper is on PORT (111\n"
        "                     unless given), device DEVICE (inst0 unless given)\n"
        "  --visa-library     with --gpib or --resource: every resource name goes to the vendor\n"
        "                     VISA library, also raw sockets and GPIB board 0\n"
        "  --no-echo          the serial instrument's echo is switched off\n"
        "  --line-end lf|crlf the line end of commands and answers on TCP: crlf (the default)\n"
        "                     for XPORT modules, lf for raw SCPI sockets (port 5025)\n"
        "  --log FILE         also write every entry to FILE (appended): time, kind, text\n"
        "  --junit FILE       write the checks as a JUnit XML report to FILE\n"
        "  --json             print one JSON object per entry instead of the plain lines; a\n"
        "                     measurement's object also holds name, value, unit, low, high,\n"
        "                     comparator, outcome (pass or fail) and line, and its text is\n"
        "                     the answer as the instrument sent it\n"
        "  --max-time SECONDS stop the script after SECONDS (e.g. 0.5 or 3600) as the first\n"
        "                     Ctrl+C does: its exit section still runs\n"
        "  --connect-wait SECONDS  how long the link may take to stand (default 30); after\n"
        "                     a loss, how long the exit section's link is tried again\n"
        "  --discover         search the local network for instruments instead of running a\n"
        "                     script (XPORT modules, VXI-11 instruments, mDNS services; USB\n"
        "                     instruments of the usbtmc driver on this machine) and print\n"
        "                     one line per instrument: resource, TAB, identity (the answer to\n"
        "                     *IDN? where the link can ask it), TAB, how it was found (xport,\n"
        "                     vxi11, mdns or usbtmc); with --json one object per line with \"resource\",\n"
        "                     \"identity\" and \"via\". Exit code 0 when something was found, 1\n"
        "                     when nothing\n"
        "  --discover-time MSECS  how long the search sends and listens (default 3000)\n"
        "  --help             show this text\n"
        "  --version          show the program's version\n"
        "Every option with a value may also be written with \"=\", e.g. --tcp=HOST.\n"
        "The first Ctrl+C or SIGTERM stops the script (its exit section still runs);\n"
        "a second Ctrl+C, a second or more after the first, ends the program at once.\n"
        "Further SIGTERMs are ignored, so that the exit section is never cut.\n"
        "A script without a STOP line and without a counted loop runs until it is stopped;\n"
        "ovra-script warns of it at the start.\n"
        "Exit code: 0 no check failed, 1 checks failed, 2 usage error, unreadable or empty "
        "file, a script that cannot be read (its errors are printed; nothing was sent), or a "
        "--log or --junit file that could not be written, 3 the link could not be "
        "opened or did not stand (nothing was sent), 4 the link stood and was then lost (the "
        "exit section ran on a link opened afresh, or the log names what of it was not sent), "
        "5 the run was stopped by --max-time (checks may have failed too). The first that "
        "applies in the order 2, 3, 4, 5, 1 is given.\n");
}

// Returns the exit code instead of exiting, so that main() can report and leave in one statement
// and its local objects are still destroyed.
int usageError(const QString &message)
{
    QTextStream err(stderr);
    err << "ovra-script: " << message << '\n' << usage();
    return exitUsage;
}
}

int main(int argc, char *argv[])
{
    // Has to exist before the translations are installed and the arguments are read, as both work
    // through the application object. Being a QCoreApplication, it needs no display.
    QCoreApplication app(argc, argv);
    // Usage and messages in the user's language; the JUnit report keeps its own untranslated texts.
    installTranslations();
    // The first element is the program's name: parse() expects it there, and the loop over the
    // arguments starts at 1 to pass it by.
    QStringList arguments = QCoreApplication::arguments();

    // The parser reads the options (also as --option=value); the checks and their messages,
    // the usage text and the exit codes are the program's own.
    QCommandLineParser parser;
    // Makes -json mean the same as --json. In the parser's default mode it would be read as the
    // four short options -j, -s, -o and -n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option declared without a value name is a plain switch. Help is declared like the others,
    // so that main() prints its own text for it.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption noEchoOption(QStringLiteral("no-echo"));
    const QCommandLineOption visaLibraryOption(QStringLiteral("visa-library"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption discoverOption(QStringLiteral("discover"));
    // The third argument, the value's name, is what makes the parser expect a value. The empty
    // second one is the description, which only the parser's own help text would show.
    const QCommandLineOption lineEndOption(QStringLiteral("line-end"), QString(), QStringLiteral("lf|crlf"));
    const QCommandLineOption discoverTimeOption(QStringLiteral("discover-time"), QString(), QStringLiteral("msecs"));
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    const QCommandLineOption junitOption(QStringLiteral("junit"), QString(), QStringLiteral("file"));
    const QCommandLineOption serialOption(QStringLiteral("serial"), QString(), QStringLiteral("device"));
    const QCommandLineOption tcpOption(QStringLiteral("tcp"), QString(), QStringLiteral("host"));
    const QCommandLineOption gpibOption(QStringLiteral("gpib"), QString(), QStringLiteral("address"));
    const QCommandLineOption resourceOption(QStringLiteral("resource"), QString(), QStringLiteral("resource"));
    const QCommandLineOption vxi11Option(QStringLiteral("vxi11"), QString(), QStringLiteral("address"));
    const QCommandLineOption maxTimeOption(QStringLiteral("max-time"), QString(), QStringLiteral("seconds"));
    const QCommandLineOption connectWaitOption(QStringLiteral("connect-wait"), QString(), QStringLiteral("seconds"));
    // Used twice: to register the options and to find those without a value. An option missing
    // from both this list and the switches is unknown to the parser.
    const QList<QCommandLineOption> valueOptions{lineEndOption, discoverTimeOption, logOption, junitOption,
                                                 serialOption, tcpOption, gpibOption, resourceOption,
                                                 vxi11Option, maxTimeOption, connectWaitOption};
    parser.addOptions({helpOption, versionOption, noEchoOption, visaLibraryOption, jsonOption,
                       discoverOption});
    parser.addOptions(valueOptions);

    // An option whose value is missing or empty is named as such, not as an unknown option.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Everything after "--" is a positional argument, so a file named "--log=" is not taken
        // for an option there.
        if (argument == QLatin1String("--"))
            break;
        for (const QCommandLineOption &option : valueOptions) {
            const QString name = QStringLiteral("--") + option.names().constFirst();
            // Catches "--log" as the last argument or before an empty one, and the next line also
            // "--log=". "--log=run.txt" equals neither and passes.
            const bool alone = argument == name && (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty());
            if (alone || argument == name + QLatin1Char('='))
                return usageError(QCoreApplication::translate("ovra-script", "%1 needs a value.").arg(name));
        }
    }
    // parse() only returns false on an error. process() would print a message and exit with 1,
    // which here means that checks failed.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Errors other than an unknown option, such as a value given to a switch (--json=1), have
        // only the parser's own text.
        if (unknown.isEmpty())
            return usageError(parser.errorText());
        // Only the first unknown option is named. The parser gives names without dashes, so they
        // are put back by length: "x" becomes "-x" and "foo" becomes "--foo".
        const QString name = unknown.constFirst();
        return usageError(QCoreApplication::translate("ovra-script", "unknown option '%1'.")
                              .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name));
    }
    // Help and version come before the checks of values and combinations, so they work beside
    // options that would be refused below. Only the errors of the parsing above take precedence.
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << usage();
        return 0;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << "ovra-script " << OVRA_VERSION << '\n';
        return 0;
    }

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QCoreApplication::translate("ovra-script", "give only one FILE."));
    // Tells a missing FILE from an empty one: value(0) is an empty string in both cases, but an
    // empty argument still counts as given.
    const bool fileGiven = !files.isEmpty();
    const QString file = files.value(0);

    LineEnd lineEnd = LineEnd::CrLf;
    // Remembers that the option was used, even with the default crlf, because whether it fits the
    // link can be judged only once the link is known.
    const bool lineEndGiven = parser.isSet(lineEndOption);
    if (lineEndGiven && !lineEndFromName(parser.value(lineEndOption), &lineEnd))
        return usageError(QCoreApplication::translate("ovra-script", "--line-end takes lf or crlf, not '%1'.")
                              .arg(parser.value(lineEndOption)));
    int discoverMsecs = 3000;
    const bool discoverTimeGiven = parser.isSet(discoverTimeOption);
    if (discoverTimeGiven) {
        bool ok = false;
        discoverMsecs = parser.value(discoverTimeOption).toInt(&ok);
        // toInt() clears ok for text that is no whole number, such as "1.5", and for numbers too
        // large for an int.
        if (!ok || discoverMsecs < 1 || discoverMsecs > 600000)
            return usageError(QCoreApplication::translate(
                                  "ovra-script", "--discover-time takes 1 to 600000 milliseconds, not '%1'.")
                                  .arg(parser.value(discoverTimeOption)));
    }
    double maxSeconds = 0;
    const bool maxTimeGiven = parser.isSet(maxTimeOption);
    if (maxTimeGiven) {
        // Plain decimals only: "1e3", "inf" or "0x10" in a test plan are more likely slips.
        const QString text = parser.value(maxTimeOption);
        // Accepts "5", "5.", "0.5" and ".5", and refuses a sign, a lone "." and surrounding
        // spaces.
        const bool decimal = QRegularExpression(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$")).match(text).hasMatch();
        // Refused text becomes 0, so the one test below catches it together with a plain "0" or
        // "0.0".
        maxSeconds = decimal ? text.toDouble() : 0;
        if (!(maxSeconds > 0))
            return usageError(QCoreApplication::translate(
                                  "ovra-script", "--max-time takes a positive number of seconds, such as 0.5 or 3600, not '%1'.")
                                  .arg(text));
    }
    double connectSeconds = 30;
    const bool connectWaitGiven = parser.isSet(connectWaitOption);
    if (connectWaitGiven) {
        const QString text = parser.value(connectWaitOption);
        const bool decimal = QRegularExpression(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$")).match(text).hasMatch();
        connectSeconds = decimal ? text.toDouble() : 0;
        // The upper bound also keeps the later conversion to milliseconds within an int: 3600
        // seconds are 3600000.
        if (!(connectSeconds > 0 && connectSeconds <= 3600))
            return usageError(QCoreApplication::translate(
                                  "ovra-script", "--connect-wait takes a number of seconds above 0 and up to 3600, not '%1'.")
                                  .arg(text));
    }
    // value() gives an empty string for an option that is not set, so an empty name means no log
    // file further down, and likewise no report.
    const QString logFile = parser.value(logOption);
    const QString junitFile = parser.value(junitOption);
    const bool withoutEcho = parser.isSet(noEchoOption);
    const bool vendorVisa = parser.isSet(visaLibraryOption);
    const bool json = parser.isSet(jsonOption);
    const bool discover = parser.isSet(discoverOption);

    // --gpib and --resource lead to the same kind and the same address field. They differ only in
    // the check below that a resource is a full resource name.
    const QList<QPair<QCommandLineOption, LinkSettings::Kind>> linkOptions{
        {serialOption, LinkSettings::Serial}, {tcpOption, LinkSettings::Tcp}, {gpibOption, LinkSettings::Gpib},
        {resourceOption, LinkSettings::Gpib}, {vxi11Option, LinkSettings::Vxi11}};
    LinkSettings link;
    link.kind = LinkSettings::None;
    int linksGiven = 0;
    for (const auto &linkOption : linkOptions) {
        const QStringList addresses = parser.values(linkOption.first);
        // values() holds every occurrence of an option, so --tcp given twice counts as two links
        // and is refused like --tcp beside --serial.
        linksGiven += addresses.size();
        if (addresses.isEmpty())
            continue;
        const LinkSettings::Kind kind = linkOption.second;
        // If there are several, the last one is taken, but then linksGiven is above 1 and the
        // program ends before the link is used.
        const QString address = addresses.constLast();
        link.kind = kind;
        // All three address fields are written in each round, so only the one that belongs to the
        // final kind is filled and none is left over from an earlier option.
        link.serialPort = kind == LinkSettings::Serial ? address : QString();
        link.gpibAddress = kind == LinkSettings::Gpib ? address : QString();
        // Port and device stay part of the text: "HOST:PORT" is passed on as typed and not taken
        // apart here.
        link.host = kind == LinkSettings::Tcp || kind == LinkSettings::Vxi11 ? address : QString();
    }
    if (linksGiven > 1)
        return usageError(QCoreApplication::translate(
            "ovra-script", "give only one of --serial, --tcp, --gpib, --resource and --vxi11."));
    const bool linkGiven = linksGiven == 1;
    if (parser.isSet(resourceOption)) {
        const QString address = parser.value(resourceOption);
        // Parsed only to refuse a bad name early and with a clear message; the link keeps the text
        // as given. A bare number has no "::" and belongs to --gpib.
        const ResourceName resource = parseResourceName(address);
        if (resource.kind == ResourceName::None)
            return usageError(QCoreApplication::translate(
                                  "ovra-script", "'%1' is no VISA resource name (it has no '::').")
                                  .arg(address));
        if (resource.kind == ResourceName::Invalid)
            return usageError(resource.error);
    }

    // Branches off before a FILE is demanded, since a search runs no script.
    if (discover) {
        if (linkGiven || fileGiven || withoutEcho || lineEndGiven || !logFile.isEmpty() || !junitFile.isEmpty()
            || maxTimeGiven || connectWaitGiven)
            return usageError(QCoreApplication::translate(
                "ovra-script", "--discover takes only --discover-time and --json."));
        // Lives in this block until exec() returns, which happens when the search is over and the
        // printer calls exit() with 0 or 1.
        DiscoveryPrinter printer(json);
        printer.start(discoverMsecs);
        return app.exec();
    }
    // Only reached without --discover, where a search time would have no effect.
    if (discoverTimeGiven)
        return usageError(QCoreApplication::translate("ovra-script", "--discover-time needs --discover."));
    if (!fileGiven)
        return usageError(QCoreApplication::translate("ovra-script", "no script FILE given."));
    // The serial link and the buses have line ends of their own.
    if (lineEndGiven && link.kind != LinkSettings::Tcp)
        return usageError(QCoreApplication::translate("ovra-script", "--line-end needs --tcp; a SOCKET resource has line end LF."));
    // Lets --resource through as well, because it sets the same kind as --gpib.
    if (vendorVisa && link.kind != LinkSettings::Gpib)
        return usageError(QCoreApplication::translate("ovra-script", "--visa-library needs --gpib or --resource."));

    QStringList lines;
    QString errorText;
    // The command line itself was right, so only the reason is printed, without the usage text.
    if (!readScriptFile(file, &lines, &errorText)) {
        QTextStream(stderr) << "ovra-script: " << errorText << '\n';
        return exitUsage;
    }

    // A script that cannot be read is refused before anything is opened: no link, no output file.
    const ScriptProgram program(lines);
    // Prints all the errors and not just the first, so that a script can be put right in one go.
    if (!program.errors().isEmpty()) {
        QTextStream err(stderr);
        for (const QString &fault : program.errors())
            err << "ovra-script: " << fault << '\n';
        err << "ovra-script: "
            << QCoreApplication::translate("ovra-script", "the script '%1' cannot be read; nothing was sent.").arg(file)
            << '\n';
        return exitUsage;
    }

    link.withoutEcho = withoutEcho;
    link.preferVendorVisa = vendorVisa;
    // After the check above this differs from CrLf only when --tcp was given.
    link.lineEnd = lineEnd;
    ScriptRunner runner;
    // Comes before the log, the report and the link, so that stop signals are already watched when
    // the first of these is opened.
    if (!runner.watchStopSignals())
        return exitUsage;
    runner.setJsonOutput(json);
    // Without the option maxSeconds is 0, which is no limit to set, hence the condition. The text
    // goes along as typed, since the number no longer tells ".5" from "0.5".
    if (maxTimeGiven)
        runner.setMaxTime(maxSeconds, parser.value(maxTimeOption));
    // Seconds become whole milliseconds: the default 30 gives 30000, and 0.5 gives 500.
    runner.setConnectWait(int(connectSeconds * 1000));
    if (!logFile.isEmpty() && !runner.setLogFile(logFile))
        return exitUsage;
    // The script's path goes along because a JUnit report takes its suite and class names from it.
    if (!junitFile.isEmpty() && !runner.setJUnitReport(junitFile, file))
        return exitUsage;
    // Only a warning, and the run goes ahead. It goes to standard error, so that the log lines or
    // JSON objects on standard output stay free of it, and it also appears when --max-time is set.
    if (!program.endsByItself())
        QTextStream(stderr) << "ovra-script: "
                            << QCoreApplication::translate(
                                   "ovra-script", "warning: the script has no STOP line and no counted loop; it runs "
                                                  "until it is stopped (Ctrl+C or --max-time).")
                            << '\n';
    // The runner gets the script's lines, not the program parsed above, which served only for the
    // checks here. It is a local of main() and so outlives the event loop that drives it.
    runner.start(link, lines);
    return app.exec();
}
