// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovraserialport.h"

#include "answerexplanation.h"
#include "answerwait.h"
#include "deviceaccess.h"
#include "linksettle.h"

#include <QMetaMethod>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {
// Bytes of the instrument's own follow one another within a character time or two (at most an
// adapter's latency); an echo comes at once. A line that stays quiet this long after a byte that
// is no echo waits for us.
const int echoQuietMsecs = 50;
// Of the bytes of the instrument's own only the start and the end are shown: a peer that floods
// the line must not fill the memory.
const int foreignKeptMax = 4096;
const int foreignKeptEnds = 64;
}

QString hexEncoded(const QByteArray &bytes)
{
    const int textEnd = bytes.indexOf('\0');
    QString text = QString::fromLatin1(textEnd < 0 ? bytes : bytes.left(textEnd));
    for (QChar &c : text) {
        if (!c.isPrint())
            c = QChar(0x2026);
    }
    return QLatin1Char('"') + text + QLatin1String("\" (")
           + QString::fromLatin1(bytes.toHex().toUpper()) + QLatin1Char(')');
}

OvraSerialPort::OvraSerialPort(bool synchronous, bool wholeLineEcho, bool withoutEcho)
    : echoState(0)
    , wholeLineEcho(wholeLineEcho)
    , synchronous(synchronous)
    , withoutEcho(withoutEcho)
    , nextIndex(0)
    , wrongEcho(false)
{
    if (!synchronous) {
        runQuiet.setSingleShot(true);
        connect(&runQuiet, &QTimer::timeout, this, [this] {
            if (echoState == 0 && !foreignRun.isEmpty() && device.bytesAvailable() == 0) {
                foreignRunFellQuiet();
                serialReadyRead();
            }
        });
        connect(&device, &QSerialPort::readyRead, this, &OvraSerialPort::serialReadyRead);
        connect(&device, &QSerialPort::errorOccurred, this, [this] {
            if (deviceGone())
                setOutcome(Outcome::LinkLost);
        });
    }
}

namespace {
QString withAccessHint(const QString &error, const QString &path)
{
    const QString hint = deviceAccessHint(path);
    return hint.isEmpty() ? error : error + QLatin1Char(' ') + hint;
}
}

bool OvraSerialPort::connectToPort(const QString &address)
{
    device.setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    device.setDataBits(QSerialPort::Data8);
    device.setParity(QSerialPort::NoParity);
    device.setStopBits(QSerialPort::OneStop);
    device.setPortName(address);
    this->address = address;
    if (device.isOpen() || device.open(QIODevice::ReadWrite)) {
        setErrorString(QString());
        return true;
    }
    if (address.isEmpty())
        setErrorString(tr("No serial port is selected."));
    else if (device.error() == QSerialPort::DeviceNotFoundError)
        setErrorString(tr("Serial port '%1' does not exist.").arg(address));
    else if (device.error() == QSerialPort::PermissionError)
        setErrorString(withAccessHint(tr("Serial port '%1' is busy or not accessible: %2")
                                          .arg(address, device.errorString()), address));
    else
        setErrorString(tr("Serial port '%1' cannot be opened: %2").arg(address, device.errorString()));
    return false;
}

void OvraSerialPort::write(const QByteArray &bytes)
{
    beginExchange();
    wrongEcho = false;
    echoState = 0;
    received.clear();
    answerComplete = false;
    // Each exchange judges the device afresh: an error of an earlier one may have passed.
    device.clearError();
    command = framedLine(bytes);
    nextIndex = 0;
    foreignRun.clear();
    foreign.clear();
    foreignCount = 0;
    runQuiet.stop();
    if (!device.isOpen())
        return;
    // A device that hung up takes nothing: the command cannot leave, and is not taken as sent.
    if (!dropBeforeCommand() || (synchronous && hungUp())) {
        setOutcome(Outcome::NotSent);
        return;
    }
    // Signal-driven, the outcome is read as it stands when the caller's time is up: until the
    // echo has come, that is a missing echo.
    if (!synchronous && !withoutEcho)
        setOutcome(Outcome::EchoFailed, missingEchoHint());
    if (wholeLineEcho || withoutEcho)
        device.write(command);
    else
        writeNextChar();
}

void OvraSerialPort::writeNextChar()
{
    const QByteArray next = command.mid(nextIndex, 1);
    if (tracing())
        emit debug(tr("Writing next char: %1.").arg(hexEncoded(next)));
    device.write(next);
    // Out now, not when the next wait finds the line writable: one system call less per
    // character.
    device.flush();
}

bool OvraSerialPort::tracing() const
{
    static const QMetaMethod debugSignal = QMetaMethod::fromSignal(&OvraBasePort::debug);
    return isSignalConnected(debugSignal);
}

bool OvraSerialPort::readWriteWithEcho()
{
    if (echoState == 1)
        return true;
    if (withoutEcho) {
        echoState = 1;
        return true;
    }
    if (wholeLineEcho) {
        const QByteArray bytes = device.readAll();
        if (tracing())
            emit debug(tr("Received chars: %1.").arg(hexEncoded(bytes)));
        received += bytes;
        if (received.startsWith(command)) {
            received.remove(0, command.size());
            echoState = 1;
        }
        return echoState == 1;
    }

    takeEchoBytes(device.read(device.bytesAvailable()));
    return echoState == 1;
}

void OvraSerialPort::takeEchoBytes(const QByteArray &bytes)
{
    // Read after the awaited character went out, a byte may be its echo; once an echo has let the
    // next character go, the rest of these bytes came before that one and is no echo of it.
    bool mayBeEcho = true;
    for (int i = 0; i < bytes.size(); ++i) {
        if (echoState == 1) {
            const QByteArray rest = bytes.mid(i);
            if (tracing())
                emit debug(tr("Received chars: %1.").arg(hexEncoded(rest)));
            received += rest;
            return;
        }
        const char byte = bytes.at(i);
        if (!foreignRun.isEmpty()) {
            // A CR followed by anything but an LF ended a line before this byte.
            if (!foreignRun.endsWith('\r') || byte == '\n') {
                foreignRun += byte;
                runEndMayBeEcho = mayBeEcho;
                if (byte == '\n') {
                    endForeignRun();
                } else if (foreignRun.size() > foreignKeptMax) {
                    // A flood without line ends: kept by its start and end, its last byte still open.
                    keepForeign(foreignRun.left(foreignRun.size() - 1));
                    foreignRun = foreignRun.right(1);
                }
                continue;
            }
            endForeignRun();
        }
        if (mayBeEcho && byte == command.at(nextIndex)) {
            mayBeEcho = false;
            echoCame(byte);
            continue;
        }
        foreignRun = QByteArray(1, byte);
        runEndMayBeEcho = mayBeEcho;
        if (byte == '\n')
            endForeignRun();
    }
    if (!bytes.isEmpty() && !foreignRun.isEmpty())
        runClock.start();
}

void OvraSerialPort::echoCame(char echo)
{
    const QByteArray expected = command.mid(nextIndex, 1);
    if (echo != expected.at(0)) {
        wrongEcho = true;
        if (tracing())
            emit debug(tr("Received wrong echo: Expected %1, was %2.").arg(hexEncoded(expected), hexEncoded(QByteArray(1, echo))));
    } else if (tracing()) {
        emit debug(tr("Received echo: %1.").arg(hexEncoded(expected)));
    }
    ++nextIndex;
    if (nextIndex < command.size())
        writeNextChar();
    else
        echoState = 1;
}

void OvraSerialPort::endForeignRun()
{
    if (tracing())
        emit debug(tr("Received chars that are no echo: %1.").arg(hexEncoded(foreignRun)));
    keepForeign(foreignRun);
    foreignRun.clear();
}

void OvraSerialPort::keepForeign(const QByteArray &bytes)
{
    foreignCount += bytes.size();
    foreign += bytes;
    if (foreign.size() > foreignKeptMax)
        foreign = foreign.left(foreignKeptEnds) + foreign.right(foreignKeptEnds);
}

void OvraSerialPort::foreignRunFellQuiet()
{
    // Quiet, the instrument waits for the next character: it has echoed the awaited one, as the
    // last byte, unless all of them came before that character went out.
    if (!runEndMayBeEcho) {
        endForeignRun();
        return;
    }
    const char echo = foreignRun.at(foreignRun.size() - 1);
    foreignRun.chop(1);
    if (!foreignRun.isEmpty())
        endForeignRun();
    echoCame(echo);
}

bool OvraSerialPort::echoBroken() const
{
    return wrongEcho || foreignCount > 0 || !foreignRun.isEmpty();
}

QString OvraSerialPort::echoHint() const
{
    const qint64 count = foreignCount + foreignRun.size();
    if (count == 0)
        return echoState == 1 ? QString() : missingEchoHint();
    QString hint = tr("The echo was broken by %1 the instrument sent of its own (a line nobody asked for, or "
                      "a late answer): '%2'. Whether it read the command as sent cannot be told.")
                       .arg(byteCountText(count), bytesExcerpt(foreign + foreignRun));
    if (echoState != 1)
        hint += QLatin1Char(' ') + tr("The rest of the echo did not come.");
    return hint;
}

void OvraSerialPort::serialReadyRead()
{
    if (deviceGone()) {
        setOutcome(Outcome::LinkLost);
        return;
    }
    if (!readWriteWithEcho()) {
        if (!foreignRun.isEmpty())
            runQuiet.start(echoQuietMsecs);
        if (echoBroken())
            setOutcome(Outcome::EchoFailed, echoHint());
        return;
    }
    const QByteArray bytes = device.readAll();
    if (tracing())
        emit debug(tr("Received chars: %1.").arg(hexEncoded(bytes)));
    if (answerComplete) {
        afterAnswer += bytes; // announced once; what follows belongs to no command
        return;
    }
    received += bytes;
    const bool complete = answerEnded();
    if (echoBroken())
        setOutcome(Outcome::EchoFailed, echoHint());
    else
        setOutcome(complete ? Outcome::Answered : Outcome::TimedOut);
    if (complete)
        emit readyRead();
}

bool OvraSerialPort::waitForReadyRead(int msecs)
{
    if (outcome() == Outcome::NotSent)
        return false; // nothing went out, nothing is awaited
    // One wait for the echo and the answer.
    const AnswerWait wait(msecs);
    for (;;) {
        // A device that went away brings nothing more: waiting on it would spin.
        if (deviceGone()) {
            setOutcome(Outcome::LinkLost);
            wait.waitOut();
            return false;
        }
        if (echoState == 0 && !withoutEcho && device.bytesAvailable() == 0) {
            // The echo of the character last written is awaited, or the end of bytes that are no
            // echo.
            const bool runOpen = !wholeLineEcho && !foreignRun.isEmpty();
            int slice = wait.remaining();
            if (runOpen)
                slice = int(qBound(qint64(0), qint64(echoQuietMsecs) - runClock.elapsed(), qint64(slice)));
            if (slice > 0)
                device.waitForReadyRead(slice);
            if (deviceGone() || device.bytesAvailable() > 0)
                continue;
            if (runOpen && runClock.elapsed() >= echoQuietMsecs) {
                foreignRunFellQuiet();
                continue;
            }
            if (wait.isOver()) {
                // The first missing character ends the handshake: what the instrument made of
                // the half line is unknown, and each further character would wait in vain too.
                setOutcome(Outcome::EchoFailed, echoHint());
                outOfStep = true;
                return false;
            }
            continue;
        }
        if (!readWriteWithEcho())
            continue;
        // Exactly what is there: readAll() would grow and shrink a large buffer every time.
        received += device.read(device.bytesAvailable());
        if (answerEnded()) {
            if (echoBroken())
                setOutcome(Outcome::EchoFailed, echoHint());
            else
                setOutcome(Outcome::Answered);
            outOfStep = echoBroken();
            return true;
        }
        if (wait.isOver()) {
            // Whatever of the answer is still to come must not pass for the next one.
            if (echoBroken()) {
                setOutcome(Outcome::EchoFailed, echoHint());
            } else {
                takeLateLineFeed();
                setOutcome(Outcome::TimedOut);
            }
            outOfStep = true;
            return false;
        }
        device.waitForReadyRead(wait.remaining());
    }
}

void OvraSerialPort::takeLateLineFeed()
{
    // A CR at the end may be the first half of a CR LF whose LF is on its way: which of them it is
    // decides what the time-out is put down to. One look for the next byte, no longer than a line
    // is given to fall quiet, heeding a stop.
    if (!received.endsWith('\r'))
        return;
    QElapsedTimer look;
    look.start();
    while (device.bytesAvailable() == 0 && !stopWanted() && !deviceGone()) {
        const qint64 left = settleQuietMsecs - look.elapsed();
        if (left <= 0)
            break;
        device.waitForReadyRead(int(qMin(qint64(left), qint64(stopSliceMsecs))));
    }
    if (device.peek(1) == "\n")
        received += device.read(1);
}

bool OvraSerialPort::answerEnded()
{
    const int end = received.indexOf(EndOfLine);
    if (end < 0)
        return false;
    // What came after the line end belongs to no command: dropped, with a record, before the next.
    afterAnswer += received.mid(end + EndOfLine.size());
    received.truncate(end + EndOfLine.size());
    answerComplete = true;
    return true;
}

QString OvraSerialPort::missingEchoHint()
{
    return tr("No echo from the instrument: is its echo switched off? Then choose Settings > Serial "
              "Communication without Echo (ovra-script: --no-echo).");
}

bool OvraSerialPort::dropBeforeCommand()
{
    // What the device holds now belongs to no command of its own: the late rest of an earlier
    // answer, or a line nobody asked for. Qt's buffer first, then what the system still holds.
    LateBytes late;
    late.add(afterAnswer);
    afterAnswer.clear();
    late.add(device.read(device.bytesAvailable()));
    late.add(takeWaiting());
    // Out of step, or part of a line under way: the rest may still be coming; it is taken until
    // the line has been quiet for the settle time.
    bool settled = true;
    if (outOfStep || late.partialLine()) {
        settled = settleLine([this](int msecs) {
            QByteArray bytes = device.read(device.bytesAvailable());
            if (bytes.isEmpty() && msecs > 0 && device.waitForReadyRead(msecs))
                bytes = device.read(device.bytesAvailable());
            if (bytes.isEmpty())
                bytes = takeWaiting();
            return bytes;
        }, &late, [this] { return stopWanted(); });
    }
    // Stopped while settling: still out of step for whatever comes next.
    outOfStep = !settled;
    for (const QByteArray &piece : late.pieces())
        addDropped(piece);
    return settled && !stopWanted();
}

QByteArray OvraSerialPort::takeWaiting()
{
    // Straight from the descriptor (non-blocking, as the serial port opens it): in signal-driven
    // use Qt's buffer fills only in the event loop, which has not run since the port was opened.
    QByteArray bytes;
    const int descriptor = int(device.handle());
    char chunk[4096];
    for (ssize_t count; descriptor >= 0 && (count = ::read(descriptor, chunk, sizeof chunk)) != 0;) {
        if (count > 0)
            bytes.append(chunk, int(count));
        else if (errno != EINTR)
            break;
    }
    return bytes;
}

QByteArray OvraSerialPort::read()
{
    return received;
}

QByteArrayList OvraSerialPort::droppedAfterAnswer() const
{
    LateBytes after;
    after.add(afterAnswer);
    return after.pieces();
}

void OvraSerialPort::close()
{
    if (device.isOpen())
        device.close();
}

QString OvraSerialPort::result()
{
    return isCommunicationError() ? tr("Communication error.") : QString();
}

bool OvraSerialPort::deviceGone()
{
    // A device that has gone fails every read and write from then on (EIO); each wait on it
    // would return at once.
    const QSerialPort::SerialPortError error = device.error();
    if (device.isOpen() && error != QSerialPort::ResourceError && error != QSerialPort::ReadError
        && error != QSerialPort::WriteError)
        return false;
    if (errorString().isEmpty())
        setErrorString(tr("Serial port '%1' is gone.").arg(address));
    return true;
}

bool OvraSerialPort::hungUp()
{
    pollfd line = {int(device.handle()), POLLOUT, 0};
    if (line.fd < 0 || ::poll(&line, 1, 0) <= 0 || !(line.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    if (errorString().isEmpty())
        setErrorString(tr("Serial port '%1' is gone.").arg(address));
    return true;
}

bool OvraSerialPort::isCommunicationError()
{
    if (withoutEcho)
        return false;
    if (echoBroken())
        return true;
    if (echoState == 1)
        return false;
    return nextIndex == 0;
}
