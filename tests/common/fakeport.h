// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_FAKEPORT_H
#define TESTS_FAKEPORT_H

#include "ports/ovrabaseport.h"

#include <QByteArrayList>
#include <QMap>
#include <QThread>
#include <QTimer>

// A link without I/O, for tests of what drives a link (the script engine, the command cycle, the
// fuzz targets). It answers a command with the answer scripted for it, any other command with the
// next of the other answers, in turn (none when there are none). An answer is complete when it
// ends with a line feed. Every command written is appended to a log the test keeps, so it
// survives the link.
//
// In synchronous use the answer is there at once. Signal-driven (answerAfter()), it comes later,
// as a real link's does: nothing is there before, then readyRead() when it is complete; an
// incomplete answer, a failed echo or a lost link only show in read() and outcome().
//
// A test may also script how single exchanges end (by their index among the commands written,
// from 0): an outcome of its own, with a hint and the pieces dropped before the command went out;
// and from which command on the link is lost.
class FakePort : public OvraBasePort
{
public:
    struct Exchange
    {
        Outcome outcome = Outcome::Answered;
        QByteArray answer;      // what read() returns
        QString hint;           // outcomeHint()
        QByteArrayList dropped; // droppedBeforeCommand()
        QString reason;         // errorString() once the link is lost
    };

    explicit FakePort(const QMap<QByteArray, QByteArray> &answers = {},
                      const QByteArrayList &otherAnswers = {}, QByteArrayList *written = nullptr)
        : answers(answers)
        , otherAnswers(otherAnswers)
        , written(written)
    {
    }

    // Signal-driven use: each answer, scripted ending included, comes msecs after its write. A
    // later write discards an answer still to come.
    void answerAfter(int msecs) { answerDelay = msecs; }
    // connectToPort() fails with this reason; an empty one lets it succeed.
    void setUnreachable(const QString &reason) { unreachable = reason; }
    // waitForConnected() never succeeds and gives no reason, as a connection still being made.
    void setNeverStands(bool never) { neverStands = never; }
    // The index-th command ends as given instead of by its answer.
    void setExchange(int index, const Exchange &exchange) { exchanges.insert(index, exchange); }
    // From the index-th command on the link is gone: those commands do not reach the instrument
    // (they are not logged as written), get no answer and end LinkLost with this reason.
    void loseFrom(int index, const QString &reason)
    {
        lostFrom = index;
        lostReason = reason;
    }

    bool connectToPort(const QString &) override
    {
        setErrorString(unreachable);
        return unreachable.isEmpty();
    }
    bool waitForConnected(int msecs) override
    {
        if (!neverStands)
            return OvraBasePort::waitForConnected(msecs);
        QThread::msleep(ulong(qMax(0, msecs)));
        return false;
    }
    void write(const QByteArray &command) override
    {
        beginExchange();
        const int index = count++;
        answer.clear();
        scripted = true;
        Exchange coming; // how this exchange ends
        if (lostFrom >= 0 && index >= lostFrom) {
            coming.outcome = Outcome::LinkLost;
            coming.reason = lostReason;
        } else {
            if (written)
                written->append(command);
            if (exchanges.contains(index)) {
                coming = exchanges.value(index);
                for (const QByteArray &piece : coming.dropped)
                    addDropped(piece);
            } else {
                scripted = false;
                if (answers.contains(command))
                    coming.answer = answers.value(command);
                else if (!otherAnswers.isEmpty())
                    coming.answer = otherAnswers.at(next++ % otherAnswers.size());
            }
        }
        if (answerDelay < 0) {
            arrive(coming);
            return;
        }
        QTimer::singleShot(answerDelay, this, [this, coming, index] {
            if (index == count - 1)
                arrive(coming);
        });
    }
    bool waitForReadyRead(int) override
    {
        if (scripted)
            return outcome() == Outcome::Answered;
        if (answer.endsWith('\n'))
            setOutcome(Outcome::Answered);
        return answer.endsWith('\n');
    }
    QByteArray read() override { return answer; }
    void close() override {}

private:
    void arrive(const Exchange &coming)
    {
        answer = coming.answer;
        if (scripted) {
            if (coming.outcome == Outcome::LinkLost)
                setErrorString(coming.reason);
            setOutcome(coming.outcome, coming.hint);
        } else if (answerDelay >= 0 && answer.endsWith('\n')) {
            setOutcome(Outcome::Answered);
        }
        if (answerDelay >= 0 && outcome() == Outcome::Answered)
            emit readyRead();
    }

    QMap<QByteArray, QByteArray> answers;
    QByteArrayList otherAnswers;
    QByteArrayList *written;
    QString unreachable;
    bool neverStands = false;
    int answerDelay = -1; // synchronous
    QMap<int, Exchange> exchanges;
    int lostFrom = -1;
    QString lostReason;
    int count = 0;
    bool scripted = false;
    int next = 0;
    QByteArray answer;
};

#endif // TESTS_FAKEPORT_H
