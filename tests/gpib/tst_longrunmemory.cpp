// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of commands on the GPIB and VISA links leaves nothing behind per command: in the
// script's thread, which runs no event loop to clean up, the links must not create a timer or any
// other object per command. The GPIB row runs a script as the script thread does; the VISA rows
// drive the link the same way in a thread of their own, synchronous and signal-driven.
//
// The links wait 100 ms for every answer by design, so a run of 100,000 commands would take
// hours. The test measures instead what the heap grows by per command while a run of a few
// hundred commands goes on, from the point where the first commands have filled every cache to
// the last command, and bounds that figure; a leak of a few hundred bytes per command stands out
// by orders of magnitude. (What a thread leaves behind may be freed when it ends, so the figure is
// taken inside the run.)
#include "doubles.h"
#include "ports/ovravisaport.h"
#include "script/scriptthread.h"

#include <QtTest>

#include <malloc.h>

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_ASAN 1
#endif
#ifdef OVRA_ASAN
// From the AddressSanitizer run-time, which replaces malloc (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the program holds on the heap now, in all threads.
qint64 heapInUse()
{
#ifdef OVRA_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

// Far above what the script engine keeps per command (nothing), far below one Qt object.
const qint64 boundPerCommand = 32;

const int warmUp = 20;

// Heap figures taken as each command goes out (the GPIB row: as its report arrives).
struct Figures
{
    std::atomic<qint64> atWarmUp{0};
    std::atomic<qint64> atEnd{0};

    void commandSent(int count, int measured)
    {
        if (count == warmUp)
            atWarmUp = heapInUse();
        else if (count == warmUp + measured)
            atEnd = heapInUse();
    }
};

} // namespace

class TestLongRunMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heapStaysFlat_data();
    void heapStaysFlat();

private:
    // The script thread on the GPIB link, as a script runs.
    bool runGpibScript(int measured, Figures *figures);
    // The VISA link driven like the script thread drives a link, in a thread without event loop.
    bool runVisaExchanges(bool synchronous, int measured, Figures *figures);

    GpibDouble bus;
    VisaDouble visa;
};

void TestLongRunMemory::initTestCase()
{
#ifndef OVRA_ASAN
    // One heap for all threads, so that the figure counts the worker threads' allocations too.
    QVERIFY(mallopt(M_ARENA_MAX, 1) == 1);
#endif
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
    QVERIFY2(visa.load(), "the VISA library double is not on the library search path");
}

bool TestLongRunMemory::runGpibScript(int measured, Figures *figures)
{
    QStringList script;
    for (int i = 0; i < warmUp + measured; ++i)
        script << QStringLiteral("*IDN?\tovra,GPIB double,.*");
    script << QStringLiteral("STOP");

    ScriptThread thread;
    thread.setGpibAddress(QStringLiteral("5"));
    thread.setCommands(script);
    // Counted as the reports arrive in this thread, as the window receives them.
    int sent = 0;
    connect(&thread, &ScriptThread::commandSent, this,
            [&](const QString &) { figures->commandSent(++sent, measured); });
    QEventLoop loop;
    connect(&thread, &QThread::finished, &loop, &QEventLoop::quit); // queued: behind every report
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    return thread.wait(5000) && thread.lastErrorCount() == 0 && sent == warmUp + measured;
}

bool TestLongRunMemory::runVisaExchanges(bool synchronous, int measured, Figures *figures)
{
    std::atomic<int> answered(0);
    QThread *worker = QThread::create([&] {
        OvraVisaPort port(synchronous);
        if (!port.connectToPort(QStringLiteral("USB0::0x1AB1::0x0E11::HV0001::INSTR")))
            return;
        for (int count = 1; count <= warmUp + measured; ++count) {
            port.write("*IDN?");
            if (port.waitForReadyRead(1000) && port.read().startsWith("ovra,HV USB"))
                ++answered;
            figures->commandSent(count, measured);
        }
        port.close();
    });
    worker->start();
    const bool ended = worker->wait(600000);
    delete worker;
    return ended && answered == warmUp + measured;
}

void TestLongRunMemory::heapStaysFlat_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<int>("commands");
    // The script thread creates its GPIB link as the build decides; the VISA link both ways.
    QTest::newRow("gpib script") << "gpib" << false << 200;
    QTest::newRow("visa, synchronous") << "visa" << true << 100;
    QTest::newRow("visa, signal-driven") << "visa" << false << 100;
}

void TestLongRunMemory::heapStaysFlat()
{
    QFETCH(QString, link);
    QFETCH(bool, synchronous);
    QFETCH(int, commands);

    Figures figures;
    if (link == QLatin1String("gpib"))
        QVERIFY(runGpibScript(commands, &figures));
    else
        QVERIFY(runVisaExchanges(synchronous, commands, &figures));

    const qint64 growth = figures.atEnd - figures.atWarmUp;
    const double perCommand = double(growth) / commands;
    qInfo("heap growth over %d commands: %lld bytes, %.1f bytes per command", commands, growth,
          perCommand);
    QVERIFY2(perCommand < boundPerCommand,
             qPrintable(QStringLiteral("%1 bytes per command").arg(perCommand)));
    QCOMPARE(bus.devicesOnline(), 0);
    QCOMPARE(visa.openSessions(), 0);
}

QTEST_GUILESS_MAIN(TestLongRunMemory)
#include "tst_longrunmemory.moc"
