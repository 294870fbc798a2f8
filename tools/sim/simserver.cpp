// SPDX-License-Identifier: GPL-3.0-or-later
#include "simserver.h"

#include "siminstrument.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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

// Makes traffic readable on one trace line: bytes outside printable ASCII become escapes, and a
// backslash is doubled so that it cannot be mistaken for one.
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
    // The size given is that of the whole input, not of the part left out.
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
    // Zero is a valid pause, so only a negative value selects the default.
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

// Bytes may arrive in any portions, so the state of the current line (its text, echo count and
// drop flag) lives in members and carries over to the next call. Echo and answers gather in reply
// and leave together where no split is asked for, which keeps them in order and saves writes.
void SimLink::received(const QByteArray &bytes)
{
    if (options.log) // rendering the trace costs more than the answer
        log(QStringLiteral("in:  ") + rendered(bytes));
    QByteArray reply;
    for (const char c : bytes) {
        if (serial && !options.noEcho) {
            // With a limit of 3, "*IDN?" is echoed as "*ID" and then marked as cut, so the line
            // gets no answer. The line feed counts too: "AB" with its line feed is just 3 bytes
            // and passes unharmed.
            if (options.echoStopAfter < 0 || echoed < options.echoStopAfter) {
                reply += options.wrongEcho ? swappedCase(c) : c;
                ++echoed;
            } else if (!echoCut) {
                echoCut = true;
                log(QStringLiteral("echo stopped after %1 bytes").arg(echoed));
            }
        }
        if (c == '\n') {
            // With a value of 2, two lines are handled and the end of the third triggers the
            // reset. The return must follow at once, because resetConnection may have closed the
            // descriptor, and the remaining bytes are not looked at.
            if (options.resetAfter >= 0 && linesHandled >= options.resetAfter) {
                log(QStringLiteral("connection reset after %1 lines").arg(linesHandled));
                queue(reply);
                resetConnection();
                return;
            }
            ++linesHandled;
            // Started once per link; later lines find the timer in place and do not start a second
            // one.
            if (options.endless && !flooder) {
                log(QStringLiteral("endless answer begins"));
                flooder = new QTimer(this);
                flooder->setInterval(1);
                connect(flooder, &QTimer::timeout, this, &SimLink::sendEndless);
                flooder->start();
            }
            // Where no answer is due the instrument is not called at all, so a set command on such
            // a line has no effect either.
            const bool answered = !dropping && !echoCut && !options.silent && !options.endless;
            QByteArray answer = answered ? instrument->handle(line) : QByteArray();
            // A non-empty answer ends in two line-end bytes; noLineEnd takes both and wins over
            // lfOnly, which removes just the carriage return.
            if (options.noLineEnd)
                answer.chop(2);
            else if (options.lfOnly && answer.endsWith("\r\n"))
                answer.remove(answer.size() - 2, 1);
            // The line state is cleared before the empty-answer exit below, so that a silent line
            // cannot affect the next one.
            line.clear();
            dropping = false;
            echoed = 0;
            echoCut = false;
            // The echo gathered so far stays in reply and goes out with later output or at the end
            // of the call.
            if (answer.isEmpty())
                continue;
            if (options.split || options.splitAnswerMs >= 0) {
                // The echo goes ahead undivided; only the answer is cut up.
                queue(reply);
                reply.clear();
                // The count is limited to the number of bytes so that no piece is empty. The last
                // piece takes the remainder: 10 bytes in 3 pieces give 3, 3 and 4.
                const int count = qMin(options.split ? 3 : 2, answer.size());
                const int size = answer.size() / count;
                for (int i = 0; i < count; ++i) {
                    queue(answer.mid(i * size, i == count - 1 ? -1 : size));
                    // With nothing held back, the first piece is sent at once; starting the pacer
                    // right after it is what makes queue hold the following ones.
                    pacer->start();
                }
            } else {
                reply += answer;
            }
            continue;
        }
        if (dropping)
            continue;
        // The rest of an overlong line is skipped up to its line feed, which then clears the flag
        // without an answer.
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

// Output entry for echo and answers. While a split answer is being paced, new bytes line up behind
// its pieces; sending them directly would put them in the middle of that answer.
void SimLink::queue(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (pacer->isActive() || !pieces.isEmpty()) {
        pieces.append(bytes);
        return;
    }
    if (options.log)
        log(QStringLiteral("out: ") + rendered(bytes));
    send(bytes);
}

void SimLink::sendNextPiece()
{
    // Happens when the pacer was started for an answer of a single piece, which had already gone
    // out.
    if (pieces.isEmpty())
        return;
    const QByteArray bytes = pieces.takeFirst();
    if (options.log)
        log(QStringLiteral("out: ") + rendered(bytes));
    send(bytes);
    // Once the last piece is out the pacer stays off, and queue sends directly again.
    if (!pieces.isEmpty())
        pacer->start();
}

void SimLink::sendEndless()
{
    // Skips this tick while a full piece or more is still waiting, so the backlog stays small when
    // the client reads slowly.
    if (pendingOutput() >= endlessPiece)
        return;
    // The digits start again at 0 in each piece; 16384 bytes end with a 3, so the sequence jumps
    // there.
    QByteArray digits(endlessPiece, '0');
    for (int i = 0; i < digits.size(); ++i)
        digits[i] = char('0' + i % 10);
    send(digits);
}

SimFdLink::SimFdLink(const QString &name, bool serial, SimInstrument *instrument,
                     const SimOptions &options, QObject *parent)
    : SimLink(name, serial, instrument, options, parent)
{
}

SimFdLink::~SimFdLink()
{
    closeDescriptor();
}

void SimFdLink::serve(int descriptor)
{
    fd = descriptor;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(readNotifier, &QSocketNotifier::activated, this, &SimFdLink::readAvailable);
    writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    // A descriptor is writable most of the time, so this notifier would fire without pause;
    // writePending enables it only while output is waiting.
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &SimFdLink::writePending);
}

// May be called repeatedly: the pointers are null and the descriptor is -1 after the first call.
// The notifiers go before the descriptor they watch, and output still waiting is discarded.
void SimFdLink::closeDescriptor()
{
    delete readNotifier;
    readNotifier = nullptr;
    delete writeNotifier;
    writeNotifier = nullptr;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    output.clear();
    written = 0;
}

void SimFdLink::setReading(bool enabled)
{
    if (readNotifier)
        readNotifier->setEnabled(enabled);
}

void SimFdLink::readAvailable()
{
    char buffer[4096];
    // One read per readiness: the notifier fires again while bytes are left. Only a full buffer
    // makes a second read worth its system call, and a bounded number of them keeps a flooding
    // client from starving the rest.
    for (int round = 0; round < 16 && fd >= 0; ++round) {
        // received can close the descriptor through resetConnection, which is why the loop tests
        // fd before each read.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            received(QByteArray(buffer, int(count)));
            if (count < ssize_t(sizeof buffer))
                return;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // A count of 0 is an orderly end and does not set errno, so 0 is passed on instead of a
        // stale error number.
        readFailed(count == 0 ? 0 : errno);
        return;
    }
}

void SimFdLink::send(const QByteArray &bytes)
{
    if (fd < 0)
        return;
    // The new bytes are dropped as a whole; what was already waiting stays intact.
    if (pendingOutput() + bytes.size() > maxPendingOutput) {
        log(QStringLiteral("client does not read; %1 bytes dropped").arg(bytes.size()));
        return;
    }
    output += bytes;
    // An enabled notifier means that the kernel refused bytes earlier, so the new ones just wait
    // behind those.
    if (!writeNotifier->isEnabled())
        writePending();
}

// Called by send for new output and by the notifier once the kernel takes more. On return either
// nothing is held and the notifier is off, or bytes are left and it is on.
void SimFdLink::writePending()
{
    // The written part is cut off only now and then, not after every write: a big answer goes
    // out in many small writes.
    while (written < output.size()) {
        const ssize_t count = ::write(fd, output.constData() + written, size_t(output.size() - written));
        if (count > 0) {
            written += int(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier->setEnabled(true);
            // Cutting waits until more than half is written, so fewer bytes are moved than were
            // sent: with 6000 of 10000 written, 4000 move to the front.
            if (written > output.size() / 2) {
                output.remove(0, written);
                written = 0;
            }
            return;
        } else {
            // The reader is gone; reading finds that out and says so.
            log(QStringLiteral("write failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
    }
    // Reached with everything written or after a failed write; in the second case the remainder is
    // thrown away.
    output.clear();
    written = 0;
    writeNotifier->setEnabled(false);
}

SimPtyLink::SimPtyLink(SimInstrument *instrument, const SimOptions &options, QObject *parent)
    : SimFdLink(QStringLiteral("pty"), true, instrument, options, parent)
{
}

SimPtyLink::~SimPtyLink()
{
    // The master closes before the slave; the base destructor's own call then finds nothing left
    // to do.
    closeDescriptor();
    if (slave >= 0)
        ::close(slave);
}

bool SimPtyLink::open(QString *error)
{
    int master = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    path = QString::fromLocal8Bit(::ttyname(slave));
    // Without raw mode the terminal would add its own echo and translate line ends, on top of what
    // the link does itself.
    termios settings;
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
    }
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    serve(master);
    return true;
}

QString SimPtyLink::devicePath() const
{
    return path;
}

void SimPtyLink::readFailed(int errorNumber)
{
    // The slave side is gone for now; look again a little later instead of spinning.
    log(QStringLiteral("read failed: %1").arg(QString::fromLocal8Bit(std::strerror(errorNumber))));
    // The notifier would otherwise report the same condition again and again. Since the link is
    // the timer's context object, the callback is dropped if the link is destroyed first.
    setReading(false);
    QTimer::singleShot(100, this, [this] { setReading(true); });
}

SimTcpLink::SimTcpLink(int descriptor, SimInstrument *instrument, const SimOptions &options,
                       QObject *parent)
    : SimFdLink(QStringLiteral("tcp"), false, instrument, options, parent)
{
    serve(descriptor);
    // Needed for the trace alone; if the peer cannot be determined, the link serves on without
    // that message.
    sockaddr_in peer = {};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) == 0)
        log(QStringLiteral("client from %1:%2")
                .arg(QHostAddress(ntohl(peer.sin_addr.s_addr)).toString())
                .arg(ntohs(peer.sin_port)));
}

void SimTcpLink::readFailed(int errorNumber)
{
    if (errorNumber != 0)
        log(QStringLiteral("read failed: %1").arg(QString::fromLocal8Bit(std::strerror(errorNumber))));
    log(QStringLiteral("client left"));
    // The descriptor closes now, but the object must outlive this call, since readAvailable is
    // still running on it; deleteLater leaves that to the event loop.
    closeDescriptor();
    deleteLater();
}

void SimTcpLink::resetConnection()
{
    // A zero linger time makes the close send a reset instead of the orderly end.
    const linger immediately = {1, 0};
    ::setsockopt(descriptor(), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
    // The linger option has to be set before this close to have an effect. Deletion is deferred
    // because received is still on the call stack.
    closeDescriptor();
    deleteLater();
}

// Hands each accepted connection on as a plain descriptor, not as a QTcpSocket: the link serves
// it itself.
class SimTcpServer::Listener : public QTcpServer
{
public:
    explicit Listener(SimTcpServer *owner)
        : QTcpServer(owner)
        , owner(owner)
    {
    }

protected:
    // Replaces the default handling, which would wrap the descriptor in a QTcpSocket and list it
    // as a pending connection.
    void incomingConnection(qintptr descriptor) override { owner->accepted(descriptor); }

private:
    SimTcpServer *owner;
};

SimTcpServer::SimTcpServer(SimInstrument *instrument, const SimOptions &options, QObject *parent)
    : QObject(parent)
    , server(new Listener(this))
    , instrument(instrument)
    , options(options)
{
}

bool SimTcpServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (server->listen(address, port))
        return true;
    *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(server->errorString());
    return false;
}

quint16 SimTcpServer::port() const
{
    // After listening on port 0 this is the port the system picked.
    return server->serverPort();
}

void SimTcpServer::accepted(qintptr descriptor)
{
    // The server is the parent, so links still open are destroyed with it. They share one
    // instrument: a setting changed by one client is seen by the others.
    new SimTcpLink(int(descriptor), instrument, options, this);
}
