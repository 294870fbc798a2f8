#include "ovraserialport.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QThread>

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
    if (!synchronous)
        connect(&device, &QSerialPort::readyRead, this, &OvraSerialPort::serialReadyRead);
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
        setErrorString(tr("Serial port '%1' is busy or not accessible: %2")
                           .arg(address, device.errorString()));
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
    // Each exchange judges the device afresh: an error of an earlier one may have passed.
    device.clearError();
    command = framedLine(bytes);
    nextIndex = 0;
    if (!device.isOpen())
        return;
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

    const QByteArray echo = device.read(1);
    const QByteArray expected = command.mid(nextIndex, 1);
    if (echo != expected) {
        wrongEcho = true;
        if (tracing())
            emit debug(tr("Received wrong echo: Expected %1, was %2.").arg(hexEncoded(expected), hexEncoded(echo)));
    } else if (tracing()) {
        emit debug(tr("Received echo: %1.").arg(hexEncoded(echo)));
    }
    ++nextIndex;
    if (nextIndex < command.size())
        writeNextChar();
    else
        echoState = 1;
    return echoState == 1;
}

void OvraSerialPort::serialReadyRead()
{
    if (!readWriteWithEcho())
        return;
    const QByteArray bytes = device.readAll();
    if (tracing())
        emit debug(tr("Received chars: %1.").arg(hexEncoded(bytes)));
    received += bytes;
    if (received.endsWith(EndOfLine))
        emit readyRead();
}

bool OvraSerialPort::waitForReadyRead(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // A device that went away brings nothing more: waiting on it would spin. The exchange
        // still takes its time, so a script looping on a dead line does not report empty answers
        // as fast as it can.
        if (deviceGone()) {
            setOutcome(Outcome::LinkLost);
            if (clock.elapsed() < msecs)
                QThread::msleep(ulong(msecs - clock.elapsed()));
            return false;
        }
        device.waitForReadyRead(msecs);
        if (!readWriteWithEcho()) {
            if (wholeLineEcho && clock.elapsed() >= msecs)
                return false;
            continue;
        }
        // Exactly what is there: readAll() would grow and shrink a large buffer every time.
        received += device.read(device.bytesAvailable());
        if (received.endsWith(EndOfLine)) {
            setOutcome(isCommunicationError() ? Outcome::EchoFailed : Outcome::Answered);
            return true;
        }
        if (clock.elapsed() >= msecs) {
            if (isCommunicationError())
                setOutcome(Outcome::EchoFailed);
            return false;
        }
    }
}

QByteArray OvraSerialPort::read()
{
    return received;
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

bool OvraSerialPort::isCommunicationError()
{
    if (withoutEcho)
        return false;
    if (wrongEcho)
        return true;
    if (echoState == 1)
        return false;
    return nextIndex == 0;
}
