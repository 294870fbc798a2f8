// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRABASEPORT_H
#define OVRABASEPORT_H

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <functional>

// The line terminator of the serial and TCP links.
extern const QByteArray EndOfLine;

// The one abstract device port through which the window and the script runner talk to an
// instrument. A port is created without a parent and owned by its creator, which deletes it.
//
// Calling order: construct; connectToPort() once; in synchronous use waitForConnected() before the
// first write(); then per exchange write() followed by read() or result(); finally close() and
// delete. A port and its device belong to the thread that created them.
//
// Signal-driven use (synchronous false) needs an event loop: the port emits readyRead() when an
// answer can be read. Synchronous use (synchronous true) emits nothing of its own; the caller
// blocks in waitForReadyRead().
class OvraBasePort : public QObject
{
    Q_OBJECT

public:
    explicit OvraBasePort(QObject *parent = nullptr);
    ~OvraBasePort() override;

    // Binds the port to the address and opens it, or starts opening it. Returns false when the
    // address cannot be used or the device cannot be opened at once, and errorString() then says
    // why; otherwise true.
    virtual bool connectToPort(const QString &address) = 0;

    // Blocks until the link can carry a command or msecs have passed. Returns true when the link
    // stands; otherwise false, and errorString() says why, or is empty while the link is still
    // being made (a later call may still succeed). The default suits links that open at
    // once in connectToPort(): it returns at once, true unless connectToPort() failed.
    virtual bool waitForConnected(int msecs);

    // Starts one exchange: frames the command for the link and sends it. Discards the answer and
    // verdict of the previous exchange, and whatever came after that answer.
    virtual void write(const QByteArray &command) = 0;

    // Synchronous use: blocks until the answer is complete or the link's wait rule ends. Returns
    // true when a complete answer is there; false when the wait ended without one (silence, an
    // answer cut short, a link that has gone). Either way read() then returns what came.
    virtual bool waitForReadyRead(int msecs) = 0;

    // Returns the answer bytes collected for the current exchange; may be empty, or only part of
    // an answer when no complete one came. After a wait that ended on a carriage return, a line
    // feed that came just after the wait is included (the outcome stays TimedOut), so that the
    // explanation sees every byte that came.
    virtual QByteArray read() = 0;

    // Closes or releases the link. Harmless when the link is not open, also when called twice.
    virtual void close() = 0;

    // The port's verdict on the current exchange when no answer came in time: empty when the
    // command was delivered and silence is acceptable, otherwise a failure text for the operator.
    // Never contains the answer. The default is empty.
    virtual QString result();

    // How the current exchange ended, as the last waitForReadyRead() found it (synchronous use) or
    // as it stands now (signal-driven use, e.g. when the caller's answer time-out has passed).
    enum class Outcome {
        Answered,   // a complete answer came
        TimedOut,   // the wait ended without a complete answer: the rest may still come, late
        EchoFailed, // the echo was wrong or missing: the instrument may have read another command
        LinkLost,   // the link that stood has gone; errorString() says why; nothing more passes
        NotSent     // the command did not leave, and nothing is awaited: a stop came while
                    // write() waited for the line to fall quiet, or (errorString() set) the
                    // link was found lost before the command went out
    };
    Outcome outcome() const;

    // The line end that completes an answer on this link ("\r\n" unless the link says otherwise);
    // empty for a link whose answers end by other means (a bus). explainIncompleteAnswer() reads
    // what came of an incomplete answer against it.
    virtual QByteArray answerEnd() const;

    // A further word on the outcome for the operator, such as the likely cause of a missing echo
    // and where to change it; empty when there is none.
    QString outcomeHint() const;

    // What the link dropped before the current command went out, one piece each: the late rest
    // of an earlier answer, or lines no command asked for. Never part of the current answer.
    // Cleared by write().
    QByteArrayList droppedBeforeCommand() const;

    // What came after the current answer's line end, one piece per line: lines nobody asked
    // for, glued to the answer. Signal-driven use reads it with the answer, as nothing else
    // reports it; synchronous use finds it in the next droppedBeforeCommand() instead. The
    // default is none, for links whose answers end by other means.
    virtual QByteArrayList droppedAfterAnswer() const;

    // Bytes of the current exchange that are neither its answer nor a dropped piece, but are
    // shown in the outcome's hint: what broke the serial echo. The default is none.
    virtual qint64 bytesInHint() const;

    // A stop its owner may request while write() waits for the line to fall quiet before a
    // command (see linksettle.h): called in the port's thread, in slices of at most
    // stopSliceMsecs; when it returns true the wait ends and the command is not sent (outcome
    // NotSent). Without one the wait runs its course.
    void setStopCheck(std::function<bool()> check) { stopCheck = std::move(check); }

    // Why the link cannot be opened or does not stand, for the operator (a serial port missing or
    // busy, a connection refused or not made in time, a library or resource missing); empty while
    // nothing is wrong.
    QString errorString() const;

signals:
    // Emitted in signal-driven use when an answer can be read with read().
    void readyRead();
    // One diagnostic line for the log.
    void debug(QString message);

protected:
    // The command as a line of the command language: white space removed at both ends, then
    // EndOfLine.
    static QByteArray framedLine(const QByteArray &command);

    // Records why the link cannot be used; an empty text means it can.
    void setErrorString(const QString &reason);

    // For write(): a new exchange has no outcome yet (TimedOut until an answer completes), no
    // hint and nothing dropped.
    void beginExchange();
    void setOutcome(Outcome outcome, const QString &hint = QString());
    void addDropped(const QByteArray &piece);
    // Whether the owner asked for a stop (setStopCheck()).
    bool stopWanted() const { return stopCheck && stopCheck(); }

private:
    std::function<bool()> stopCheck;
    QString reason;
    Outcome exchangeOutcome = Outcome::TimedOut;
    QString hint;
    QByteArrayList dropped;
};

#endif // OVRABASEPORT_H
