// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRAUSBTMCPORT_H
#define OVRAUSBTMCPORT_H

#include "listener.h"
#include "ovrabaseport.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The link for USB instruments through the kernel's usbtmc driver (/dev/usbtmcN). The address is
// the device node or a USB resource name, "USB0::0x1AB1::0x0E11::SERIAL::INSTR", which names the
// attached instrument with that vendor, product and serial number (see usbtmcinstruments.h).
//
// A command goes out trimmed, with a line feed, as one message; the answer is what the driver's
// reads return up to the end of the instrument's message, as the instrument sent it. The driver
// waits for the answer as long as USBTMC_IOCTL_SET_TIMEOUT says: the caller's wait in synchronous
// use, signalDrivenWaitMsecs in signal-driven use.
//
// An exchange that ended without its whole answer (a time-out, an answer cut short, a close()
// before the answer) leaves the instrument out of step: the device is cleared
// (USBTMC_IOCTL_CLEAR), so that the late answer never passes for the next command's.
//
// Synchronous use blocks in write() and waitForReadyRead(). Signal-driven use runs each exchange
// in a thread of its own and emits readyRead() when the answer is complete; close() and the
// destructor return at once, and an exchange still under way clears the device and closes it
// when it ends.
class OvraUsbtmcPort : public OvraBasePort
{
    Q_OBJECT

public:
    // How long the driver waits for an answer in signal-driven use; the caller's own time-out
    // usually ends the exchange sooner.
    static const int signalDrivenWaitMsecs = 5000;
    // How long a scan waits for an instrument's identification.
    static const int identityWaitMsecs = 1000;

    explicit OvraUsbtmcPort(bool synchronous);
    ~OvraUsbtmcPort() override;

    // Opens the node, or the attached instrument the resource name names. False when there is
    // none, or it cannot be opened; errorString() then says why and what to do (plug it in, the
    // udev rule or the group that owns the node).
    bool connectToPort(const QString &address) override;
    void write(const QByteArray &command) override;
    // Reads until the instrument's message ends (true), the wait is over or the instrument has
    // gone (false).
    bool waitForReadyRead(int msecs) override;
    QByteArray read() override;
    void close() override;
    // Empty once the instrument took the current command, otherwise "Communication error.".
    QString result() override;
    // Empty: an answer ends with the instrument's message, not with a line end.
    QByteArray answerEnd() const override { return QByteArray(); }

    // The attached usbtmc instruments, each with its resource name as address and its
    // identification (the answer to "*IDN?", trimmed) as description; for one that cannot be
    // opened, the reason. Blocks up to identityWaitMsecs per instrument; ends after the
    // instrument it is asking once abandoned says so.
    static ListenerList findListener(const ScanAbandoned &abandoned = ScanAbandoned());

    struct Shared;
    struct Result;

private:
    void exchangeDone(quint64 exchange, const Result &result);
    void lose(const QString &reason);

    const bool synchronous;
    std::shared_ptr<Shared> shared;
    quint64 exchange = 0;
    bool commandSent = false;
    bool answerComplete = false;
    bool outOfStep = false; // an exchange ended without its answer: clear before the next
    QByteArray received;
};

#endif // OVRAUSBTMCPORT_H
