// SPDX-License-Identifier: GPL-3.0-or-later
#include "usbtmcinstruments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// Finds the instruments bound to the kernel's usbtmc driver by reading sysfs, and matches them
// with USB resource names. The scan starts at each usbtmc* class entry, climbs the directory tree
// to the USB interface and from there to the USB device, and reads the attribute files of both. A
// lookup by resource name runs a fresh scan and filters it with matches(). Nothing is cached, so
// an instrument plugged in or removed shows at the next call.
const QString classDir = QStringLiteral("/sys/class/usbmisc");

QString attribute(const QString &dir, const char *name)
{
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    // A file that cannot be read gives an empty string. For the ids and the interface number that
    // fails the later conversion and drops the instrument; for the serial number it simply means
    // none.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).trimmed();
}

// The nearest directory from dir upwards that has the attribute; empty when none has.
QString upwardsWith(QString dir, const char *name)
{
    // Stops at "/" or ".", whose parent is the same path again; without the size test the loop
    // would not end.
    while (dir.size() > 1) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(name)))
            return dir;
        dir = QFileInfo(dir).path();
    }
    return QString();
}

// The number in the node's name, so that usbtmc10 follows usbtmc9.
int nodeNumber(const QString &node)
{
    // The 6 is the length of "usbtmc": "/dev/usbtmc10" gives 10.
    return node.mid(node.lastIndexOf(QLatin1String("usbtmc")) + 6).toInt();
}
} // namespace

QString UsbtmcInstrument::resource() const
{
    if (serial.isEmpty())
        return node;
    // Four upper-case digits, so 0x957 becomes "0957". The "0x" is added outside, which keeps its
    // x in lower case.
    const auto hex = [](quint16 id) { return QString::number(id, 16).toUpper().rightJustified(4, QLatin1Char('0')); };
    QString name = QStringLiteral("USB0::0x%1::0x%2::%3").arg(hex(vendor), hex(product), serial);
    if (interfaceNumber != 0)
        name += QStringLiteral("::%1").arg(interfaceNumber);
    return name + QStringLiteral("::INSTR");
}

bool UsbtmcInstrument::matches(const ResourceName &name) const
{
    return name.kind == ResourceName::Usb && name.vendor == vendor && name.product == product
           && name.serial.compare(serial, Qt::CaseInsensitive) == 0
           && (name.interfaceNumber < 0 || name.interfaceNumber == interfaceNumber);
}

QList<UsbtmcInstrument> attachedUsbtmcInstruments()
{
    QList<UsbtmcInstrument> found;
    const QDir dir(classDir);
    const QStringList entries = dir.entryList({QStringLiteral("usbtmc*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // The class entry leads to the node's directory below its USB interface, which lies below
        // the USB device (real sysfs has a usbmisc/ folder between them, a test bed may not).
        const QString device = QFileInfo(dir.filePath(entry)).canonicalFilePath();
        // The canonical path is empty when the entry has vanished since the directory was listed.
        if (device.isEmpty())
            continue;
        const QString interface = upwardsWith(device, "bInterfaceNumber");
        // The second climb starts above the interface directory, because the ids and the serial
        // number belong to the whole device.
        const QString usbDevice = interface.isEmpty() ? QString() : upwardsWith(QFileInfo(interface).path(), "idVendor");
        if (usbDevice.isEmpty())
            continue;
        bool vendorOk = false;
        bool productOk = false;
        bool interfaceOk = false;
        UsbtmcInstrument instrument;
        instrument.node = QStringLiteral("/dev/") + entry;
        instrument.vendor = quint16(attribute(usbDevice, "idVendor").toUInt(&vendorOk, 16));
        instrument.product = quint16(attribute(usbDevice, "idProduct").toUInt(&productOk, 16));
        instrument.serial = attribute(usbDevice, "serial");
        // A serial number with "::" in it would break the resource name apart.
        if (instrument.serial.contains(QLatin1String("::")))
            instrument.serial.clear();
        instrument.interfaceNumber = attribute(interface, "bInterfaceNumber").toInt(&interfaceOk, 16);
        if (vendorOk && productOk && interfaceOk)
            found << instrument;
    }
    std::sort(found.begin(), found.end(), [](const UsbtmcInstrument &a, const UsbtmcInstrument &b) {
        return nodeNumber(a.node) < nodeNumber(b.node);
    });
    return found;
}

bool findUsbtmcInstrument(const ResourceName &name, UsbtmcInstrument *found)
{
    bool any = false;
    for (const UsbtmcInstrument &instrument : attachedUsbtmcInstruments()) {
        // The test of any comes first, so what the caller left in found is not compared. With
        // interfaces 1 and 0 both matching, 0 wins; without a match, found stays untouched.
        if (instrument.matches(name) && (!any || instrument.interfaceNumber < found->interfaceNumber)) {
            *found = instrument;
            any = true;
        }
    }
    return any;
}

bool isUsbtmcNode(const QString &address)
{
    return address.trimmed().startsWith(QLatin1String("/dev/usbtmc"));
}
