// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovrausbtmcport.h"

#include "answerwait.h"
#include "resourcename.h"
#include "usbtmcdevice.h"
#include "usbtmcinstruments.h"

#include <QMetaObject>

#include <mutex>
#include <thread>

// What the port and the threads of its signal-driven exchanges share. The device outlives the
// port while an exchange still runs.
struct OvraUsbtmcPort::Shared
{
    std::mutex io; // one exchange at a time, as the driver takes one call at a time
    UsbtmcDevice device;

    std::mutex state;
    OvraUsbtmcPort *port = nullptr; // null once the port is gone
    int running = 0;                // exchanges under way
    bool closing = false;           // the port closed: the last exchange closes the device
};

struct OvraUsbtmcPort::Result
{
    bool sent = false;
    UsbtmcDevice::ReadEnd end = UsbtmcDevice::ReadEnd::Failed;
    QByteArray answer;
    bool gone = false;
    QString problem;
};

namespace {
QByteArray message(const QByteArray &command)
{
    return command.trimmed() + '\n';
}
} // namespace

OvraUsbtmcPort::OvraUsbtmcPort(bool synchronous)
    : synchronous(synchronous)
    , shared(std::make_shared<Shared>())
{
    shared->port = this;
}

OvraUsbtmcPort::~OvraUsbtmcPort()
{
    close();
    std::lock_guard<std::mutex> state(shared->state);
    shared->port = nullptr;
}

bool OvraUsbtmcPort::connectToPort(const QString &given)
{
    close();
    const QString address = given.trimmed();
    {
        std::lock_guard<std::mutex> state(shared->state);
        shared->closing = false;
    }
    QString node = address;
    if (!isUsbtmcNode(address)) {
        const ResourceName name = parseResourceName(address);
        UsbtmcInstrument instrument;
        if (name.kind == ResourceName::Invalid) {
            setErrorString(name.error);
            return false;
        }
        if (name.kind != ResourceName::Usb || !findUsbtmcInstrument(name, &instrument)) {
            setErrorString(UsbtmcDevice::missingText(address));
            return false;
        }
        node = instrument.node;
    }
    std::lock_guard<std::mutex> io(shared->io);
    if (!shared->device.open(node, address)) {
        setErrorString(shared->device.errorString());
        return false;
    }
    setErrorString(QString());
    return true;
}

void OvraUsbtmcPort::write(const QByteArray &command)
{
    // The previous exchange still under way (signal-driven: the caller's time-out passed): its
    // answer may yet come.
    if (commandSent && !answerComplete)
        outOfStep = true;
    beginExchange();
    received.clear();
    commandSent = false;
    answerComplete = false;
    ++exchange;
    if (!errorString().isEmpty())
        return; // not open, or gone
    if (synchronous) {
        std::lock_guard<std::mutex> io(shared->io);
        UsbtmcDevice &device = shared->device;
        if (!device.isOpen())
            return;
        if (outOfStep)
            device.clear();
        outOfStep = false;
        commandSent = device.send(message(command));
        if (!commandSent && device.isGone())
            lose(device.errorString());
        return;
    }

    {
        std::lock_guard<std::mutex> state(shared->state);
        if (shared->closing)
            return;
        ++shared->running;
    }
    commandSent = true; // taken on its way; a refusal ends the exchange
    const std::shared_ptr<Shared> with = shared;
    const QByteArray bytes = message(command);
    const bool clearFirst = outOfStep;
    outOfStep = false;
    const quint64 id = exchange;
    std::thread([with, bytes, clearFirst, id] {
        Result result;
        {
            std::lock_guard<std::mutex> io(with->io);
            UsbtmcDevice &device = with->device;
            if (clearFirst)
                device.clear();
            result.sent = device.isOpen() && device.setTimeout(signalDrivenWaitMsecs) && device.send(bytes);
            if (result.sent)
                result.answer = device.receive(&result.end);
            result.gone = device.isGone();
            result.problem = device.errorString();
            bool closed = false;
            {
                std::lock_guard<std::mutex> state(with->state);
                closed = with->closing;
            }
            // Out of step after a time-out or an answer cut short, and stopped before the answer
            // came: cleared at once.
            if ((closed || result.end != UsbtmcDevice::ReadEnd::Complete) && device.isOpen() && !result.gone)
                device.clear();
        }
        std::lock_guard<std::mutex> state(with->state);
        --with->running;
        if (with->closing && with->running == 0) {
            std::lock_guard<std::mutex> io(with->io);
            with->device.close();
        }
        if (with->port) {
            OvraUsbtmcPort *port = with->port;
            QMetaObject::invokeMethod(port, [port, id, result] { port->exchangeDone(id, result); },
                                      Qt::QueuedConnection);
        }
    }).detach();
}

void OvraUsbtmcPort::exchangeDone(quint64 id, const Result &result)
{
    if (id != exchange)
        return; // an earlier exchange's: its answer is not the current command's
    commandSent = result.sent;
    if (result.gone) {
        lose(result.problem);
        return;
    }
    received = result.answer;
    if (result.end == UsbtmcDevice::ReadEnd::Complete) {
        answerComplete = true;
        setOutcome(Outcome::Answered);
        emit readyRead();
    }
}

bool OvraUsbtmcPort::waitForReadyRead(int msecs)
{
    const AnswerWait wait(msecs);
    if (answerComplete)
        return true;
    if (!synchronous || !commandSent) {
        if (outcome() == Outcome::LinkLost)
            wait.waitOut();
        return false;
    }
    std::lock_guard<std::mutex> io(shared->io);
    UsbtmcDevice &device = shared->device;
    UsbtmcDevice::ReadEnd end = UsbtmcDevice::ReadEnd::Failed;
    if (device.setTimeout(wait.remaining()))
        received = device.receive(&end);
    if (end == UsbtmcDevice::ReadEnd::Complete) {
        answerComplete = true;
        setOutcome(Outcome::Answered);
        return true;
    }
    if (device.isGone()) {
        lose(device.errorString());
        wait.waitOut();
        return false;
    }
    // A time-out or an answer cut short: the rest must not pass for the next command's answer.
    device.clear();
    return false;
}

QByteArray OvraUsbtmcPort::read()
{
    return received;
}

void OvraUsbtmcPort::close()
{
    const bool cutShort = outOfStep || (commandSent && !answerComplete);
    std::lock_guard<std::mutex> state(shared->state);
    shared->closing = true;
    if (shared->running > 0)
        return; // the exchange under way clears and closes the device when it ends
    std::lock_guard<std::mutex> io(shared->io);
    // A stop before the answer leaves the instrument busy with it.
    if (cutShort && shared->device.isOpen())
        shared->device.clear();
    shared->device.close();
    outOfStep = false;
}

QString OvraUsbtmcPort::result()
{
    return commandSent ? QString() : tr("Communication error.");
}

void OvraUsbtmcPort::lose(const QString &reason)
{
    setErrorString(reason);
    if (!answerComplete)
        setOutcome(Outcome::LinkLost);
}

ListenerList OvraUsbtmcPort::findListener(const ScanAbandoned &abandoned)
{
    ListenerList found;
    for (const UsbtmcInstrument &instrument : attachedUsbtmcInstruments()) {
        if (abandoned && abandoned())
            break;
        Listener listener;
        listener.address = instrument.resource();
        UsbtmcDevice device;
        if (!device.open(instrument.node, listener.address)) {
            listener.description = device.errorString();
        } else if (device.setTimeout(identityWaitMsecs) && device.send("*IDN?\n")) {
            UsbtmcDevice::ReadEnd end;
            const QByteArray identity = device.receive(&end);
            listener.description = QString::fromLatin1(identity).trimmed();
            if (end != UsbtmcDevice::ReadEnd::Complete)
                device.clear();
        }
        found << listener;
    }
    return found;
}
