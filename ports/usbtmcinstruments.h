// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef USBTMCINSTRUMENTS_H
#define USBTMCINSTRUMENTS_H

#include "resourcename.h"

#include <QList>
#include <QString>

// One USB instrument the kernel's usbtmc driver has bound: its device node and what the USB
// device says of itself.
struct UsbtmcInstrument
{
    QString node;            // "/dev/usbtmc0"
    quint16 vendor = 0;
    quint16 product = 0;
    QString serial;          // empty when the device has none
    int interfaceNumber = 0;

    // "USB0::0xVVVV::0xPPPP::SERIAL::INSTR", with "::N" before "::INSTR" for an interface other
    // than 0; the node itself for a device without a serial number, which no resource name can
    // name.
    QString resource() const;
    // Whether the resource name names this instrument: the same vendor, product and serial
    // number (letter case ignored), and the interface when the name gives one.
    bool matches(const ResourceName &name) const;
};

// The usbtmc instruments attached now, read from sysfs (/sys/class/usbmisc/usbtmcN, its
// interface and its USB device), ordered by node. Empty when there are none or no usbtmc driver.
QList<UsbtmcInstrument> attachedUsbtmcInstruments();

// The attached instrument a USB resource name names (of several that match, the lowest
// interface); false when none is attached.
bool findUsbtmcInstrument(const ResourceName &name, UsbtmcInstrument *found);

// Whether the address is the path of a usbtmc device node ("/dev/usbtmc0").
bool isUsbtmcNode(const QString &address);

#endif // USBTMCINSTRUMENTS_H
