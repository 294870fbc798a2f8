// A long GPIB script leaves nothing behind per command: the link must not create a timer or any
// other object per command in the script's thread, which runs no event loop to clean them up.
//
// The link waits 100 ms for every answer by design, so a run of 100,000 commands would take
// hours. The test measures instead what the heap grows by per command while a run of a few
// hundred commands goes on, from the point where the first commands have filled every cache to
// the last command, and bounds that figure; a leak of a few hundred bytes per command stands out
// by orders of magnitude. (What a thread leaves behind may be freed when it ends, so the figure is
// taken inside the run.)
#include "doubles.h"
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
#include <sanitizer/allocator_interface.h>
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

} // namespace

class TestGpibScriptMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heapStaysFlatOverLongRun();

private:
    GpibDouble bus;
};

void TestGpibScriptMemory::initTestCase()
{
#ifndef OVRA_ASAN
    // One heap for all threads, so that the figure counts the script thread's allocations too.
    QVERIFY(mallopt(M_ARENA_MAX, 1) == 1);
#endif
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
}

void TestGpibScriptMemory::heapStaysFlatOverLongRun()
{
    const int warmUp = 20;
    const int measured = 300;
    QStringList script;
    for (int i = 0; i < warmUp + measured; ++i)
        script << QStringLiteral("*IDN?\tovra,GPIB double,.*");
    script << QStringLiteral("STOP");

    ScriptThread thread;
    thread.setGpibAddress(QStringLiteral("5"));
    thread.setCommands(script);
    // Counted in the script's own thread as each command goes out: nothing is queued for this
    // thread, which would grow the heap by itself.
    std::atomic<int> sent(0);
    std::atomic<qint64> atWarmUp(0);
    std::atomic<qint64> atEnd(0);
    connect(&thread, &ScriptThread::commandSent, this, [&](const QString &) {
        const int count = ++sent;
        if (count == warmUp)
            atWarmUp = heapInUse();
        else if (count == warmUp + measured)
            atEnd = heapInUse();
    }, Qt::DirectConnection);
    thread.start();
    QVERIFY(thread.wait(600000));
    QCOMPARE(thread.lastErrorCount(), 0);
    QCOMPARE(sent.load(), warmUp + measured);

    const qint64 growth = atEnd - atWarmUp;
    const double perCommand = double(growth) / measured;
    qInfo("heap growth over %d GPIB script commands: %lld bytes, %.1f bytes per command",
          measured, growth, perCommand);
    QVERIFY2(perCommand < boundPerCommand,
             qPrintable(QStringLiteral("%1 bytes per command").arg(perCommand)));
    QCOMPARE(bus.devicesOnline(), 0);
}

QTEST_GUILESS_MAIN(TestGpibScriptMemory)
#include "tst_gpibscriptmemory.moc"
