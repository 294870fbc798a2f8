// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark, not a test: the time per command of the script engine and of ovra-script over TCP
// and over a pseudo-terminal with the per-character echo, side by side with a plain blocking C
// client (the floor), all on a minimal peer of this program's own; the simulator as a peer of its
// own row; ovra-script over VXI-11 beside a plain VXI-11 client, both on the simulator; how late the window's timer runs while the GPIB/VISA drop-down scans 30 silent
// listeners on the library doubles; and, under an Xvfb of its own, how long ovra-terminal takes to
// show its window next to a bare Qt main window; and over TCP, the same script with a numeric
// limit on every answer beside one with the pattern ".*". Prints figures and asserts nothing.
//
// Usage: bench_links [--rounds R] [--tcp-commands N] [--pty-commands N] [--vxi11-commands N]
//                    [--no-picker] [--pin apart|together|none]
//                    [--only tcp|pty|vxi11|limits|picker|startup]
//        bench_links --peer-only   (only the minimal peer, until standard input ends; for profiling)

#include "minimalpeer.h"
#include "placement.h"
#include "plainclients.h"
#include "simulator.h"
#ifdef OVRA_BENCH_STARTUP
#include "startup.h"
#endif

#include "script/scriptthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

int runPickerLateness(int argc, char *argv[]); // benchpicker.cpp

namespace {
const QByteArray pattern("ovra Quellmark GmbH,HV-[A-Z]+,[0-9]+,[0-9.]+");
const QString scriptLine = QStringLiteral("*IDN?\t") + QString::fromLatin1(pattern);
// The limits table: a numeric limit on the identification's third value ("0"), and the check
// that costs least of all, both on every answer.
const QString limitLine = QStringLiteral("*IDN?\t{#3 0 .. 1000 V}");
const QString anyLine = QStringLiteral("*IDN?\t.*");
// The rows that time a difference of two runs time this many times the commands, so the start-up's
// spread stays small against it.
const int longRunFactor = 5;

struct Options
{
    int rounds = 7;
    int tcpCommands = 2000;
    int ptyCommands = 1000;
    int vxi11Commands = 1000;
    bool tcp = true;
    bool pty = true;
    bool vxi11 = true;
    bool limits = true;
    bool picker = true;
    bool startup = true;
    Placement::Mode placement = Placement::Apart;
};

// One measurement of a row: time per command and the CPU the client side spent per command.
struct Sample
{
    double wallUs = 0;
    double userUs = 0;
    double systemUs = 0;
    int commands = 0;
    int failed = 0;
};

struct CpuTimes
{
    qint64 userUs = 0;
    qint64 systemUs = 0;
};

CpuTimes cpuTimes(int who)
{
    rusage usage = {};
    ::getrusage(who, &usage);
    return {qint64(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec,
            qint64(usage.ru_stime.tv_sec) * 1000000 + usage.ru_stime.tv_usec};
}

Sample sampleOf(qint64 wallNs, const CpuTimes &before, const CpuTimes &after, int commands, int failed)
{
    Sample sample;
    const double count = qMax(1, commands);
    sample.wallUs = wallNs / 1000.0 / count;
    sample.userUs = (after.userUs - before.userUs) / count;
    sample.systemUs = (after.systemUs - before.systemUs) / count;
    sample.commands = commands;
    sample.failed = failed;
    return sample;
}

Sample plainTcp(quint16 port, int commands)
{
    const CpuTimes before = cpuTimes(RUSAGE_SELF);
    const PlainRun run = runPlainTcp(port, commands, pattern);
    return sampleOf(run.wallNs, before, cpuTimes(RUSAGE_SELF), run.answers, run.failed);
}

Sample plainVxi11(quint16 portmapperPort, int commands)
{
    const CpuTimes before = cpuTimes(RUSAGE_SELF);
    const PlainRun run = runPlainVxi11(portmapperPort, commands, pattern);
    return sampleOf(run.wallNs, before, cpuTimes(RUSAGE_SELF), run.answers, run.failed);
}

Sample plainPty(const QString &device, int commands)
{
    const CpuTimes before = cpuTimes(RUSAGE_SELF);
    const PlainRun run = runPlainPty(device, commands, pattern);
    return sampleOf(run.wallNs, before, cpuTimes(RUSAGE_SELF), run.answers, run.failed);
}

// The script engine in this process: a script of checked queries (line) ending in "STOP", its reports
// received in this thread as the window receives them. The per-command figure is the difference
// between a run of longRunFactor times the commands and a short run, each from the start to the
// end of the run, so the connection set-up is left out (the reports cross in batches: a single
// report's arrival does not tell when its command ran).
Sample engine(bool tcp, const QString &address, int commands, const QString &line = scriptLine)
{
    const int shortRun = qMax(1, commands / 10);
    commands *= longRunFactor;
    qint64 wallNs[2] = {0, 0};
    CpuTimes used[2];
    int failed = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? shortRun : shortRun + commands;
        ScriptThread thread;
        if (tcp)
            thread.setPeerName(address);
        else
            thread.setSerialPort(address);
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << line;
        lines << QStringLiteral("STOP");
        thread.setCommands(lines);

        int answers = 0;
        // Both kinds of entry have a receiver, as in the window.
        int commandsSent = 0;
        QObject::connect(&thread, &ScriptThread::commandSent, [&commandsSent] { ++commandsSent; });
        QObject::connect(&thread, &ScriptThread::dataReceived, [&](const QString &, LogKind kind) {
            if (kind == LogKind::Measurement) // a passed limit's entry, after its answer
                return;
            if (kind != LogKind::Answer)
                ++failed;
            ++answers;
        });
        QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
        // A link that does not answer ends the run instead of hanging the benchmark.
        QTimer guard;
        int answersAtLastLook = -1;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (answers == answersAtLastLook)
                thread.stopAndCutPause();
            answersAtLastLook = answers;
        });
        guard.start(5000);
        const CpuTimes before = cpuTimes(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        thread.start();
        QCoreApplication::exec();
        wallNs[pass] = clock.nsecsElapsed();
        const CpuTimes after = cpuTimes(RUSAGE_SELF);
        used[pass] = {after.userUs - before.userUs, after.systemUs - before.systemUs};
        thread.wait();
        if (answers != count)
            return sampleOf(0, {}, {}, 0, commands);
    }
    return sampleOf(wallNs[1] - wallNs[0], used[0], used[1], commands, failed);
}

// The ovra-script of this build, or the one OVRA_BENCH_SCRIPT names (to compare two builds).
QString runnerProgram()
{
    const QString named = qEnvironmentVariable("OVRA_BENCH_SCRIPT");
    return named.isEmpty() ? QStringLiteral(OVRA_BINARY_DIR "/ovra-script") : named;
}

// ovra-script as a whole process on the link option ("--tcp", "--serial", "--vxi11") and
// address, its output going to a file, with a script of line (checked queries); json: with
// --json. The per-command figure is the difference between a run of longRunFactor times the
// commands and a short run, so the start-up is left out; the long run keeps the start-up's own
// spread small against it.
Sample runner(const QString &option, const QString &address, int commands, const QString &folder,
              const QString &line = scriptLine, bool json = false)
{
    const int shortRun = qMax(1, commands / 10);
    commands *= longRunFactor;
    qint64 wallNs[2] = {0, 0};
    CpuTimes used[2];
    int failed = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? shortRun : shortRun + commands;
        const QString script = folder + QStringLiteral("/bench%1-%2.txt").arg(count).arg(qHash(line));
        if (!QFile::exists(script)) {
            QFile file(script);
            if (!file.open(QIODevice::WriteOnly))
                return sampleOf(0, {}, {}, 0, commands);
            file.write("LOOP:\n");
            for (int i = 0; i < count; ++i)
                file.write(line.toLatin1() + '\n');
            file.write("STOP\n");
        }
        const QString output = folder + QStringLiteral("/out.txt");
        QProcess process;
        process.setStandardOutputFile(output);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const CpuTimes before = cpuTimes(RUSAGE_CHILDREN);
        QElapsedTimer clock;
        clock.start();
        QStringList arguments{option, address, script};
        if (json)
            arguments.prepend(QStringLiteral("--json"));
        process.start(runnerProgram(), arguments);
        if (!process.waitForFinished(300000)) {
            process.kill();
            process.waitForFinished();
            return sampleOf(0, {}, {}, 0, commands);
        }
        wallNs[pass] = clock.nsecsElapsed();
        const CpuTimes after = cpuTimes(RUSAGE_CHILDREN);
        used[pass] = {after.userUs - before.userUs, after.systemUs - before.systemUs};

        QFile file(output);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = file.readAll().split('\n');
        const QByteArray answer = json ? QByteArray(R"({"kind":"answer","text":"ovra Quellmark GmbH,HV-)")
                                       : QByteArray("ovra Quellmark GmbH,HV-");
        const int answers = int(std::count_if(lines.begin(), lines.end(), [&answer](const QByteArray &line) {
            return line.startsWith(answer);
        }));
        if (process.exitCode() != 0 || answers != count)
            failed += qMax(1, count - answers);
    }
    return sampleOf(wallNs[1] - wallNs[0], used[0], used[1], commands, failed);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Row
{
    QString name;
    std::function<Sample()> measure;
    std::vector<Sample> samples;
    size_t against = 0; // the row its ratios are taken to: the floor unless told
};

// Runs the rows round by round, so a drift of the machine's speed touches every row alike. Prints
// per row the median and the best time per command of the rounds, the ratio to its base row (the
// first, the floor, unless the row names another) as the median of the round-by-round ratios and
// as best over best, and the CPU medians. On a busy machine the best figures show what the code
// costs, the medians what it got.
void runTable(const QString &title, std::vector<Row> rows, int rounds, const char *base = "floor")
{
    for (int round = 0; round < rounds; ++round)
        for (Row &row : rows)
            row.samples.push_back(row.measure());

    std::printf("\n%s\n", qPrintable(title));
    const QByteArray ratio = QByteArray("x ") + base;
    std::printf("  %-48s %8s %8s %8s %8s %8s %8s %6s\n", "", "median", "best", ratio.constData(),
                ratio.constData(), "user", "sys", "failed");
    std::printf("  %-48s %8s %8s %8s %8s %8s %8s %6s\n", "", "us/cmd", "us/cmd", "median",
                "best", "us/cmd", "us/cmd", "");
    for (const Row &row : rows) {
        const std::vector<Sample> &floor = rows.at(row.against).samples;
        std::vector<double> wall, user, system, ratio;
        int failed = 0;
        for (size_t i = 0; i < row.samples.size(); ++i) {
            const Sample &sample = row.samples[i];
            if (sample.wallUs > 0)
                wall.push_back(sample.wallUs);
            user.push_back(sample.userUs);
            system.push_back(sample.systemUs);
            if (floor[i].wallUs > 0 && sample.wallUs > 0)
                ratio.push_back(sample.wallUs / floor[i].wallUs);
            failed += sample.failed;
        }
        const double best = wall.empty() ? 0 : *std::min_element(wall.begin(), wall.end());
        double floorBest = 0;
        for (const Sample &sample : floor) {
            if (sample.wallUs > 0 && (floorBest == 0 || sample.wallUs < floorBest))
                floorBest = sample.wallUs;
        }
        std::printf("  %-48s %8.1f %8.1f %8.2f %8.2f %8.1f %8.1f %6d\n", qPrintable(row.name),
                    median(wall), best, median(ratio), floorBest > 0 ? best / floorBest : 0.0,
                    median(user), median(system), failed);
    }
    std::fflush(stdout);
}

void runTcpTable(const MinimalPeer &peer, const Simulator &simulator, const QString &folder, int commands, int rounds)
{
    const QString peerAddress = peer.tcpAddress();
    const QString simulatorAddress = simulator.tcpAddress();
    runTable(QStringLiteral("TCP on 127.0.0.1, %1 commands \"*IDN?\" a round, 40-byte answer").arg(commands),
             {{QStringLiteral("C client, minimal peer (floor)"), [&] { return plainTcp(peer.tcpPort(), commands); }, {}},
              {QStringLiteral("C client, ovra-sim"), [&] { return plainTcp(simulator.tcpPort(), commands); }, {}},
              {QStringLiteral("script engine in-process (5x), minimal peer"), [&] { return engine(true, peerAddress, commands); }, {}},
              {QStringLiteral("ovra-script process (5x commands), minimal peer"), [&] { return runner(QStringLiteral("--tcp"), peerAddress, commands, folder); }, {}},
              {QStringLiteral("script engine in-process (5x), ovra-sim"), [&] { return engine(true, simulatorAddress, commands); }, {}}},
             rounds);
}

void runPtyTable(const MinimalPeer &peer, const Simulator &simulator, const QString &folder, int commands, int rounds)
{
    const QString peerPty = peer.pty();
    const QString simulatorPty = simulator.pty();
    runTable(QStringLiteral("pty with per-character echo, %1 commands \"*IDN?\" a round, 40-byte answer").arg(commands),
             {{QStringLiteral("C per-character client, minimal peer (floor)"), [&] { return plainPty(peerPty, commands); }, {}},
              {QStringLiteral("C per-character client, ovra-sim"), [&] { return plainPty(simulatorPty, commands); }, {}},
              {QStringLiteral("script engine in-process (5x), minimal peer"), [&] { return engine(false, peerPty, commands); }, {}},
              {QStringLiteral("ovra-script process (5x commands), minimal peer"), [&] { return runner(QStringLiteral("--serial"), peerPty, commands, folder); }, {}},
              {QStringLiteral("script engine in-process (5x), ovra-sim"), [&] { return engine(false, simulatorPty, commands); }, {}}},
             rounds);
}

// What a numeric limit costs against the cheapest pattern, on the minimal peer over TCP: each
// limit row beside its ".*" row, in the engine and in ovra-script with plain and JSON output
// (where a measurement's object has members of its own).
void runLimitsTable(const MinimalPeer &peer, const QString &folder, int commands, int rounds)
{
    const QString address = peer.tcpAddress();
    const QString tcp = QStringLiteral("--tcp");
    runTable(QStringLiteral("Numeric limit %1 against pattern \".*\" on every answer, TCP, minimal peer, "
                            "%2 commands a round").arg(limitLine.section(QLatin1Char('\t'), 1)).arg(commands),
             {{QStringLiteral("script engine in-process (5x), \".*\""), [&] { return engine(true, address, commands, anyLine); }, {}},
              {QStringLiteral("script engine in-process (5x), limit"), [&] { return engine(true, address, commands, limitLine); }, {}, 0},
              {QStringLiteral("ovra-script process (5x commands), \".*\""), [&] { return runner(tcp, address, commands, folder, anyLine); }, {}, 2},
              {QStringLiteral("ovra-script process (5x commands), limit"), [&] { return runner(tcp, address, commands, folder, limitLine); }, {}, 2},
              {QStringLiteral("ovra-script --json (5x commands), \".*\""), [&] { return runner(tcp, address, commands, folder, anyLine, true); }, {}, 4},
              {QStringLiteral("ovra-script --json (5x commands), limit"), [&] { return runner(tcp, address, commands, folder, limitLine, true); }, {}, 4}},
             rounds, "\".*\"");
}

// VXI-11 has no minimal peer of this program's own: the plain client on the simulator is the floor.
void runVxi11Table(const Simulator &simulator, const QString &folder, int commands, int rounds)
{
    const quint16 portmapper = simulator.portmapperPort();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(portmapper);
    runTable(QStringLiteral("VXI-11 on 127.0.0.1, %1 commands \"*IDN?\" a round, 36-byte answer, ovra-sim").arg(commands),
             {{QStringLiteral("C VXI-11 client, ovra-sim (floor)"), [&] { return plainVxi11(portmapper, commands); }, {}},
              {QStringLiteral("ovra-script process (5x commands), ovra-sim"), [&] { return runner(QStringLiteral("--vxi11"), address, commands, folder); }, {}}},
             rounds);
}

bool readOptions(const QStringList &arguments, Options *options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        int *number = nullptr;
        if (argument == QLatin1String("--rounds"))
            number = &options->rounds;
        else if (argument == QLatin1String("--tcp-commands"))
            number = &options->tcpCommands;
        else if (argument == QLatin1String("--pty-commands"))
            number = &options->ptyCommands;
        else if (argument == QLatin1String("--vxi11-commands"))
            number = &options->vxi11Commands;
        else if (argument == QLatin1String("--no-picker"))
            options->picker = false;
        else if (argument == QLatin1String("--pin") && i + 1 < arguments.size()) {
            const QString mode = arguments.at(++i);
            if (mode == QLatin1String("apart"))
                options->placement = Placement::Apart;
            else if (mode == QLatin1String("together"))
                options->placement = Placement::Together;
            else if (mode == QLatin1String("none"))
                options->placement = Placement::Unpinned;
            else
                return false;
        }
        else if (argument == QLatin1String("--only") && i + 1 < arguments.size()) {
            const QString part = arguments.at(++i);
            options->tcp = part == QLatin1String("tcp");
            options->pty = part == QLatin1String("pty");
            options->vxi11 = part == QLatin1String("vxi11");
            options->limits = part == QLatin1String("limits");
            options->picker = part == QLatin1String("picker");
            options->startup = part == QLatin1String("startup");
            if (!options->tcp && !options->pty && !options->vxi11 && !options->limits && !options->picker
                && !options->startup)
                return false;
        }
        else
            return false;
        if (number) {
            bool ok = false;
            *number = i + 1 < arguments.size() ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || *number < 1)
                return false;
        }
    }
    return true;
}

void runPicker(const QString &program)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(OVRA_GPIB_DOUBLE_DIR));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {QStringLiteral("--picker-child")});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        std::printf("\nGPIB/VISA drop-down: the measurement did not end\n");
    }
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--picker-child") == 0)
        return runPickerLateness(argc, argv);

    // The peer forks: before any thread exists.
    MinimalPeer peer;
    if (!peer.start())
        return 1;
    if (argc > 1 && std::strcmp(argv[1], "--peer-only") == 0) {
        // For profiling a client by hand: serve until standard input ends.
        std::printf("tcp %s\npty %s\n", qPrintable(peer.tcpAddress()), qPrintable(peer.pty()));
        std::fflush(stdout);
        char byte;
        while (::read(0, &byte, 1) > 0)
            ;
        return 0;
    }

    QCoreApplication app(argc, argv);
    Options options;
    if (!readOptions(QCoreApplication::arguments(), &options)) {
        std::fprintf(stderr, "Usage: bench_links [--rounds R] [--tcp-commands N] [--pty-commands N] "
                             "[--vxi11-commands N]\n"
                             "                   [--no-picker] [--pin apart|together|none]\n"
                             "                   [--only tcp|pty|vxi11|limits|picker|startup]\n");
        return 2;
    }
    Simulator simulator;
    if (!simulator.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--pty"),
                          QStringLiteral("--vxi11"), QStringLiteral("0"), QStringLiteral("--portmapper"),
                          QStringLiteral("0")})) {
        std::fprintf(stderr, "bench_links: ovra-sim did not start\n");
        return 1;
    }
    QTemporaryDir folder;

    if (options.tcp || options.pty || options.vxi11 || options.limits) {
        std::printf("Time per command over %d rounds; every answer checked against \"%s\".\n"
                    "user/sys: CPU of the client side (this process, or the ovra-script process).\n",
                    options.rounds, pattern.constData());
        const Placement placement(options.placement);
        if (placement.pinPeer(peer.processId()) && placement.pinPeer(pid_t(simulator.processId()))
            && placement.pinClients()) {
            std::printf("Peers on processor %d, clients on processor %d.\n", placement.peerCpu(),
                        placement.clientCpu());
        } else {
            placement.release();
            std::printf("Not pinned: the scheduler places peers and clients, and the figures move "
                        "more from run to run.\n");
        }
        if (options.tcp)
            runTcpTable(peer, simulator, folder.path(), options.tcpCommands, options.rounds);
        if (options.pty)
            runPtyTable(peer, simulator, folder.path(), options.ptyCommands, options.rounds);
        if (options.vxi11)
            runVxi11Table(simulator, folder.path(), options.vxi11Commands, options.rounds);
        if (options.limits)
            runLimitsTable(peer, folder.path(), options.tcpCommands, options.rounds);
        placement.release();
    }
    if (options.picker)
        runPicker(QCoreApplication::applicationFilePath());
#ifdef OVRA_BENCH_STARTUP
    if (options.startup)
        runStartupTable({{QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_window")},
                         {QStringLiteral(OVRA_BINARY_DIR "/ovra-terminal")}},
                        options.rounds * 3);
#endif
    return 0;
}
