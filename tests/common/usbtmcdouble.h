// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef USBTMCDOUBLE_H
#define USBTMCDOUBLE_H

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <memory>

// USB instruments behind the kernel's usbtmc driver, emulated by umockdev: each plug() adds a USB
// device, its USBTMC interface and /dev/usbtmcN with their sysfs attributes, and a handler for the
// node that plays the driver and the instrument. The test program must run under
// umockdev-wrapper; isUsable() says whether it does.
//
// The instrument is the simulator's (ovra-sim): it answers what ovra-sim answers, each answer one
// message ending in CR LF, and a set command with nothing. As the driver: a
// read waits for the answer up to the time-out set by USBTMC_IOCTL_SET_TIMEOUT (5 s until one is
// set) and fails with ETIMEDOUT after it; USBTMC_IOCTL_CLEAR drops an answer under way; one call
// at a time per device; once unplugged every call fails with ENODEV.
class UsbtmcDouble
{
public:
    UsbtmcDouble();
    ~UsbtmcDouble();

    bool isUsable() const;

    // Adds an instrument; returns its node, "/dev/usbtmcN".
    QString plug(quint16 vendor, quint16 product, const QString &serial, int interfaceNumber = 0);
    // The instrument goes away: what waits fails, and every later call.
    void unplug(const QString &node);

    // How the instrument answers from now on: after delayMsecs (0: at once), or never.
    void setAnswerDelay(const QString &node, int delayMsecs);
    void setSilent(const QString &node, bool silent);

    // The messages the instrument received, the clears it saw, the last time-out set.
    QByteArrayList received(const QString &node) const;
    int clears(const QString &node) const;
    int timeoutMsecs(const QString &node) const;

    // The node's file in the test bed.
    QString nodeFile(const QString &node) const;
    QString rootDir() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

#endif // USBTMCDOUBLE_H
