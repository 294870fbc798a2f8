// SPDX-License-Identifier: GPL-3.0-or-later
// ovra-soak: runs a looping script through the script engine in this process against ovra-sim
// over TCP, and reports this process's resident memory, open descriptors and threads (and the
// simulator's) at the start and at every interval. At the end it compares the last figures with
// those taken after a short warm-up; exit code 1 when any of them grew.

#include "script/scriptthread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// One sample of a process. A memory or thread count of -1 means it could not be read from /proc,
// or that no sample was taken yet.
struct Figures
{
    qint64 rssKb = -1;
    int fds = -1;
    int threads = -1;
};

// Works for this process and for the simulator alike, because everything comes from /proc. When
// the process is gone, memory and threads stay -1, while the descriptor count becomes 0 from an
// empty listing.
Figures figuresOf(qint64 pid)
{
    Figures figures;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        // Files under /proc report a size of 0, so the whole text is read in one go instead of
        // looping until the end of file.
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Collapses the tabs and padding, so that "VmRSS:\t   5120 kB" splits into "VmRSS:",
            // "5120" and "kB", and field 1 is the number.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields.at(0) == "VmRSS:")
                figures.rssKb = fields.at(1).toLongLong();
            else if (fields.at(0) == "Threads:")
                figures.threads = fields.at(1).toInt();
        }
    }
    // QDir::System is needed because sockets and pipes are neither plain files nor directories and
    // would be left out. For this process the count includes the status file still open above and
    // the handle that reads the directory; both occur in every sample, so they cancel out in the
    // comparisons.
    figures.fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
    return figures;
}

void print(const char *label, qint64 seconds, qint64 commands, const Figures &own, const Figures &sim)
{
    std::printf("%-8s %7llds %10lld commands  rss %7lld kB  fds %3d  threads %2d  |  sim rss %7lld kB  fds %3d  threads %2d\n",
                label, seconds, commands, own.rssKb, own.fds, own.threads, sim.rssKb, sim.fds, sim.threads);
    // Makes each line appear at once even when the output goes to a file or pipe, where it would
    // otherwise sit in the buffer during a long run.
    std::fflush(stdout);
}

// Returns 2 for the caller to pass on, which keeps a run that could not start apart from exit code
// 1 for growth or failed checks.
int fail(const QString &message)
{
    std::fprintf(stderr, "ovra-soak: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Soak run: a looping script against ovra-sim over TCP on 127.0.0.1, in this process.\n"
        "Prints resident memory, open descriptors and threads of this process and of the\n"
        "simulator at the start, after the warm-up, at every interval and at the end. Exit code\n"
        "1 when any figure of this process grew beyond the warm-up (memory: by more than the\n"
        "tolerance)."));
    parser.addHelpOption();
    const QCommandLineOption durationOption(QStringLiteral("duration"), QStringLiteral("Run for <seconds> (default 3600)."), QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption commandsOption(QStringLiteral("commands"), QStringLiteral("Or end after <n> commands (default 0: no limit)."), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"), QStringLiteral("Report every <seconds> (default 180)."), QStringLiteral("seconds"), QStringLiteral("180"));
    const QCommandLineOption toleranceOption(QStringLiteral("tolerance"), QStringLiteral("Memory growth allowed, in kB (default 2048)."), QStringLiteral("kB"), QStringLiteral("2048"));
    parser.addOptions({durationOption, commandsOption, intervalOption, toleranceOption});
    parser.process(app);
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    const qint64 duration = parser.value(durationOption).toLongLong(&ok1);
    const qint64 maxCommands = parser.value(commandsOption).toLongLong(&ok2);
    const int interval = parser.value(intervalOption).toInt(&ok3);
    const qint64 tolerance = parser.value(toleranceOption).toLongLong(&ok4);
    // Zero is accepted for the command limit, where it means none, and for the tolerance, where it
    // allows no growth at all; duration and interval must be at least 1.
    if (!ok1 || !ok2 || !ok3 || !ok4 || duration <= 0 || maxCommands < 0 || interval <= 0 || tolerance < 0)
        return fail(QStringLiteral("--duration, --commands, --interval and --tolerance need positive numbers"));

    QProcess simulator;
    // The simulator's error output goes straight to this process's own, while its standard output
    // stays readable here for the ready line.
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ovra-sim"),
                    {QStringLiteral("--tcp"), QStringLiteral("0")});
    // The first output line is the sign that the simulator is ready, so the script is not started
    // before it. On an early return the QProcess destructor kills the simulator.
    if (!simulator.waitForStarted(5000) || !simulator.waitForReadyRead(5000))
        return fail(QStringLiteral("ovra-sim did not start"));
    const QString ready = QString::fromLocal8Bit(simulator.readLine()).trimmed();
    if (!ready.startsWith(QLatin1String("tcp ")))
        return fail(QStringLiteral("ovra-sim said '%1'").arg(ready));

    ScriptThread script;
    qint64 commands = 0;
    qint64 failures = 0;
    QObject::connect(&script, &ScriptThread::commandSent, [&](const QString &) { ++commands; });
    QObject::connect(&script, &ScriptThread::dataReceived, [&](const QString &, LogKind kind) {
        if (kind == LogKind::CheckFailed || kind == LogKind::Error)
            ++failures;
    });
    // Drops the four characters of "tcp " and uses the rest of the ready line as the peer.
    script.setPeerName(ready.mid(4));
    script.setCommands({QStringLiteral("INIT:"), QStringLiteral("RELAXED"), QStringLiteral("LOOP:"),
                        // Every line is answered: no answer wait is spent idle.
                        QStringLiteral("*IDN?\tovra .*"), QStringLiteral(":CONF:ARC:NUM 5;NUM?\t5"),
                        QStringLiteral(":SYS:ERR?\t0,0,0,0"),
                        QStringLiteral("ECHO pass"), QStringLiteral("EXIT:"),
                        QStringLiteral("ECHO done")});

    const qint64 pid = QCoreApplication::applicationPid();
    const qint64 simPid = simulator.processId();
    QElapsedTimer clock;
    clock.start();
    // Taken before the script starts, so the worker thread and its connection are not in it; the
    // figures after the end are measured against this sample.
    const Figures initial = figuresOf(pid);
    print("start", 0, 0, initial, figuresOf(simPid));
    script.start();

    Figures warm;
    Figures simWarm;
    Figures running;
    // A tenth of the duration, held between 1 and 30 seconds: 3600 gives 30, 100 gives 10, and 5
    // gives 1.
    const int warmUpSeconds = qMin<qint64>(30, qMax<qint64>(1, duration / 10));
    QTimer::singleShot(warmUpSeconds * 1000, [&] {
        warm = figuresOf(pid);
        simWarm = figuresOf(simPid);
        print("warm", clock.elapsed() / 1000, commands, warm, simWarm);
    });
    QTimer reporter;
    reporter.setInterval(interval * 1000);
    QObject::connect(&reporter, &QTimer::timeout, [&] {
        print("running", clock.elapsed() / 1000, commands, figuresOf(pid), figuresOf(simPid));
    });
    reporter.start();
    QTimer checker;
    // Both limits are polled, so a run can pass the command limit by as many commands as are sent
    // within 200 ms.
    checker.setInterval(200);
    QObject::connect(&checker, &QTimer::timeout, [&] {
        if (clock.elapsed() >= duration * 1000 || (maxCommands > 0 && commands >= maxCommands)) {
            checker.stop();
            // Sampled before stop(), while the worker is still active, so that it compares like
            // with like against the warm-up sample.
            running = figuresOf(pid);
            print("last", clock.elapsed() / 1000, commands, running, figuresOf(simPid));
            script.stop();
        }
    });
    checker.start();
    // Queued, so that a finish before exec() is entered still ends the loop: the quit waits in the
    // event queue, whereas a direct call without a running loop would have no effect.
    QObject::connect(&script, &ScriptThread::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    app.exec();
    script.wait();
    // Delivers what was still queued for this thread when the loop ended, before the final figures
    // are taken.
    QCoreApplication::processEvents();

    // The worker's kernel thread may outlive wait() by a moment.
    Figures ended = figuresOf(pid);
    // Waits at most 20 times 50 ms, one second in all; a thread that is still there after that
    // counts as growth.
    for (int i = 0; i < 20 && ended.threads > initial.threads; ++i) {
        QThread::msleep(50);
        ended = figuresOf(pid);
    }
    print("end", clock.elapsed() / 1000, commands, ended, figuresOf(simPid));
    std::printf("%lld commands in %.0f s (%.0f per second), %lld failed checks\n", commands,
                clock.elapsed() / 1000.0, commands * 1000.0 / qMax<qint64>(1, clock.elapsed()), failures);
    simulator.terminate();
    simulator.waitForFinished(5000);

    // While running, compared with the warm-up; after the end, descriptors and threads are back
    // where they were before the first run.
    const bool grew = warm.rssKb < 0 || running.rssKb - warm.rssKb > tolerance
                      || running.fds > warm.fds || running.threads > warm.threads
                      || ended.fds > initial.fds || ended.threads > initial.threads;
    // Memory may grow by exactly the tolerance, descriptors and threads not by one. The
    // simulator's figures are only printed and do not enter the verdict.
    std::printf("%s: while running memory %+lld kB, descriptors %+d, threads %+d since the warm-up; "
                "after the end descriptors %+d, threads %+d since the start\n",
                grew ? "GREW" : "STEADY", running.rssKb - warm.rssKb, running.fds - warm.fds,
                running.threads - warm.threads, ended.fds - initial.fds, ended.threads - initial.threads);
    // Failed checks give exit code 1 as well, even when the line above says STEADY.
    return grew || failures > 0 ? 1 : 0;
}
