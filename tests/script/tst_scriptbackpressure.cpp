// SPDX-License-Identifier: GPL-3.0-or-later
// The script thread never runs more than its entry limit ahead of the receiver.
#include "fakeport.h"
#include "script/scriptthread.h"

#include <QtTest>

// Runs echo-only scripts on a ScriptThread and counts its dataReceived signals to see where the
// worker stops. Commands and entry limit are set before start(); the QTRY checks then process
// events while entries arrive. One test frees room in steps through entriesShown(), the other
// lifts the limit while the worker waits.
class TestScriptBackpressure : public QObject
{
    Q_OBJECT

private slots:
    void workerWaitsForAcknowledgements();
    void liftingTheLimitReleasesTheWorker();
};

namespace {

// Echo lines never touch the link: a fake one will do.
class FakeLinkScript : public ScriptThread
{
protected:
    OvraBasePort *createPort() const override { return new FakePort; }
};

QStringList echoScript(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("ECHO %1").arg(i);
    // Unsectioned lines form a loop list that repeats, so STOP ends the run after one pass.
    lines << QStringLiteral("STOP");
    return lines;
}

} // namespace

void TestScriptBackpressure::workerWaitsForAcknowledgements()
{
    FakeLinkScript thread;
    thread.setCommands(echoScript(100));
    thread.setEntryLimit(10);
    QSignalSpy entries(&thread, &ScriptThread::dataReceived);
    thread.start();

    QTRY_COMPARE(entries.count(), 10);
    // The check above returns at the tenth entry; this pause lets an eleventh show itself.
    QTest::qWait(200);
    QCOMPARE(entries.count(), 10); // waiting, not running ahead
    QVERIFY(thread.isRunning());

    thread.entriesShown(5);
    QTRY_COMPARE(entries.count(), 15);
    QTest::qWait(100);
    QCOMPARE(entries.count(), 15);

    // With 10 acknowledged in total the count may reach 20; with 90 it reaches 100.
    for (int acknowledged = 10; acknowledged <= 90; acknowledged += 5) {
        thread.entriesShown(5);
        QTRY_COMPARE(entries.count(), acknowledged + 10);
    }
    thread.entriesShown(100);
    QVERIFY(thread.wait(5000));
    QTRY_COMPARE(entries.count(), 100);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(entries.at(i).at(0).toString(), QString::number(i));
}

void TestScriptBackpressure::liftingTheLimitReleasesTheWorker()
{
    FakeLinkScript thread;
    thread.setCommands(echoScript(50));
    thread.setEntryLimit(3);
    QSignalSpy entries(&thread, &ScriptThread::dataReceived);
    thread.start();
    QTRY_COMPARE(entries.count(), 3);
    // 0 means no limit; none of the three entries was acknowledged.
    thread.setEntryLimit(0);
    QVERIFY(thread.wait(5000));
    QTRY_COMPARE(entries.count(), 50);
}

QTEST_GUILESS_MAIN(TestScriptBackpressure)
#include "tst_scriptbackpressure.moc"
