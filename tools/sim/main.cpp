// SPDX-License-Identifier: GPL-3.0-or-later
// ovra-sim: a stand-in for the high-voltage supply, on a pseudo-terminal and/or on TCP.

#include "siminstrument.h"
#include "simserver.h"
#include "simvxi11.h"
#include "ovraversion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends stay -1 until main() creates the socket pair, which happens before the handlers are
// installed, so onSignal() never writes to -1. The handler writes to end 0 and the event loop
// watches end 1.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls are not allowed, so it only passes one byte on with
// write(), which is async-signal-safe. The notifier in main() turns that byte into quit() inside
// the event loop.
void onSignal(int)
{
    const char byte = 1;
    // Nothing more can be done in a signal handler if the pipe is full; one byte is enough.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// Returns the exit status, so that main() can leave with "return fail(...)". Messages go to
// standard error, which keeps standard output for the lines that announce the addresses.
int fail(const QString &message)
{
    std::fprintf(stderr, "ovra-sim: %s\n", qPrintable(message));
    return 1;
}

// Both bounds are inclusive. The target is written even when the check fails, with 0 for text that
// is no number or with the value that is out of range, so a caller must not use it after false.
// Each caller in main() ends the program then.
bool readNumber(const QString &text, int low, int high, int *number)
{
    bool ok = false;
    *number = text.toInt(&ok);
    return ok && *number >= low && *number <= high;
}

} // namespace

int main(int argc, char *argv[])
{
    // The plain event dispatcher: each turn of the loop costs about half of the GLib one's, and
    // the pseudo-terminal takes a turn for every character.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // The event dispatcher is chosen when the application object is constructed, so the
    // environment variable above has no effect if it is set after this line.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovra-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OVRA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated ovra high-voltage supply. Serves the command language on a pseudo-terminal\n"
        "(with per-character echo) and/or on TCP 127.0.0.1 (no echo). Without --tcp and --pty it\n"
        "listens on TCP port 10001. With --vxi11 it plays a VXI-11 instrument (device inst0) on\n"
        "127.0.0.1, with --portmapper also its portmapper (TCP and UDP). --listen chooses another\n"
        "address. Prints \"tcp <address>:<port>\", \"pty <device>\", \"vxi11 <address>:<port>\" and\n"
        "\"portmapper <address>:<port>\" when ready."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption tcpOption(QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1:<port> (0: any free port)."), QStringLiteral("port"));
    const QCommandLineOption ptyOption(QStringLiteral("pty"), QStringLiteral("Serve on a new pseudo-terminal."));
    const QCommandLineOption linkOption(QStringLiteral("link"), QStringLiteral("Make <path> a symbolic link to the pseudo-terminal."), QStringLiteral("path"));
    const QCommandLineOption noEchoOption(QStringLiteral("no-echo"), QStringLiteral("Do not echo on the serial side."));
    const QCommandLineOption wrongEchoOption(QStringLiteral("wrong-echo"), QStringLiteral("Echo letters with their case swapped."));
    const QCommandLineOption errorOption(QStringLiteral("error"), QStringLiteral("Queue an error code for :SYS:ERR? (repeatable)."), QStringLiteral("code"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Trace the traffic on stderr."));
    const QCommandLineOption echoStopOption(QStringLiteral("echo-stop-after"), QStringLiteral("Echo only the first <n> bytes of each command, then nothing and no answer."), QStringLiteral("n"));
    const QCommandLineOption splitOption(QStringLiteral("split"), QStringLiteral("Write each answer in several pieces with short pauses."));
    const QCommandLineOption splitAnswerOption(QStringLiteral("split-answer"), QStringLiteral("Write each answer in two halves, <ms> milliseconds apart."), QStringLiteral("ms"));
    const QCommandLineOption noLineEndOption(QStringLiteral("no-line-end"), QStringLiteral("Send answers without their line end."));
    const QCommandLineOption lfOnlyOption(QStringLiteral("lf-only"), QStringLiteral("End answers with a line feed alone, not carriage return and line feed."));
    const QCommandLineOption answerOption(QStringLiteral("answer"), QStringLiteral("Answer every unknown query with <text>."), QStringLiteral("text"));
    const QCommandLineOption silentOption(QStringLiteral("silent"), QStringLiteral("Never answer (the serial side still echoes)."));
    const QCommandLineOption answerHexOption(QStringLiteral("answer-hex"), QStringLiteral("Answer every unknown query with the bytes given in hexadecimal (zero bytes and bytes above 0x7F included)."), QStringLiteral("hex"));
    const QCommandLineOption hugeOption(QStringLiteral("huge"), QStringLiteral("Answer every unknown query with <bytes> digits before the line end."), QStringLiteral("bytes"));
    const QCommandLineOption endlessOption(QStringLiteral("endless"), QStringLiteral("After the first command line, send digits without a line end for as long as the client stays."));
    const QCommandLineOption resetOption(QStringLiteral("reset-after"), QStringLiteral("TCP: handle <n> lines per connection, then reset the connection when the next one arrives."), QStringLiteral("n"));
    const QCommandLineOption vxi11Option(QStringLiteral("vxi11"), QStringLiteral("Serve the VXI-11 core channel on 127.0.0.1:<port> (0: any free port)."), QStringLiteral("port"));
    const QCommandLineOption portmapperOption(QStringLiteral("portmapper"), QStringLiteral("With --vxi11: answer the portmapper's GETPORT on TCP and UDP 127.0.0.1:<port> (111 is the standard one)."), QStringLiteral("port"));
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("Serve on the IPv4 <address> instead of 127.0.0.1; the UDP portmapper then also answers broadcasts on its interface. Only inside a network namespace of your own: anything else exposes the simulator."), QStringLiteral("address"));
    parser.addOptions({vxi11Option, portmapperOption, listenOption});
    parser.addOptions({tcpOption, ptyOption, linkOption, noEchoOption, wrongEchoOption, errorOption,
                       logOption, echoStopOption, splitOption, answerOption, silentOption,
                       answerHexOption, hugeOption, endlessOption, resetOption, splitAnswerOption,
                       noLineEndOption, lfOnlyOption});
    // Ends the program by itself for --help, --version and unknown options, so the code below sees
    // only options that were declared above.
    parser.process(app);

    // Filled in and checked completely before the servers further down are constructed with it. A
    // value option that was not given leaves its field at the default of SimOptions.
    SimOptions options;
    options.noEcho = parser.isSet(noEchoOption);
    options.wrongEcho = parser.isSet(wrongEchoOption);
    options.silent = parser.isSet(silentOption);
    options.split = parser.isSet(splitOption);
    options.log = parser.isSet(logOption);
    options.endless = parser.isSet(endlessOption);
    options.noLineEnd = parser.isSet(noLineEndOption);
    options.lfOnly = parser.isSet(lfOnlyOption);
    if (parser.isSet(splitAnswerOption)
        && !readNumber(parser.value(splitAnswerOption), 0, 60000, &options.splitAnswerMs))
        return fail(QStringLiteral("--split-answer needs a pause from 0 to 60000 ms, not '%1'").arg(parser.value(splitAnswerOption)));
    // A pause of 0 ms is valid and counts as given, so the default of splitAnswerMs has to be
    // negative; with a default of 0, --split alone would be refused here.
    if (options.split && options.splitAnswerMs >= 0)
        return fail(QStringLiteral("give only one of --split and --split-answer"));
    if (parser.isSet(resetOption)
        && !readNumber(parser.value(resetOption), 0, 1 << 30, &options.resetAfter))
        return fail(QStringLiteral("--reset-after needs a number of lines, not '%1'").arg(parser.value(resetOption)));
    if (parser.isSet(echoStopOption)
        && !readNumber(parser.value(echoStopOption), 0, 1 << 30, &options.echoStopAfter))
        return fail(QStringLiteral("--echo-stop-after needs a number of bytes, not '%1'").arg(parser.value(echoStopOption)));

    // The three servers below all get a pointer to this one object. It is declared before them and
    // therefore destroyed after them, an order that has to be kept.
    SimInstrument instrument;
    // The codes are queued in the order of the command line, and a code given twice is queued
    // twice.
    for (const QString &text : parser.values(errorOption)) {
        int code = 0;
        if (!readNumber(text, 0, 65535, &code))
            return fail(QStringLiteral("--error needs a code from 0 to 65535, not '%1'").arg(text));
        instrument.queueError(code);
    }
    // All three options set the same fallback answer, so without this check the last one handled
    // below would silently replace the others.
    if (int(parser.isSet(answerOption)) + int(parser.isSet(answerHexOption)) + int(parser.isSet(hugeOption)) > 1)
        return fail(QStringLiteral("give only one of --answer, --answer-hex and --huge"));
    if (parser.isSet(answerOption))
        instrument.setFallbackAnswer(parser.value(answerOption).toLatin1());
    if (parser.isSet(answerHexOption)) {
        const QByteArray hex = parser.value(answerHexOption).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex() skips characters that are not hexadecimal digits instead of failing, so the
        // result is converted back and compared. "4G1" becomes the byte 41 and differs from "4g1";
        // "abc" comes back as "0abc" and is refused for its odd length; "FF" passes because the
        // input is lowered first.
        if (bytes.toHex() != hex.toLower())
            return fail(QStringLiteral("--answer-hex needs pairs of hexadecimal digits, not '%1'").arg(parser.value(answerHexOption)));
        instrument.setFallbackAnswer(bytes);
    }
    if (parser.isSet(hugeOption)) {
        int size = 0;
        if (!readNumber(parser.value(hugeOption), 0, 256 << 20, &size))
            return fail(QStringLiteral("--huge needs a number of bytes up to 268435456, not '%1'").arg(parser.value(hugeOption)));
        QByteArray digits(size, '0');
        // The digits count up and start again after 9, so a size of 12 gives 012345678901. A piece
        // lost or sent twice on the way breaks the sequence, unless its length is a multiple of
        // ten.
        for (int i = 0; i < size; ++i)
            digits[i] = char('0' + i % 10);
        instrument.setFallbackAnswer(digits);
    }

    const bool usePty = parser.isSet(ptyOption);
    const bool useVxi11 = parser.isSet(vxi11Option);
    // TCP is the default only when no other link was asked for: --pty alone opens no TCP port,
    // while --pty with --tcp serves both.
    const bool useTcp = parser.isSet(tcpOption) || (!usePty && !useVxi11);
    int vxi11Port = 0;
    int portmapperPort = 0;
    if (useVxi11 && !readNumber(parser.value(vxi11Option), 0, 65535, &vxi11Port))
        return fail(QStringLiteral("--vxi11 needs a port from 0 to 65535, not '%1'").arg(parser.value(vxi11Option)));
    if (parser.isSet(portmapperOption) && !useVxi11)
        return fail(QStringLiteral("--portmapper needs --vxi11"));
    if (parser.isSet(portmapperOption) && !readNumber(parser.value(portmapperOption), 0, 65535, &portmapperPort))
        return fail(QStringLiteral("--portmapper needs a port from 0 to 65535, not '%1'").arg(parser.value(portmapperOption)));
    // Stays 10001 unless --tcp is given. The ports are kept as int so that readNumber() can refuse
    // 70000, which the later cast to quint16 would turn into 4464.
    int tcpPort = 10001;
    if (parser.isSet(tcpOption) && !readNumber(parser.value(tcpOption), 0, 65535, &tcpPort))
        return fail(QStringLiteral("--tcp needs a port from 0 to 65535, not '%1'").arg(parser.value(tcpOption)));
    if (parser.isSet(linkOption) && !usePty)
        return fail(QStringLiteral("--link needs --pty"));
    QHostAddress listenAddress(QHostAddress::LocalHost);
    if (parser.isSet(listenOption)) {
        listenAddress = QHostAddress(parser.value(listenOption));
        // Text that is no address gives a null QHostAddress, whose protocol is not IPv4 either, so
        // this one test refuses host names and typing errors as well as IPv6 addresses.
        if (listenAddress.protocol() != QAbstractSocket::IPv4Protocol)
            return fail(QStringLiteral("--listen needs an IPv4 address, not '%1'").arg(parser.value(listenOption)));
    }
    const QString shownAddress = listenAddress.toString();

    // SIGTERM and SIGINT end the event loop, so the link is removed and the descriptors closed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(QStringLiteral("cannot create the signal pipe"));
    // A signal that comes before app.exec() is not lost: its byte waits in the socket and the
    // notifier fires once the loop runs. The byte is never read, so the notifier may fire again
    // until the loop has ended; a repeated quit() does no harm.
    QSocketNotifier signalNotifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A client that vanishes must not kill the simulator.
    std::signal(SIGPIPE, SIG_IGN);

    QString error;
    SimTcpServer tcp(&instrument, options);
    if (useTcp) {
        if (!tcp.listen(listenAddress, quint16(tcpPort), &error))
            return fail(error);
        // Prints the port the server reports, not the one asked for, because with --tcp 0 the
        // number is known only after listen().
        std::printf("tcp %s:%u\n", qPrintable(shownAddress), unsigned(tcp.port()));
        // Standard output is fully buffered when it goes to a pipe. Without the flush, a program
        // waiting for this line would not see it while the event loop runs.
        std::fflush(stdout);
    }

    SimVxi11Server vxi11(&instrument, options);
    if (useVxi11) {
        // The core channel comes first because with --vxi11 0 its port is not settled until it
        // listens. Both lines are printed after both calls have succeeded, so a portmapper that
        // fails leaves no "vxi11" line behind.
        if (!vxi11.listen(listenAddress, quint16(vxi11Port), &error))
            return fail(error);
        if (parser.isSet(portmapperOption) && !vxi11.listenPortmapper(quint16(portmapperPort), &error))
            return fail(error);
        std::printf("vxi11 %s:%u\n", qPrintable(shownAddress), unsigned(vxi11.corePort()));
        if (parser.isSet(portmapperOption))
            std::printf("portmapper %s:%u\n", qPrintable(shownAddress), unsigned(vxi11.portmapperPort()));
        std::fflush(stdout);
    }

    SimPtyLink pty(&instrument, options);
    // Stays empty when no link is wanted, which is what the clean-up after the event loop tests.
    QString linkPath;
    if (usePty) {
        if (!pty.open(&error))
            return fail(error);
        if (parser.isSet(linkOption)) {
            linkPath = parser.value(linkOption);
            // isSymLink() looks at the path itself and not at its target, so a link left over from
            // an earlier run is recognised even when its pseudo-terminal is gone.
            const QFileInfo existing(linkPath);
            // Only an old link is replaced, never a file that is something else.
            if (existing.isSymLink())
                ::unlink(QFile::encodeName(linkPath).constData());
            // symlink() never overwrites: if another kind of file has the name, it fails and the
            // program ends here, before the clean-up that would unlink that path.
            if (::symlink(QFile::encodeName(pty.devicePath()).constData(), QFile::encodeName(linkPath).constData()) != 0)
                return fail(QStringLiteral("cannot create the link %1").arg(linkPath));
        }
        // Printed after the link has been made, so whoever has read this line can open the link at
        // once.
        std::printf("pty %s\n", qPrintable(pty.devicePath()));
        std::fflush(stdout);
    }

    // Returns when a stop signal has led to quit(), with status 0. The link is then removed while
    // the pseudo-terminal object still exists, since the servers are destroyed only when main()
    // returns.
    const int status = app.exec();
    if (!linkPath.isEmpty())
        ::unlink(QFile::encodeName(linkPath).constData());
    return status;
}
