// SPDX-License-Identifier: GPL-3.0-or-later
#include "doubles.h"
#include "ports/ovragpibport.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// The window's thread and the script thread reach the library loading at the same moment. The
// library double is slowed down while it loads (OVRA_GPIB_DOUBLE_LOAD_DELAY_MS), so both threads
// are inside the loading together; it must still happen once, and both must find it usable.
class TestGpibConcurrentLoad : public QObject
{
    Q_OBJECT

private slots:
    void twoThreadsLoadOnce();
};

namespace {

std::atomic<int> loadedLines(0);
std::atomic<int> resolvedLines(0);
QtMessageHandler previousHandler = nullptr;

void countLoading(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Library loaded succesfully:")))
        ++loadedLines;
    else if (message.startsWith(QLatin1String("Successfully resolved")))
        ++resolvedLines;
    previousHandler(type, context, message);
}

struct Outcome
{
    QString error;
    bool connected = false;
};

} // namespace

void TestGpibConcurrentLoad::twoThreadsLoadOnce()
{
    previousHandler = qInstallMessageHandler(countLoading);
    QSemaphore gate;
    Outcome outcomes[2];
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
        Outcome *outcome = &outcomes[i];
        threads[i].reset(QThread::create([&gate, outcome] {
            gate.acquire();
            OvraGpibPort port(false);
            outcome->error = port.errorString();
            outcome->connected = port.connectToPort(QStringLiteral("5"));
            port.close();
        }));
        threads[i]->start();
    }
    gate.release(2);
    for (auto &thread : threads)
        QVERIFY(thread->wait(10000));
    qInstallMessageHandler(previousHandler);

    for (const Outcome &outcome : outcomes) {
        QCOMPARE(outcome.error, QString());
        QVERIFY(outcome.connected);
    }
    QCOMPARE(loadedLines.load(), 1);
    QCOMPARE(resolvedLines.load(), 10);

    GpibDouble bus;
    QVERIFY(bus.load());
    QCOMPARE(bus.calls().filter(QStringLiteral("ibdev 0 5 ")).size(), 2);
}

QTEST_GUILESS_MAIN(TestGpibConcurrentLoad)
#include "tst_gpibconcurrentload.moc"
