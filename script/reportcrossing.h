// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef REPORTCROSSING_H
#define REPORTCROSSING_H

#include "log/logkind.h"
#include "script/scriptcheck.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWaitCondition>

class QTimer;

// One signal of a script run on its way from the worker to the receiving thread.
struct ScriptReport
{
    enum Signal { Started, CommandSent, DataReceived, CheckFinished, AnswerReceived,
                  ExitListStarted, Finished };
    // Stamped with the current time.
    explicit ScriptReport(Signal signal, const QString &text = QString(), LogKind kind = LogKind::Note);
    // commandSent() and dataReceived() are the log's entries: the entry limit counts them.
    bool isEntry() const { return signal == CommandSent || signal == DataReceived; }

    Signal signal;
    QString text;     // every signal's first argument, but checkFinished()'s
    QString answer;   // answerReceived()
    LogKind kind;
    ScriptCheck check;
    qint64 time;      // when it was made, in milliseconds since the epoch
};

// Carries a run's reports from its worker thread to the thread this object lives in, in the order
// they were posted, and holds the worker back while the receiver has too many entries unshown.
//
// Reports cross in batches: after a batch that found reports the receiving thread looks again
// paceMsecs later, instead of being woken for every report. A batch crosses at once when it is
// the first after a quiet time (a look that found nothing), when it holds the run's Finished
// report (whoever waits for the end must not wait for the pace as well), when its entries reach
// half the entry limit (the receiver shows one half while the worker makes the other) and when
// the worker has to wait for room (the receiver can acknowledge only what it got).
class ReportCrossing : public QObject
{
    Q_OBJECT

public:
    static const int defaultPaceMsecs = 10;
    explicit ReportCrossing(QObject *parent = nullptr, int paceMsecs = defaultPaceMsecs);

    // From another thread: an entry first waits until the receiver has room for it (see
    // setEntryLimit()); then the report is queued and crosses as the class comment says. Posted
    // in this object's own thread, the queued reports and this one are delivered at once, and
    // the entry is not counted.
    void post(ScriptReport report);

    // Backpressure: with a limit above 0 post() waits while that many entries have not been
    // acknowledged with entriesShown(). 0, the default, means no limit. Lifting the limit wakes a
    // waiting worker. Both may be called from any thread at any time.
    void setEntryLimit(int limit);
    void entriesShown(int count);

signals:
    // In this object's thread: the reports of one batch in the order they were posted. A receiver
    // that spins an event loop of its own while it handles a batch gets the next one after it
    // returns.
    void delivered(const QVector<ScriptReport> &batch);

private:
    // Waits until the receiver has room for one more entry and counts it; returns the limit.
    int waitForRoom();
    // With reportMutex held: asks for a delivery at once, unless one is already on its way.
    void requestDelivery();
    void deliver();

    QMutex entryMutex;          // taken before reportMutex where both are held
    QWaitCondition entryRoom;
    int entriesInFlight = 0;    // posted and not yet acknowledged
    int entryLimit = 0;

    // Whether a delivery will come without being asked for: Requested, one is posted to this
    // object's thread; Paced, the pacer will look again.
    enum Delivery { Idle, Paced, Requested };
    QMutex reportMutex;
    QVector<ScriptReport> reports; // queued by the worker, not yet delivered
    int queuedEntries = 0;         // the entries among them
    Delivery delivery = Idle;
    bool delivering = false;       // in this object's thread: a batch is being delivered
    QTimer *pacer;
};

#endif // REPORTCROSSING_H
