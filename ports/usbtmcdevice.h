// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef USBTMCDEVICE_H
#define USBTMCDEVICE_H

#include <QByteArray>
#include <QString>

// A device node of the kernel's usbtmc driver, used by blocking system calls: one write() sends
// one message, read() returns an answer up to the end of its message, ioctls set the time-out and
// clear the device. The node closes with the object.
class UsbtmcDevice
{
public:
    UsbtmcDevice() = default;
    ~UsbtmcDevice();

    // Opens the node. False when that fails; errorString() then says why and what to do, naming
    // the instrument as given by name (the resource name the operator gave, or the node).
    bool open(const QString &node, const QString &name);
    bool isOpen() const { return descriptor >= 0; }
    void close();

    // The driver's wait for the instrument (USBTMC_IOCTL_SET_TIMEOUT); the driver takes no less
    // than 100 ms.
    bool setTimeout(int msecs);
    // Sends the bytes as one message; false when the instrument did not take it.
    bool send(const QByteArray &message);

    // How a receive() ended: the message ended, the time-out passed first (what came of the
    // message is returned), or the device failed (error() says how).
    enum class ReadEnd { Complete, TimedOut, Failed };
    // Reads one answer up to the end of its message, or until the time-out.
    QByteArray receive(ReadEnd *end);

    // Clears the instrument's input and output (USBTMC_IOCTL_CLEAR): an answer under way is
    // dropped, and the instrument is ready for a new command.
    bool clear();

    // The errno of the last failed call; 0 after a success.
    int error() const { return lastError; }
    // Whether the last failure means the instrument has gone (unplugged, switched off).
    bool isGone() const;
    // Why the last call failed, for the operator.
    QString errorString() const { return problem; }

    // The operator's texts for a node that cannot be opened.
    static QString permissionText(const QString &node);
    static QString missingText(const QString &name);

private:
    Q_DISABLE_COPY(UsbtmcDevice)

    bool failed(const QString &what);

    int descriptor = -1;
    QString node;
    QString name;
    int lastError = 0;
    QString problem;
};

#endif // USBTMCDEVICE_H
