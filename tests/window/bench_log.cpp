// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the log view under load. Prints figures; asserts nothing about time.
//   (a) 1,000,000 entries appended: cost per entry and resident memory at 10^4, 10^5, 10^6.
//   (b) a script looping "*IDN?" against the simulator over TCP for 100,000 commands: commands
//       per second, the 99th percentile lateness of a 10 ms timer in the window's thread, and
//       resident memory at the start and the end.
// Run: QT_QPA_PLATFORM=offscreen build/tests/window/bench_log [commands]
#include "app/logview.h"
#include "script/scriptthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "simulator.h"

#include "residentmemory.h"

namespace {

double residentMiB()
{
    const double kb = residentKb();
    return kb < 0 ? -1 : kb / 1024.0;
}

void appendEntries(LogView *log)
{
    const std::vector<int> milestones{10000, 100000, 1000000};
    const int sample = 10000; // the cost per entry is taken over the last sample entries
    QElapsedTimer clock;
    int next = 0;
    std::printf("(a) log entries appended\n");
    std::printf("%10s %14s %12s\n", "entries", "us per entry", "RSS MiB");
    for (int i = 1; i <= milestones.back(); ++i) {
        if (i == milestones[next] - sample + 1)
            clock.start();
        log->appendEntry(QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0 #%1").arg(i),
                         i % 2 ? LogKind::Answer : LogKind::Command);
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
        if (i == milestones[next]) {
            const double perEntry = clock.nsecsElapsed() / 1000.0 / sample;
            std::printf("%10d %14.2f %12.1f\n", i, perEntry, residentMiB());
            std::fflush(stdout);
            ++next;
        }
    }
}

void runScript(LogView *log, quint16 port, int commands)
{
    ScriptThread script;
    log->followScript(&script);
    script.setPeerName(QStringLiteral("127.0.0.1:%1").arg(port));
    bool finished = false;
    QObject::connect(&script, &ScriptThread::finished, [&] { finished = true; });

    QStringList lines;
    for (int i = 0; i < commands; ++i)
        lines << QStringLiteral("*IDN?");
    lines << QStringLiteral("STOP");

    std::vector<qint64> lateness;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        lateness.push_back(std::max<qint64>(0, sinceTick.elapsed() - 10));
        sinceTick.start();
    });

    const double startMiB = residentMiB();
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    script.setCommands(lines);
    script.start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();

    std::sort(lateness.begin(), lateness.end());
    const qint64 p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
    std::printf("\n(b) script looping *IDN? over TCP, %d commands\n", commands);
    std::printf("commands per second: %.0f\n", commands / seconds);
    std::printf("10 ms timer lateness p99: %lld ms (max %lld ms, %zu ticks)\n", static_cast<long long>(p99),
                static_cast<long long>(lateness.empty() ? 0 : lateness.back()), lateness.size());
    std::printf("RSS MiB at start %.1f, at end %.1f\n", startMiB, residentMiB());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int commands = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    Simulator simulator;
    if (!simulator.start({QStringLiteral("--tcp"), QStringLiteral("0")})) {
        std::fprintf(stderr, "ovra-sim did not start\n");
        return 1;
    }
    {
        LogView log;
        log.resize(800, 600);
        log.show();
        appendEntries(&log);
    }
    {
        LogView log;
        log.resize(800, 600);
        log.show();
        runScript(&log, simulator.tcpPort(), commands);
    }
    return 0;
}
