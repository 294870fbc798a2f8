// SPDX-License-Identifier: GPL-3.0-or-later
// Reports cross from a worker thread in their order, in paced batches, and never run more than
// the entry limit ahead of the receiver.
#include "script/reportcrossing.h"

#include <QScopeGuard>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What the receiving thread got: the texts in order, and when each batch came.
class Receiver : public QObject
{
public:
    explicit Receiver(ReportCrossing *crossing, bool acknowledging = false)
    {
        clock.start();
        connect(crossing, &ReportCrossing::delivered, this,
                [this, crossing, acknowledging](const QVector<ScriptReport> &batch) {
            batches << Batch{clock.elapsed(), false};
            const int batchIndex = batches.size() - 1;
            for (const ScriptReport &report : batch) {
                texts << report.text;
                if (acknowledging && report.isEntry())
                    crossing->entriesShown(1); // as the log acknowledges what it has shown
                batches[batchIndex].finished = batches[batchIndex].finished
                                               || report.signal == ScriptReport::Finished;
                if (whileHandling && &report == &batch.first())
                    whileHandling();
            }
        });
    }

    struct Batch
    {
        qint64 at;     // ms since the receiver was made
        bool finished; // holds the run's end
    };
    QStringList texts;
    QList<Batch> batches;
    // Called after the first report of every batch, as a slot that spins an event loop of its
    // own would be, in the middle of the batch.
    std::function<void()> whileHandling;
    QElapsedTimer clock;
};

ScriptReport entry(int number)
{
    return ScriptReport(ScriptReport::DataReceived, QString::number(number), LogKind::Answer);
}

ScriptReport end()
{
    return ScriptReport(ScriptReport::Finished, QStringLiteral("end"), LogKind::Summary);
}

QStringList numbers(int from, int to)
{
    QStringList result;
    for (int i = from; i <= to; ++i)
        result << QString::number(i);
    return result;
}

// Runs work in a thread of its own, started at once.
std::unique_ptr<QThread> elsewhere(std::function<void()> work)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    thread->start();
    return thread;
}

const int longPace = 60000; // longer than any wait of these tests: what crosses did not wait for it

} // namespace

class TestScriptReportCrossing : public QObject
{
    Q_OBJECT

private slots:
    void orderKept_data();
    void orderKept();
    void batchesFollowThePace();
    void theEndCrossesAtOnce();
    void halfTheEntryLimitCrossesAtOnce();
    void workerWaitsForRoom();
    void ownThreadDeliversAtOnce();
};

void TestScriptReportCrossing::orderKept_data()
{
    QTest::addColumn<bool>("nestedLoop");
    QTest::newRow("receiver returns at once") << false;
    QTest::newRow("receiver spins an event loop while it handles a batch") << true;
}

void TestScriptReportCrossing::orderKept()
{
    QFETCH(bool, nestedLoop);
    ReportCrossing crossing;
    crossing.setEntryLimit(100);
    Receiver receiver(&crossing, true);
    int depth = 0;
    if (nestedLoop) {
        receiver.whileHandling = [&] {
            if (depth > 0)
                return;
            ++depth;
            QTest::qWait(15);
            --depth;
        };
    }
    // Entries and other reports mixed, with quiet moments.
    const int count = 3000;
    auto worker = elsewhere([&] {
        for (int i = 1; i <= count; ++i) {
            ScriptReport report = entry(i);
            if (i % 3 == 0)
                report.signal = ScriptReport::CheckFinished;
            crossing.post(report);
            if (i % 500 == 0)
                QThread::msleep(30);
        }
        crossing.post(end());
    });
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.texts.isEmpty() && receiver.texts.last() == QLatin1String("end"), 30000);
    QVERIFY(worker->wait(5000));
    QCOMPARE(receiver.texts, numbers(1, count) << "end");
    QVERIFY2(receiver.batches.size() < count / 10, "the receiver was woken for nearly every report");
}

// After a batch the receiving thread looks again a pace later, not for every report.
void TestScriptReportCrossing::batchesFollowThePace()
{
    const int pace = 100;
    ReportCrossing crossing(nullptr, pace);
    Receiver receiver(&crossing);
    QElapsedTimer posting;
    posting.start();
    int posted = 0;
    auto worker = elsewhere([&] {
        while (posting.elapsed() < 8 * pace) {
            crossing.post(entry(++posted));
            QThread::msleep(2);
        }
        crossing.post(end());
    });
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.texts.isEmpty() && receiver.texts.last() == QLatin1String("end"), 30000);
    QVERIFY(worker->wait(5000));
    QCOMPARE(receiver.texts, numbers(1, posted) << "end");
    QVERIFY2(receiver.batches.size() >= 3, qPrintable(QString::number(receiver.batches.size())));
    // Timers may fire a few per cent early.
    for (int i = 1; i < receiver.batches.size(); ++i) {
        if (receiver.batches.at(i).finished)
            continue;
        const qint64 gap = receiver.batches.at(i).at - receiver.batches.at(i - 1).at;
        QVERIFY2(gap >= pace * 9 / 10, qPrintable(QStringLiteral("batch %1 came %2 ms after the one before")
                                                     .arg(i).arg(gap)));
    }
}

// Whoever waits for the end of a run does not wait for the pace as well.
void TestScriptReportCrossing::theEndCrossesAtOnce()
{
    ReportCrossing crossing(nullptr, longPace);
    Receiver receiver(&crossing);
    elsewhere([&] { crossing.post(entry(1)); })->wait();
    QTRY_COMPARE(receiver.texts, numbers(1, 1)); // the first after a quiet time
    elsewhere([&] { crossing.post(entry(2)); })->wait();
    QTest::qWait(300);
    QCOMPARE(receiver.texts, numbers(1, 1)); // waits for the pace
    elsewhere([&] { crossing.post(end()); })->wait();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.texts, numbers(1, 2) << "end", 10000);
}

// The receiver shows one half of the entry limit while the worker makes the other.
void TestScriptReportCrossing::halfTheEntryLimitCrossesAtOnce()
{
    ReportCrossing crossing(nullptr, longPace);
    crossing.setEntryLimit(10);
    Receiver receiver(&crossing);
    elsewhere([&] { crossing.post(entry(1)); })->wait();
    QTRY_COMPARE(receiver.texts, numbers(1, 1));
    elsewhere([&] {
        for (int i = 2; i <= 5; ++i)
            crossing.post(entry(i));
        // Not entries: the limit does not count them.
        crossing.post(ScriptReport(ScriptReport::ExitListStarted, QStringLiteral("exit list")));
    })->wait();
    QTest::qWait(300);
    QCOMPARE(receiver.texts, numbers(1, 1));
    elsewhere([&] { crossing.post(entry(6)); })->wait();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.texts, numbers(1, 5) << "exit list" << "6", 10000);
}

// The worker waits while the limit's entries are unacknowledged, and what it waits on has crossed.
void TestScriptReportCrossing::workerWaitsForRoom()
{
    ReportCrossing crossing(nullptr, longPace);
    crossing.setEntryLimit(4);
    Receiver receiver(&crossing);
    elsewhere([&] { crossing.post(entry(1)); })->wait();
    QTRY_COMPARE(receiver.texts, numbers(1, 1));
    elsewhere([&] {
        crossing.post(entry(2));
        crossing.post(entry(3));
    })->wait();
    QTRY_COMPARE(receiver.texts, numbers(1, 3)); // half the limit
    elsewhere([&] { crossing.post(entry(4)); })->wait();
    QTest::qWait(300);
    QCOMPARE(receiver.texts, numbers(1, 3)); // the fourth waits for the pace

    std::unique_ptr<QThread> worker;
    const auto release = qScopeGuard([&] { // also when a check fails
        crossing.setEntryLimit(0);
        worker->wait();
    });
    worker = elsewhere([&] {
        for (int i = 5; i <= 10; ++i)
            crossing.post(entry(i));
    });
    QTRY_COMPARE_WITH_TIMEOUT(receiver.texts, numbers(1, 4), 10000);
    QTest::qWait(300);
    QCOMPARE(receiver.texts, numbers(1, 4)); // waiting, not running ahead
    QVERIFY(worker->isRunning());

    crossing.entriesShown(2);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.texts, numbers(1, 6), 10000);
    QTest::qWait(300);
    QCOMPARE(receiver.texts, numbers(1, 6));
    QVERIFY(worker->isRunning());

    // Lifting the limit releases the worker; what it made then crosses with the end.
    crossing.setEntryLimit(0);
    QVERIFY(worker->wait(10000));
    elsewhere([&] { crossing.post(end()); })->wait();
    QTRY_COMPARE_WITH_TIMEOUT(receiver.texts, numbers(1, 10) << "end", 10000);
}

// A run in the receiver's own thread (as a test may make it) has nothing to cross or wait for.
void TestScriptReportCrossing::ownThreadDeliversAtOnce()
{
    ReportCrossing crossing(nullptr, longPace);
    crossing.setEntryLimit(1);
    Receiver receiver(&crossing);
    for (int i = 1; i <= 3; ++i) {
        crossing.post(entry(i));
        QCOMPARE(receiver.texts, numbers(1, i));
    }
}

QTEST_GUILESS_MAIN(TestScriptReportCrossing)
#include "tst_scriptreportcrossing.moc"
