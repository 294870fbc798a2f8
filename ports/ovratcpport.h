// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRATCPPORT_H
#define OVRATCPPORT_H

#include "blockingdescriptor.h"
#include "lineend.h"
#include "linksettle.h"
#include "ovrabaseport.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

// A TCP link address taken apart. "host:port" is split at every ":": the host is the first part,
// the port the second read as a decimal number from 0 to 65535 (0 when it is none), 10001 when
// there is no second part; further parts are ignored. An IPv6 literal has colons of its own: it
// is given in brackets, "[::1]:5025", "[fe80::1%eth0]" (port 10001), or bare without a port,
// "::1" (port 10001). portGiven tells whether the address named a port.
struct TcpAddress
{
    QString host;
    quint16 port = 0;
    bool portGiven = false;
};
TcpAddress splitTcpAddress(const QString &address);

// The host and port as one address that splitTcpAddress() takes apart again: an IPv6 host in
// brackets, "[::1]:5025"; "host:port" otherwise.
QString joinTcpAddress(const QString &host, const QString &port);

// The link for instruments reached over TCP: through a serial-to-Ethernet module (XPORT, line end
// CR LF) or on an instrument's raw SCPI socket (port 5025, line end LF). The command goes out in
// one piece, ended by the link's line end; the answer is what comes back up to and including the
// first line feed, with or without a carriage return before it, whichever line end the link has
// (an instrument that answers CR LF on an LF link is understood, and the reverse). Whatever
// follows that line end belongs to no command and is dropped (droppedAfterAnswer()). The address
// is "host:port"; without a port part the port is 10001, a port part that is not a number from 0
// to 65535 gives port 0 (which cannot connect).
//
// Signal-driven use carries one exchange per port: the command is held until the connection
// stands and has been listened to for a moment, readyRead() comes once the answer is complete,
// then the port closes itself. What comes before the command went out is dropped, one piece per
// line in droppedBeforeCommand(): a module without a flush on connect hands over at once what the
// instrument said while no connection was open, such as the late answer to an earlier command.
// An answer that never completes gives no readyRead(); read() then returns what came.
// Synchronous use keeps the connection open for any number of exchanges until close(). Once
// connected, its exchanges go straight through the socket's descriptor (BlockingDescriptor).
class OvraTcpPort : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraTcpPort(bool synchronous, LineEnd lineEnd = LineEnd::CrLf);

    // Starts connecting to the host and port of address. Returns false only for an address
    // without a host; whether the connection comes about shows later.
    bool connectToPort(const QString &address) override;
    // Blocks until the connection stands, fails, or msecs have passed. Returns whether it stands;
    // when it failed, errorString() says why (refused, host not found, no route, or "no answer
    // from HOST:PORT within 30 s" when nothing came back 30 s after connectToPort(): the packets
    // are dropped on their way). When the time is up while the connection is still being made
    // (and those 30 s are not over), returns false with an empty errorString() and the attempt
    // goes on: call again to wait longer. Runs the calling thread's events meanwhile.
    bool waitForConnected(int msecs) override;
    // Sends the trimmed command with the link's line end at once if connected. Signal-driven, it is held
    // and sent once the connection stands and has been listened to; synchronous, it is lost. In synchronous use
    // what waits on the connection is dropped first, one piece per line in
    // droppedBeforeCommand(): what followed the last answer's line end, lines nobody asked for.
    // After an exchange that ended without its answer (time-out, an answer beyond the size
    // limit) the link is out of step: it then first waits until the line has been quiet for a
    // settle time (see linksettle.h), so that the rest of that answer is dropped, not taken for
    // the answer to this command. In step with nothing waiting it only looks, without waiting.
    void write(const QByteArray &command) override;
    // Collects the answer until its line end (true) or until msecs have passed or the connection
    // has gone (false). Synchronous, a wait that ended on a carriage return looks up to 500 ms
    // longer for its line feed, which read() then holds; the exchange still timed out.
    bool waitForReadyRead(int msecs) override;
    // The answer with its line end; when none came, the bytes that came; empty when nothing came.
    QByteArray read() override;
    // Closes the connection if it is open.
    void close() override;
    // Empty once the current command went out, otherwise "Communication error.".
    QString result() override;
    // The link's line end, CR LF or LF.
    QByteArray answerEnd() const override { return lineEnd; }
    // What came after the answer's line end with it, one piece per line: no part of the answer.
    // Signal-driven, nothing else reports it, as the port closes itself with the answer;
    // synchronous, the next write() drops it into droppedBeforeCommand().
    QByteArrayList droppedAfterAnswer() const override;

private slots:
    void connected();
    void socketReadyRead();
    // Signal-driven: sends the held command once the connection stands and was listened to.
    void sendHeld();

private:
    // Through the socket (signal-driven use, or no descriptor in use yet), while the answer is not
    // complete: moves what the socket holds into received, up to the first line end; returns
    // whether the answer is now complete.
    bool collect();
    void noteConnectionProblem();
    void noAnswerInTime();

    // Synchronous use through the descriptor. Each returns false once the connection is gone;
    // the socket is then closed and errorString() says why.
    bool makeDescriptorBlocking();
    // Also false when a stop came while the line settled (outcome NotSent, the connection stays).
    bool dropBeforeCommand();
    // Appends what the connection brings to bytes: with msecs 0 all that is there now (up to the
    // answer limit), otherwise the first chunk that comes within msecs (nothing when none came).
    bool takeLate(int msecs, QByteArray *bytes);
    bool sendCommand();
    bool receiveAnswer(const class AnswerWait &wait);
    bool appendReceived(const char *bytes, qint64 count);
    // The descriptor found the connection gone.
    void connectionLost();

    bool synchronous;
    QByteArray lineEnd;
    bool commandSent;
    bool answerComplete;
    QByteArray command;
    QByteArray received;
    // What came after the answer's line end, dropped before the next command.
    QByteArray afterAnswer;
    // The last exchange ended without its answer: more of it may still come.
    bool outOfStep = false;
    // Signal-driven: what came before the command went out, and the listening on a fresh
    // connection that holds the command back.
    LateBytes beforeCommand;
    QTimer freshListen;
    QElapsedTimer listenClock;
    int listenQuietMsecs = 0;
    QString peer;
    QTcpSocket socket;
    QElapsedTimer connectClock;
    BlockingDescriptor descriptor; // synchronous use, once connected
};

#endif // OVRATCPPORT_H
