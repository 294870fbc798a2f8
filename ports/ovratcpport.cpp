#include "ovratcpport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {
const quint16 defaultTcpPort = 10001;
// An answer that grows beyond this without a line end is not collected further: a peer that
// floods the link must not fill the memory. Before a command, at most this much of a late rest
// is discarded, so that a flooding peer cannot hold the command back for ever.
const int longestAnswer = 16 * 1024 * 1024;
// A command that cannot be sent whole within this time (a peer that takes no more bytes) ends the
// connection: half a command must not stay on the link for the next one to follow.
const int sendWaitMsecs = 2000;

bool setTimeout(int descriptor, int option, int msecs)
{
    timeval time = {};
    time.tv_sec = msecs / 1000;
    time.tv_usec = (msecs % 1000) * 1000;
    return ::setsockopt(descriptor, SOL_SOCKET, option, &time, sizeof time) == 0;
}
}

TcpAddress splitTcpAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    TcpAddress split;
    split.host = parts.at(0);
    split.port = defaultTcpPort;
    if (parts.size() > 1)
        split.port = parts.at(1).toUShort(); // 0 when it is no number in range
    return split;
}

OvraTcpPort::OvraTcpPort(bool synchronous)
    : synchronous(synchronous)
    , commandSent(false)
    , answerComplete(false)
{
    if (!synchronous) {
        connect(&socket, &QTcpSocket::connected, this, &OvraTcpPort::connected);
        connect(&socket, &QTcpSocket::readyRead, this, &OvraTcpPort::socketReadyRead);
    }
}

bool OvraTcpPort::connectToPort(const QString &address)
{
    const TcpAddress split = splitTcpAddress(address);
    commandSent = false;
    blockingDescriptor = -1;
    peer = QStringLiteral("%1:%2").arg(split.host).arg(split.port);
    if (split.host.isEmpty()) {
        setErrorString(tr("No host is given."));
        return false;
    }
    setErrorString(QString());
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
        slice.start(qMax(0, msecs));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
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
        setErrorString(tr("No connection to %1 in time.").arg(peer));
        break;
    case QAbstractSocket::RemoteHostClosedError:
        setErrorString(tr("%1 closed the connection.").arg(peer));
        break;
    default:
        setErrorString(tr("No connection to %1: %2").arg(peer, socket.errorString()));
        break;
    }
}

void OvraTcpPort::write(const QByteArray &bytes)
{
    beginExchange();
    received.clear();
    answerComplete = false;
    command = framedLine(bytes);
    commandSent = false;
    if (socket.state() != QAbstractSocket::ConnectedState)
        return;
    if (synchronous) {
        // The late rest of an earlier answer still waits in the socket; it must not pass for
        // the answer to this command.
        commandSent = makeDescriptorBlocking() && discardLateRest() && sendCommand();
        return;
    }
    commandSent = true;
    socket.write(command);
    socket.flush();
}

bool OvraTcpPort::makeDescriptorBlocking()
{
    if (blockingDescriptor >= 0)
        return true;
    const int descriptor = int(socket.socketDescriptor());
    const int flags = descriptor < 0 ? -1 : ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !setTimeout(descriptor, SO_SNDTIMEO, sendWaitMsecs)) {
        connectionLost(errno);
        return false;
    }
    blockingDescriptor = descriptor;
    receiveTimeoutMsecs = -1;
    return true;
}

bool OvraTcpPort::discardLateRest()
{
    char rest[4096];
    for (qint64 discarded = 0; discarded < longestAnswer;) {
        const ssize_t count = ::recv(blockingDescriptor, rest, sizeof rest, MSG_DONTWAIT);
        if (count > 0) {
            discarded += count;
        } else if (count == 0) {
            connectionLost(0);
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        } else if (errno != EINTR) {
            connectionLost(errno);
            return false;
        }
    }
    return true;
}

bool OvraTcpPort::sendCommand()
{
    QElapsedTimer clock;
    clock.start();
    bool timeoutShortened = false;
    for (int sent = 0; sent < command.size();) {
        const ssize_t count = ::send(blockingDescriptor, command.constData() + sent,
                                     size_t(command.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR) {
            connectionLost(errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno);
            return false;
        }
        sent += int(qMax<ssize_t>(0, count));
        if (sent < command.size()) {
            // The whole command has the send wait, not each part of it.
            const qint64 left = sendWaitMsecs - clock.elapsed();
            if (left <= 0 || !setTimeout(blockingDescriptor, SO_SNDTIMEO, int(left))) {
                connectionLost(ETIMEDOUT);
                return false;
            }
            timeoutShortened = true;
        }
    }
    if (timeoutShortened && !setTimeout(blockingDescriptor, SO_SNDTIMEO, sendWaitMsecs)) {
        connectionLost(errno);
        return false;
    }
    return true;
}

bool OvraTcpPort::receiveAnswer(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    char chunk[4096];
    for (;;) {
        const int left = int(qMax<qint64>(0, msecs - clock.elapsed()));
        // A time-out of 0 would mean no time-out at all: with no time left, only what is there.
        if (left > 0 && left != receiveTimeoutMsecs) {
            if (!setTimeout(blockingDescriptor, SO_RCVTIMEO, left)) {
                connectionLost(errno);
                return false;
            }
            receiveTimeoutMsecs = left;
        }
        const ssize_t count = ::recv(blockingDescriptor, chunk, sizeof chunk, left > 0 ? 0 : MSG_DONTWAIT);
        if (count > 0) {
            if (appendReceived(chunk, count))
                return true;
            if (received.size() >= longestAnswer)
                return false;
        } else if (count == 0) {
            connectionLost(0);
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (left == 0)
                return false;
        } else if (errno != EINTR) {
            connectionLost(errno);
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
    received.truncate(end + 1);
    answerComplete = true;
    setOutcome(Outcome::Answered);
    return true;
}

void OvraTcpPort::connectionLost(int error)
{
    if (error == 0)
        setErrorString(tr("%1 closed the connection.").arg(peer));
    else
        setErrorString(tr("No connection to %1: %2").arg(peer, qt_error_string(error)));
    blockingDescriptor = -1;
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
    QElapsedTimer clock;
    clock.start();
    if (answerComplete)
        return true;
    if (blockingDescriptor >= 0) {
        if (receiveAnswer(msecs))
            return true;
    } else {
        while (socket.isOpen()) {
            if (collect())
                return true;
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            const qint64 left = msecs - clock.elapsed();
            if (left <= 0 || received.size() >= longestAnswer)
                return false;
            socket.waitForReadyRead(int(left));
        }
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        noteConnectionProblem();
        setOutcome(Outcome::LinkLost);
        // A connection that is gone (refused, reset, closed) ends the wait at once, yet the
        // exchange must still take its time: a script looping on a dead link would otherwise
        // report empty answers as fast as the processor allows.
        if (received.isEmpty() && clock.elapsed() < msecs)
            QThread::msleep(ulong(msecs - clock.elapsed()));
    }
    return false;
}

QByteArray OvraTcpPort::read()
{
    return received;
}

void OvraTcpPort::close()
{
    blockingDescriptor = -1;
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.close();
}

QString OvraTcpPort::result()
{
    return commandSent ? QString() : tr("Communication error.");
}

void OvraTcpPort::connected()
{
    commandSent = true;
    socket.write(command);
}

void OvraTcpPort::socketReadyRead()
{
    if (answerComplete || !collect())
        return;
    emit readyRead();
    close();
}
