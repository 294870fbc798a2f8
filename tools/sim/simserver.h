// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SIMSERVER_H
#define SIMSERVER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QHostAddress;
class QSocketNotifier;
class QTimer;
class SimInstrument;

// Faults and traces the simulator can be asked for.
struct SimOptions
{
    bool noEcho = false;
    bool wrongEcho = false;     // echo letters with their case swapped
    int echoStopAfter = -1;     // echo only so many bytes of each command, then fall silent
    bool silent = false;        // never answer
    bool split = false;         // write each answer in several pieces with short pauses
    int splitAnswerMs = -1;     // write each answer in two halves, so many milliseconds apart
    bool noLineEnd = false;     // answers without their line end
    bool lfOnly = false;        // answers end with a line feed alone
    bool log = false;           // trace the traffic on stderr
    bool endless = false;       // after the first command line, send digits without a line end
                                // for as long as the client stays
    int resetAfter = -1;        // TCP: handle so many lines, reset the connection on the next one
};

// One connection to the instrument: cuts the incoming bytes into command lines, echoes (serial
// only) and writes the instrument's answers, in order.
class SimLink : public QObject
{
    Q_OBJECT

public:
    SimLink(const QString &name, bool serial, SimInstrument *instrument, const SimOptions &options,
            QObject *parent = nullptr);

    // Lines longer than this are dropped whole.
    static const int maxLineLength = 64 * 1024;

protected:
    void received(const QByteArray &bytes);
    void log(const QString &text) const;
    virtual void send(const QByteArray &bytes) = 0;
    // Bytes written but not yet taken by the client.
    virtual qint64 pendingOutput() const = 0;
    // Drops the connection with a reset; only the TCP side can.
    virtual void resetConnection() {}

private:
    void queue(const QByteArray &bytes);
    void answerLine();
    void sendNextPiece();
    void sendEndless();

    QString name;
    bool serial;
    SimInstrument *instrument;
    SimOptions options;
    QByteArray line;
    bool dropping = false;       // the current line grew too long; wait for its end
    int echoed = 0;              // bytes echoed of the current line
    bool echoCut = false;        // the echo of the current line stopped; it gets no answer
    QList<QByteArray> pieces;    // output held back while a split answer is paced
    QTimer *pacer;
    QTimer *flooder = nullptr;   // drives the endless answer
    int linesHandled = 0;
};

// A link over a non-blocking descriptor, the pseudo-terminal's master or an accepted TCP
// connection: each readiness is served with one read, and output goes straight to the descriptor
// in one write; only what the kernel does not take is held back for the write notifier. That keeps
// an exchange at the few system calls a plain peer needs (no extra wake-up of the event loop).
class SimFdLink : public SimLink
{
    Q_OBJECT

public:
    ~SimFdLink() override;

protected:
    SimFdLink(const QString &name, bool serial, SimInstrument *instrument, const SimOptions &options,
              QObject *parent);

    // Takes the descriptor over (made non-blocking, closed with the link) and starts serving it.
    void serve(int descriptor);
    int descriptor() const { return fd; }
    // Stops serving and closes the descriptor.
    void closeDescriptor();
    void setReading(bool enabled);
    // The other side is gone (errorNumber 0: it closed its end) or reading failed.
    virtual void readFailed(int errorNumber) = 0;

    void send(const QByteArray &bytes) override;
    qint64 pendingOutput() const override { return output.size() - written; }

private:
    void readAvailable();
    void writePending();

    int fd = -1;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QByteArray output;   // held back: the kernel did not take it yet
    int written = 0;     // bytes of output already written
};

// The serial side: the master of a pseudo-terminal whose slave the link under test opens.
class SimPtyLink : public SimFdLink
{
    Q_OBJECT

public:
    SimPtyLink(SimInstrument *instrument, const SimOptions &options, QObject *parent = nullptr);
    ~SimPtyLink() override;

    // Opens the pseudo-terminal in raw mode. Returns false and sets error when that fails.
    bool open(QString *error);
    QString devicePath() const;

protected:
    void readFailed(int errorNumber) override;

private:
    int slave = -1;   // held open so the master does not see a hang-up between clients
    QString path;
};

// The TCP side: one link per accepted connection, no echo. It deletes itself when the client
// leaves.
class SimTcpLink : public SimFdLink
{
    Q_OBJECT

public:
    SimTcpLink(int descriptor, SimInstrument *instrument, const SimOptions &options,
               QObject *parent = nullptr);

protected:
    void readFailed(int errorNumber) override;
    void resetConnection() override;
};

// Accepts TCP connections and gives each a link to the shared instrument.
class SimTcpServer : public QObject
{
    Q_OBJECT

public:
    SimTcpServer(SimInstrument *instrument, const SimOptions &options, QObject *parent = nullptr);

    // Listens on address:port (0 picks a free port). Returns false and sets error when that fails.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

private:
    void accepted(qintptr descriptor);

    class Listener;
    Listener *server;
    SimInstrument *instrument;
    SimOptions options;
};

#endif // SIMSERVER_H
