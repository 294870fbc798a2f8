// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovratcpport.h"

#include "answerwait.h"
#include "linksettle.h"

#include <QHostAddress>
#include <QEventLoop>
#include <QTimer>
#include <QStringList>

namespace {
const quint16 defaultTcpPort = 10001;
// An answer that grows beyond this without a line end is not collected further: a peer that
// floods the link must not fill the memory. The rest is drained before the next command.
const int longestAnswer = 16 * 1024 * 1024;
// A command that cannot be sent whole within this time (a peer that takes no more bytes) ends the
// connection: half a command must not stay on the link for the next one to follow.
const int sendWaitMsecs = 2000;
// A connection that no answer has made or refused by now is given up: packets to the host are
// dropped on their way (a module switched off behind a switch, a filter). The script's connect
// wait is as long.
const int connectAnswerMsecs = 30000;
// A module that kept the instrument's output while no connection was open hands it over as soon
// as a connection stands: it comes about one round trip later, and the connect took about one.
// Signal-driven, the link listens twice that long (within these bounds) and on until the line
// has been quiet that long, before the command goes out; a peer that talks on holds the command
// at most freshListenLimitMsecs, well within the window's shortest answer time-out (500 ms).
const int freshQuietMinMsecs = 50;
const int freshQuietMaxMsecs = 200;
const int freshListenLimitMsecs = 400;

// A host that is an IPv6 literal, scope included ("fe80::1%eth0"): its colons are its own.
bool isIpv6Literal(const QString &host)
{
    QHostAddress literal;
    return host.count(QLatin1Char(':')) >= 2 && literal.setAddress(host)
           && literal.protocol() == QAbstractSocket::IPv6Protocol;
}
}

TcpAddress splitTcpAddress(const QString &address)
{
    TcpAddress split;
    split.port = defaultTcpPort;
    QString portPart;
    if (address.startsWith(QLatin1Char('['))) {
        const int close = address.indexOf(QLatin1Char(']'));
        if (close < 0) {
            split.host = address; // cannot be resolved: the reason names it as given
            return split;
        }
        split.host = address.mid(1, close - 1);
        const QString rest = address.mid(close + 1);
        if (rest.isEmpty())
            return split;
        // "[::1]5025" or "[::1]:" still name a port, one that cannot be used.
        split.portGiven = true;
        if (rest.startsWith(QLatin1Char(':')))
            portPart = rest.mid(1).section(QLatin1Char(':'), 0, 0);
    } else if (isIpv6Literal(address)) {
        split.host = address;
        return split;
    } else {
        const QStringList parts = address.split(QLatin1Char(':'));
        split.host = parts.at(0);
        if (parts.size() < 2)
            return split;
        split.portGiven = true;
        portPart = parts.at(1);
    }
    split.port = portPart.toUShort(); // 0 when it is no number in range
    return split;
}

QString joinTcpAddress(const QString &host, const QString &port)
{
    const bool bracketed = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    QString joined = bracketed ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (!port.isEmpty())
        joined += QLatin1Char(':') + port;
    return joined;
}

OvraTcpPort::OvraTcpPort(bool synchronous, LineEnd lineEnd)
    : synchronous(synchronous)
    , lineEnd(lineEndBytes(lineEnd))
    , commandSent(false)
    , answerComplete(false)
{
    if (!synchronous) {
        connect(&socket, &QTcpSocket::connected, this, &OvraTcpPort::connected);
        connect(&socket, &QTcpSocket::readyRead, this, &OvraTcpPort::socketReadyRead);
        freshListen.setSingleShot(true);
        connect(&freshListen, &QTimer::timeout, this, &OvraTcpPort::sendHeld);
        // The connection that stood goes before the answer is complete (also while the link
        // listened before the command).
        connect(&socket, &QAbstractSocket::errorOccurred, this, [this] {
            if ((!commandSent && !listenClock.isValid()) || answerComplete)
                return;
            noteConnectionProblem();
            setOutcome(Outcome::LinkLost);
        });
    }
}

bool OvraTcpPort::connectToPort(const QString &address)
{
    const TcpAddress split = splitTcpAddress(address);
    commandSent = false;
    listenClock.invalidate();
    descriptor.detach();
    peer = joinTcpAddress(split.host, QString::number(split.port));
    if (split.host.isEmpty()) {
        setErrorString(tr("No host is given."));
        return false;
    }
    setErrorString(QString());
    connectClock.start();
    // Synchronous use reads and writes the descriptor itself: unbuffered, the socket never takes
    // bytes into a buffer of its own (as it would in the event loop of the connect wait).
    const QIODevice::OpenMode mode = synchronous ? QIODevice::ReadWrite | QIODevice::Unbuffered
                                                 : QIODevice::ReadWrite;
    socket.connectToHost(split.host, split.port, mode, QAbstractSocket::AnyIPProtocol);
    return true;
}

bool OvraTcpPort::waitForConnected(int msecs)
{
    if (socket.state() != QAbstractSocket::ConnectedState
        && socket.state() != QAbstractSocket::UnconnectedState) {
        // Through an event loop of the calling thread rather than the socket's own wait, which
        // gives the attempt up when its time is over: a caller may wait in slices and look for a
        // stop in between, while the connection is still being made.
        QEventLoop loop;
        QTimer slice;
        slice.setSingleShot(true);
        connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(&socket, &QAbstractSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState)
                loop.quit();
        });
        const qint64 answerLeft = connectAnswerMsecs - connectClock.elapsed();
        slice.start(int(qBound(qint64(0), qint64(msecs), qMax(qint64(0), answerLeft))));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (socket.state() != QAbstractSocket::ConnectedState
            && socket.state() != QAbstractSocket::UnconnectedState
            && connectClock.elapsed() >= connectAnswerMsecs) {
            noAnswerInTime();
            socket.abort();
        }
    }
    switch (socket.state()) {
    case QAbstractSocket::ConnectedState:
        setErrorString(QString());
        return true;
    case QAbstractSocket::UnconnectedState:
        noteConnectionProblem();
        return false;
    default:
        return false; // still connecting: no reason yet
    }
}

void OvraTcpPort::noteConnectionProblem()
{
    if (!errorString().isEmpty())
        return;
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        setErrorString(tr("The connection to %1 was refused.").arg(peer));
        break;
    case QAbstractSocket::HostNotFoundError:
        setErrorString(tr("Host of %1 not found.").arg(peer));
        break;
    case QAbstractSocket::SocketTimeoutError:
        noAnswerInTime();
        break;
    case QAbstractSocket::RemoteHostClosedError:
        setErrorString(tr("%1 closed the connection.").arg(peer));
        break;
    default:
        setErrorString(tr("No connection to %1: %2").arg(peer, socket.errorString()));
        break;
    }
}

void OvraTcpPort::noAnswerInTime()
{
    // Neither accepted nor refused: nothing came back at all.
    setErrorString(tr("no answer from %1 within %2 s").arg(peer).arg(connectAnswerMsecs / 1000));
}

void OvraTcpPort::write(const QByteArray &bytes)
{
    beginExchange();
    received.clear();
    answerComplete = false;
    command = bytes.trimmed() + lineEnd;
    commandSent = false;
    if (socket.state() != QAbstractSocket::ConnectedState)
        return;
    if (synchronous) {
        // The late rest of an earlier answer, or a line nobody asked for, may wait in the socket;
        // it must not pass for the answer to this command.
        if (!makeDescriptorBlocking() || !dropBeforeCommand()) {
            // Lost (or stopped) before the send: the command certainly did not leave.
            setOutcome(Outcome::NotSent);
            return;
        }
        commandSent = sendCommand();
        return;
    }
    sendHeld();
}

bool OvraTcpPort::makeDescriptorBlocking()
{
    if (descriptor.isAttached())
        return true;
    if (descriptor.attach(int(socket.socketDescriptor()), sendWaitMsecs))
        return true;
    connectionLost();
    return false;
}

bool OvraTcpPort::dropBeforeCommand()
{
    LateBytes late;
    late.add(afterAnswer);
    afterAnswer.clear();
    // In step with nothing left over, this is one read that finds nothing: the fast path.
    QByteArray waiting;
    bool open = takeLate(0, &waiting);
    late.add(waiting);
    // Out of step, or part of a line under way: the rest may still be coming; it is taken until
    // the line has been quiet for the settle time.
    bool settled = true;
    if (open && (outOfStep || late.partialLine())) {
        settled = settleLine([this, &open](int msecs) {
            QByteArray bytes;
            open = open && takeLate(msecs, &bytes);
            return bytes;
        }, &late, [this] { return stopWanted(); });
    }
    // Stopped while settling: still out of step for whatever comes next.
    outOfStep = !settled;
    for (const QByteArray &piece : late.pieces())
        addDropped(piece);
    if (open && (!settled || stopWanted())) {
        setOutcome(Outcome::NotSent);
        return false;
    }
    return open;
}

bool OvraTcpPort::takeLate(int msecs, QByteArray *bytes)
{
    char rest[65536];
    // Without waiting: everything that is there, up to the answer limit (a peer that floods the
    // link is then left to the bounded settle). Waiting: the first chunk that comes.
    for (qint64 taken = 0; taken < longestAnswer;) {
        const qint64 count = descriptor.receive(rest, sizeof rest, msecs);
        if (count < 0) {
            connectionLost();
            return false;
        }
        if (count == 0)
            return true;
        bytes->append(rest, int(count));
        taken += count;
        if (msecs > 0)
            return true;
    }
    return true;
}

bool OvraTcpPort::sendCommand()
{
    if (descriptor.send(command))
        return true;
    connectionLost();
    return false;
}

bool OvraTcpPort::receiveAnswer(const AnswerWait &wait)
{
    char chunk[4096];
    for (;;) {
        const int left = wait.remaining();
        const qint64 count = descriptor.receive(chunk, sizeof chunk, left);
        if (count < 0) {
            connectionLost();
            return false;
        }
        if (count > 0) {
            if (appendReceived(chunk, count))
                return true;
            if (received.size() >= longestAnswer)
                return false; // the rest is drained before the next command
        } else if (left == 0) {
            return false;
        }
    }
}

bool OvraTcpPort::appendReceived(const char *bytes, qint64 count)
{
    const int searchFrom = received.size();
    received.append(bytes, int(count));
    const int end = received.indexOf('\n', searchFrom);
    if (end < 0)
        return false;
    // What came after the line end belongs to no command: dropped, with a record, before the next.
    afterAnswer = received.mid(end + 1);
    received.truncate(end + 1);
    answerComplete = true;
    setOutcome(Outcome::Answered);
    return true;
}

void OvraTcpPort::connectionLost()
{
    const int error = descriptor.error();
    if (error == 0)
        setErrorString(tr("%1 closed the connection.").arg(peer));
    else
        setErrorString(tr("No connection to %1: %2").arg(peer, qt_error_string(error)));
    descriptor.detach();
    socket.abort();
}

bool OvraTcpPort::collect()
{
    const QByteArray arrived = socket.readAll();
    if (received.size() >= longestAnswer)
        return false; // beyond the limit, what comes is dropped
    return appendReceived(arrived.constData(), arrived.size());
}

bool OvraTcpPort::waitForReadyRead(int msecs)
{
    if (outcome() == Outcome::NotSent)
        return false; // nothing went out, nothing is awaited
    const AnswerWait wait(msecs);
    if (answerComplete)
        return true;
    // Unless the answer completes, what is left of it may still come: the link is out of step.
    outOfStep = true;
    if (descriptor.isAttached()) {
        if (receiveAnswer(wait)) {
            outOfStep = false;
            return true;
        }
        // A CR at the end may be the first half of a CR LF whose LF is on its way: which of them
        // it is decides what the time-out is put down to. One look for the next byte, no longer
        // than a line is given to fall quiet, heeding a stop; an LF joins what came (still not in
        // time), another byte waits for the next command's drop.
        if (descriptor.isAttached() && received.endsWith('\r') && received.size() < longestAnswer) {
            QElapsedTimer look;
            look.start();
            char next = 0;
            qint64 count = 0;
            for (qint64 left = settleQuietMsecs; count == 0 && left > 0 && !stopWanted();
                 left = settleQuietMsecs - look.elapsed())
                count = descriptor.receive(&next, 1, int(qMin(qint64(left), qint64(stopSliceMsecs))));
            if (count < 0)
                connectionLost();
            else if (count > 0 && next == '\n')
                received += next;
            else if (count > 0)
                afterAnswer += next;
        }
    } else {
        while (socket.isOpen()) {
            if (collect()) {
                outOfStep = false;
                return true;
            }
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            if (wait.isOver() || received.size() >= longestAnswer)
                return false;
            socket.waitForReadyRead(wait.remaining());
        }
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        noteConnectionProblem();
        setOutcome(Outcome::LinkLost);
        // A connection that is gone (refused, reset, closed) ends the wait at once.
        if (received.isEmpty())
            wait.waitOut();
    }
    return false;
}

QByteArray OvraTcpPort::read()
{
    return received;
}

void OvraTcpPort::close()
{
    freshListen.stop();
    descriptor.detach();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.close();
}

QString OvraTcpPort::result()
{
    return commandSent ? QString() : tr("Communication error.");
}

void OvraTcpPort::connected()
{
    listenQuietMsecs = int(qBound(qint64(freshQuietMinMsecs), 2 * connectClock.elapsed(),
                                  qint64(freshQuietMaxMsecs)));
    listenClock.start();
    freshListen.start(listenQuietMsecs);
}

void OvraTcpPort::sendHeld()
{
    if (commandSent || command.isEmpty() || freshListen.isActive()
        || socket.state() != QAbstractSocket::ConnectedState)
        return;
    for (const QByteArray &piece : beforeCommand.pieces())
        addDropped(piece);
    beforeCommand = LateBytes();
    commandSent = true;
    socket.write(command);
    socket.flush();
}

QByteArrayList OvraTcpPort::droppedAfterAnswer() const
{
    LateBytes after;
    after.add(afterAnswer);
    return after.pieces();
}

void OvraTcpPort::socketReadyRead()
{
    if (!commandSent) {
        // No command has gone out on this connection: what comes is no answer to it.
        beforeCommand.add(socket.readAll());
        if (freshListen.isActive()) {
            const qint64 left = freshListenLimitMsecs - listenClock.elapsed();
            freshListen.start(int(qBound(qint64(0), left, qint64(listenQuietMsecs))));
        }
        return;
    }
    if (answerComplete || !collect())
        return;
    emit readyRead();
    close();
}
