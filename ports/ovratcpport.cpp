#include "ovratcpport.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

namespace {
const quint16 defaultTcpPort = 10001;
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
    // Blocking use writes straight to the socket; buffered, every write would wake the thread's
    // event dispatcher twice (write notifier on, then off) although no event loop runs there.
    const QIODevice::OpenMode mode = synchronous ? QIODevice::ReadWrite | QIODevice::Unbuffered
                                                 : QIODevice::ReadWrite;
    socket.connectToHost(split.host, split.port, mode, QAbstractSocket::AnyIPProtocol);
    return true;
}

void OvraTcpPort::waitForConnected(int msecs)
{
    socket.waitForConnected(msecs);
}

void OvraTcpPort::write(const QByteArray &bytes)
{
    // An answer that came whole leaves nothing behind; only after one that did not is there a
    // late rest to look for.
    const bool previousAnswerWhole = received.endsWith(EndOfLine);
    received.clear();
    command = bytes.trimmed() + EndOfLine;
    commandSent = false;
    if (synchronous && !previousAnswerWhole && socket.state() == QAbstractSocket::ConnectedState) {
        // Without an event loop, the late rest of an earlier answer still waits in the socket;
        // it must not pass for the answer to this command.
        while (socket.bytesAvailable() > 0)
            socket.read(socket.bytesAvailable());
    }
    if (socket.state() == QAbstractSocket::ConnectedState) {
        commandSent = true;
        socket.write(command);
        socket.flush();
    }
}

void OvraTcpPort::waitForReadyRead(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    if (socket.bytesAvailable() == 0)
        socket.waitForReadyRead(msecs);
    // Exactly what is there: readAll() would grow and shrink a 16 kB buffer for every answer.
    received = socket.read(socket.bytesAvailable());
    // A connection that is gone (refused, reset, closed) ends the wait at once, yet the exchange
    // must still take its time: a script looping on a dead link would otherwise report empty
    // answers as fast as the processor allows.
    if (received.isEmpty() && socket.state() != QAbstractSocket::ConnectedState
        && clock.elapsed() < msecs)
        QThread::msleep(ulong(msecs - clock.elapsed()));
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
    received = socket.readAll();
    emit readyRead();
    close();
}
