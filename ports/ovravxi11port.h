// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRAVXI11PORT_H
#define OVRAVXI11PORT_H

#include "ovrabaseport.h"
#include "vxi11rpc.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A VXI-11 link address taken apart: "HOST[:PORT][/DEVICE]". HOST and PORT are read as the TCP
// link reads "host:port" (an IPv6 host in brackets); PORT is the instrument's portmapper, 111
// when none is given; DEVICE is the instrument's device name, "inst0" when none is given.
struct Vxi11Address
{
    QString host;
    quint16 portmapperPort = Portmap::defaultPort;
    QString device = QStringLiteral("inst0");
};
Vxi11Address splitVxi11Address(const QString &address);
// The address splitVxi11Address() takes apart again; the defaults are left out.
QString joinVxi11Address(const Vxi11Address &address);

// The link for LAN instruments that speak VXI-11 (ONC RPC over TCP, as LXI instruments do).
// Opening asks the portmapper for the core channel's port (GETPORT over TCP) and opens a link to
// the device there (create_link). A command goes out with device_write, trimmed, with a line feed
// and the END flag; the answer is read with device_read until the instrument marks its end (END)
// or sends a line feed (the term character), and read() gives it as the instrument sent it.
//
// An exchange that ended without its answer (synchronous: its wait; signal-driven: a write()
// before the answer came) leaves the instrument out of step. The next write() then first reads
// what the instrument has of the late answer and keeps it in droppedBeforeCommand(), with what
// the abandoned read brings, and clears the device (device_clear), which ends an answer still
// under way: a late answer never passes for the next command's. close() clears too, then ends the
// link on the instrument (destroy_link).
//
// Outcomes: an answer that came is Answered; silence (the instrument's I/O time-out) TimedOut; an
// error the instrument reports for a command EchoFailed, with the instrument's reason as the hint
// ("the device is locked by another link"); a connection that has gone, or a link the instrument
// no longer knows, LinkLost.
//
// Signal-driven use carries a command written before the link stands once it stands, and emits
// readyRead() when the answer is complete; it keeps reading until then or until close(). An
// opening that nothing answers within 30 s (a portmapper or core channel that takes the
// connection and stays silent) fails, as waitForConnected() says.
// Synchronous use blocks in waitForConnected(), write() (until the instrument took the command),
// waitForReadyRead() and close(), running the calling thread's events meanwhile.
class OvraVxi11Port : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraVxi11Port(bool synchronous);
    ~OvraVxi11Port() override;

    // Starts opening the link to the address (see Vxi11Address). Returns false only for an
    // address without a host.
    bool connectToPort(const QString &address) override;
    // Blocks until the link stands, cannot be made, or msecs have passed. Returns whether it
    // stands; when it cannot be made, errorString() says why (portmapper or core channel refused
    // or not answering, no VXI-11 service, the instrument's reason for refusing the link, or "no
    // answer from HOST within 30 s"). While it is still being made, returns false with an empty
    // errorString(): call again to wait longer.
    bool waitForConnected(int msecs) override;
    void write(const QByteArray &command) override;
    // Reads until the answer is complete (true), the wait is over, the instrument reports an
    // error, or the link is gone (false).
    bool waitForReadyRead(int msecs) override;
    QByteArray read() override;
    void close() override;
    // Empty once the instrument took the current command, otherwise "Communication error.".
    QString result() override;
    // Empty: an answer ends by the instrument's END mark (or at a line feed), not by a line end
    // alone.
    QByteArray answerEnd() const override { return QByteArray(); }

    // The operator's text for an error code of the instrument, e.g. "the device is locked by
    // another link".
    static QString errorText(quint32 code);

signals:
    // Internal: a reply was handled or a connection changed; a blocking wait looks again.
    void stepped();

private:
    enum class Phase { Closed, AskingPort, OpeningLink, Ready, Failed, Lost };

    void mapperConnected();
    void mapperReadyRead();
    void coreConnected();
    void coreReadyRead();
    void socketProblem(QTcpSocket *socket, bool mapper);

    // Sends one call on the core channel; returns its xid.
    quint32 call(quint32 procedure, const QByteArray &arguments);
    void handleCoreReply(const Rpc::Reply &reply);
    bool acceptedResults(const Rpc::Reply &reply, const QString &what);
    void linkMade(const Vxi11::CreateLinkResp &response);
    void writeDone(const Vxi11::WriteResp &response);
    void readDone(const Vxi11::ReadResp &response);

    void sendClear();
    void sendWrite();
    // toTermChar false: a read up to END only, of what an earlier exchange left behind.
    void sendRead(int ioTimeoutMsecs, bool toTermChar = true);
    void lateReadDone(const Rpc::Reply &reply);
    void noAnswerInTime();
    void sendDestroy();
    // The instrument reported an error code for the current command (reading: for its answer).
    void instrumentRefused(quint32 code, bool reading);
    void fail(const QString &reason);
    void lose(const QString &reason);
    // Blocks until done() holds or the deadline passes, running the thread's events.
    bool runUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline);
    bool pending() const { return awaited != 0; }

    const bool synchronous;
    Phase phase = Phase::Closed;
    Vxi11Address target;
    QString peer;
    QTcpSocket mapper;
    QTcpSocket core;
    Rpc::RecordReader mapperRecords;
    Rpc::RecordReader coreRecords;
    QElapsedTimer connectClock;
    QTimer connectGiveUp;

    quint32 nextXid;
    quint32 awaited = 0;          // xid of the call whose reply is awaited; 0 for none
    quint32 awaitedProcedure = 0;
    QSet<quint32> lateReads;      // reads of earlier exchanges: what they bring is dropped
    quint32 link = 0;             // the instrument's link id
    quint32 maxRecvSize = 0;

    QByteArray command;
    bool commandQueued = false;   // signal-driven: written before the link stood
    bool commandSent = false;     // the instrument took the command
    bool answerComplete = false;
    bool readFinished = false;    // the last device_read has its reply
    quint32 lastReadError = 0;
    QByteArray received;
    bool outOfStep = false;       // an exchange ended without its answer: clear before the next
};

#endif // OVRAVXI11PORT_H
