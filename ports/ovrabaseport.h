#ifndef OVRABASEPORT_H
#define OVRABASEPORT_H

#include <QByteArray>
#include <QObject>
#include <QString>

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
    // address cannot be used or the device cannot be opened at once, otherwise true.
    virtual bool connectToPort(const QString &address) = 0;

    // Blocks until the link can carry a command or msecs have passed. Links that open at once in
    // connectToPort() return immediately.
    virtual void waitForConnected(int msecs) = 0;

    // Starts one exchange: frames the command for the link and sends it. Discards the answer and
    // verdict of the previous exchange.
    virtual void write(const QByteArray &command) = 0;

    // Synchronous use only: blocks until the answer is complete or the link's wait rule ends;
    // afterwards read() returns what was collected.
    virtual void waitForReadyRead(int msecs) = 0;

    // Returns the answer bytes collected for the current exchange; may be empty.
    virtual QByteArray read() = 0;

    // Closes or releases the link. Harmless when the link is not open.
    virtual void close() = 0;

    // The port's verdict on the current exchange when no answer came in time: empty when the
    // command was delivered and silence is acceptable, otherwise a failure text for the operator.
    // Never contains the answer.
    virtual QString result() = 0;

    // A pending set-up error text; empty by default.
    virtual QString errorString();

signals:
    // Emitted in signal-driven use when an answer can be read with read().
    void readyRead();
    // One diagnostic line for the log.
    void debug(QString message);
};

#endif // OVRABASEPORT_H
