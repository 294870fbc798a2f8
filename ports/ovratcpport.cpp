#include "ovratcpport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QStringList>
#include <QThread>

namespace {
const quint16 defaultTcpPort = 10001;
// An answer that grows beyond this without a line end is not collected further: a peer that
// floods the link must not fill the memory.
const int longestAnswer = 16 * 1024 * 1024;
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
    peer = QStringLiteral("%1:%2").arg(split.host).arg(split.port);
    if (split.host.isEmpty()) {
        setErrorString(tr("No host is given."));
        return false;
    }
    setErrorString(QString());
    // Blocking use writes straight to the socket; buffered, every write would wake the thread's
    // event dispatcher twice (write notifier on, then off) although no event loop runs there.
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
    received.clear();
    answerComplete = false;
    command = framedLine(bytes);
    commandSent = false;
    if (synchronous && socket.state() == QAbstractSocket::ConnectedState) {
        // Without an event loop, the late rest of an earlier answer still waits in the socket;
        // it must not pass for the answer to this command. (Unbuffered, a read that finds
        // nothing returns 0 at once.)
        char rest[4096];
        while (socket.read(rest, sizeof rest) > 0) {
        }
    }
    if (socket.state() == QAbstractSocket::ConnectedState) {
        commandSent = true;
        socket.write(command);
        socket.flush();
    }
}

bool OvraTcpPort::collect()
{
    if (answerComplete || received.size() >= longestAnswer) {
        socket.readAll();
        return answerComplete;
    }
    const int searchFrom = received.size();
    if (synchronous) {
        // One read for what is there: readAll() would ask the socket again until it has
        // nothing more, a system call more for every answer.
        char chunk[4096];
        const qint64 count = socket.read(chunk, sizeof chunk);
        if (count > 0)
            received.append(chunk, int(count));
    } else {
        received += socket.readAll();
    }
    const int end = received.indexOf('\n', searchFrom);
    if (end < 0)
        return false;
    received.truncate(end + 1);
    answerComplete = true;
    return true;
}

bool OvraTcpPort::waitForReadyRead(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    // Synchronous, the answer is hardly ever there the moment the command went out: waiting
    // before the first read spares a read that finds nothing.
    bool waitFirst = synchronous && msecs > 0 && !answerComplete && received.isEmpty();
    for (;;) {
        if (!waitFirst && collect())
            return true;
        waitFirst = false;
        if (socket.state() != QAbstractSocket::ConnectedState) {
            noteConnectionProblem();
            // A connection that is gone (refused, reset, closed) ends the wait at once, yet the
            // exchange must still take its time: a script looping on a dead link would otherwise
            // report empty answers as fast as the processor allows.
            if (received.isEmpty() && clock.elapsed() < msecs)
                QThread::msleep(ulong(msecs - clock.elapsed()));
            return false;
        }
        const qint64 left = msecs - clock.elapsed();
        if (left <= 0 || received.size() >= longestAnswer)
            return false;
        socket.waitForReadyRead(int(left));
    }
}

QByteArray OvraTcpPort::read()
{
    return received;
}

void OvraTcpPort::close()
{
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
