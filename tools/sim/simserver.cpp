#include "simserver.h"

#include "siminstrument.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Pause between the pieces of a split answer.
const int piecePauseMs = 50;
// Output the client does not take is dropped beyond this size rather than held without end.
const int maxPendingOutput = 16 * 1024 * 1024;
// The endless answer goes out in pieces of this size while the client keeps up.
const int endlessPiece = 16 * 1024;

QString rendered(const QByteArray &bytes)
{
    const int shown = 160;
    QString text;
    for (int i = 0; i < bytes.size() && i < shown; ++i) {
        const uchar c = uchar(bytes.at(i));
        if (c == '\r')
            text += QLatin1String("\\r");
        else if (c == '\n')
            text += QLatin1String("\\n");
        else if (c == '\\')
            text += QLatin1String("\\\\");
        else if (c >= 0x20 && c < 0x7f)
            text += QLatin1Char(char(c));
        else
            text += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    if (bytes.size() > shown)
        text += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return text;
}

char swappedCase(char c)
{
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    return c;
}

} // namespace

SimLink::SimLink(const QString &name, bool serial, SimInstrument *instrument,
                 const SimOptions &options, QObject *parent)
    : QObject(parent)
    , name(name)
    , serial(serial)
    , instrument(instrument)
    , options(options)
    , pacer(new QTimer(this))
{
    pacer->setSingleShot(true);
    pacer->setInterval(options.splitAnswerMs >= 0 ? options.splitAnswerMs : piecePauseMs);
    connect(pacer, &QTimer::timeout, this, &SimLink::sendNextPiece);
}

void SimLink::log(const QString &text) const
{
    if (options.log) {
        std::fprintf(stderr, "%s %s\n", qPrintable(name), qPrintable(text));
        std::fflush(stderr);
    }
}

void SimLink::received(const QByteArray &bytes)
{
    log(QStringLiteral("in:  ") + rendered(bytes));
    QByteArray reply;
    for (const char c : bytes) {
        if (serial && !options.noEcho) {
            if (options.echoStopAfter < 0 || echoed < options.echoStopAfter) {
                reply += options.wrongEcho ? swappedCase(c) : c;
                ++echoed;
            } else if (!echoCut) {
                echoCut = true;
                log(QStringLiteral("echo stopped after %1 bytes").arg(echoed));
            }
        }
        if (c == '\n') {
            if (options.resetAfter >= 0 && linesHandled >= options.resetAfter) {
                log(QStringLiteral("connection reset after %1 lines").arg(linesHandled));
                queue(reply);
                resetConnection();
                return;
            }
            ++linesHandled;
            if (options.endless && !flooder) {
                log(QStringLiteral("endless answer begins"));
                flooder = new QTimer(this);
                flooder->setInterval(1);
                connect(flooder, &QTimer::timeout, this, &SimLink::sendEndless);
                flooder->start();
            }
            const bool answered = !dropping && !echoCut && !options.silent && !options.endless;
            QByteArray answer = answered ? instrument->handle(line) : QByteArray();
            if (options.noLineEnd)
                answer.chop(2);
            else if (options.lfOnly && answer.endsWith("\r\n"))
                answer.remove(answer.size() - 2, 1);
            line.clear();
            dropping = false;
            echoed = 0;
            echoCut = false;
            if (answer.isEmpty())
                continue;
            if (options.split || options.splitAnswerMs >= 0) {
                queue(reply);
                reply.clear();
                const int count = qMin(options.split ? 3 : 2, answer.size());
                const int size = answer.size() / count;
                for (int i = 0; i < count; ++i) {
                    queue(answer.mid(i * size, i == count - 1 ? -1 : size));
                    pacer->start();
                }
            } else {
                reply += answer;
            }
            continue;
        }
        if (dropping)
            continue;
        if (line.size() >= maxLineLength) {
            log(QStringLiteral("line longer than %1 bytes dropped").arg(maxLineLength));
            line.clear();
            dropping = true;
            continue;
        }
        line += c;
    }
    queue(reply);
}

void SimLink::queue(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (pacer->isActive() || !pieces.isEmpty()) {
        pieces.append(bytes);
        return;
    }
    log(QStringLiteral("out: ") + rendered(bytes));
    send(bytes);
}

void SimLink::sendNextPiece()
{
    if (pieces.isEmpty())
        return;
    const QByteArray bytes = pieces.takeFirst();
    log(QStringLiteral("out: ") + rendered(bytes));
    send(bytes);
    if (!pieces.isEmpty())
        pacer->start();
}

void SimLink::sendEndless()
{
    if (pendingOutput() >= endlessPiece)
        return;
    QByteArray digits(endlessPiece, '0');
    for (int i = 0; i < digits.size(); ++i)
        digits[i] = char('0' + i % 10);
    send(digits);
}

SimPtyLink::SimPtyLink(SimInstrument *instrument, const SimOptions &options, QObject *parent)
    : SimLink(QStringLiteral("pty"), true, instrument, options, parent)
{
}

SimPtyLink::~SimPtyLink()
{
    if (master >= 0)
        ::close(master);
    if (slave >= 0)
        ::close(slave);
}

bool SimPtyLink::open(QString *error)
{
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    path = QString::fromLocal8Bit(::ttyname(slave));
    termios settings;
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(readNotifier, &QSocketNotifier::activated, this, &SimPtyLink::readMaster);
    writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &SimPtyLink::writeMaster);
    return true;
}

QString SimPtyLink::devicePath() const
{
    return path;
}

void SimPtyLink::readMaster()
{
    char buffer[4096];
    // A bounded number of reads per notification keeps a flooding client from starving the rest.
    for (int round = 0; round < 16; ++round) {
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count > 0) {
            received(QByteArray(buffer, int(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The slave side is gone for now; look again a little later instead of spinning.
        log(QStringLiteral("read failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        readNotifier->setEnabled(false);
        QTimer::singleShot(100, this, [this] { readNotifier->setEnabled(true); });
        return;
    }
}

void SimPtyLink::send(const QByteArray &bytes)
{
    if (pendingOutput() + bytes.size() > maxPendingOutput) {
        log(QStringLiteral("client does not read; %1 bytes dropped").arg(bytes.size()));
        return;
    }
    output += bytes;
    writeMaster();
}

void SimPtyLink::writeMaster()
{
    // The written part is cut off only now and then, not after every write: a big answer goes
    // out in many small writes.
    while (written < output.size()) {
        const ssize_t count = ::write(master, output.constData() + written, size_t(output.size() - written));
        if (count > 0) {
            written += int(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier->setEnabled(true);
            if (written > output.size() / 2) {
                output.remove(0, written);
                written = 0;
            }
            return;
        } else {
            log(QStringLiteral("write failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
    }
    output.clear();
    written = 0;
    writeNotifier->setEnabled(false);
}

SimTcpLink::SimTcpLink(QTcpSocket *socket, SimInstrument *instrument, const SimOptions &options,
                       QObject *parent)
    : SimLink(QStringLiteral("tcp"), false, instrument, options, parent)
    , socket(socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this] { received(this->socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        log(QStringLiteral("client left"));
        deleteLater();
    });
    log(QStringLiteral("client from %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
}

void SimTcpLink::send(const QByteArray &bytes)
{
    socket->write(bytes);
}

qint64 SimTcpLink::pendingOutput() const
{
    return socket->bytesToWrite();
}

void SimTcpLink::resetConnection()
{
    // A zero linger time makes the close send a reset instead of the orderly end.
    const linger immediately = {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
                 sizeof immediately);
    socket->abort();
}

SimTcpServer::SimTcpServer(SimInstrument *instrument, const SimOptions &options, QObject *parent)
    : QObject(parent)
    , server(new QTcpServer(this))
    , instrument(instrument)
    , options(options)
{
    connect(server, &QTcpServer::newConnection, this, &SimTcpServer::acceptConnections);
}

bool SimTcpServer::listen(quint16 port, QString *error)
{
    if (server->listen(QHostAddress::LocalHost, port))
        return true;
    *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server->errorString());
    return false;
}

quint16 SimTcpServer::port() const
{
    return server->serverPort();
}

void SimTcpServer::acceptConnections()
{
    while (QTcpSocket *socket = server->nextPendingConnection())
        new SimTcpLink(socket, instrument, options, this);
}
