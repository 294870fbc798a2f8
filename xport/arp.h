// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef ARP_H
#define ARP_H

#include <QByteArray>
#include <QObject>

// Looks up Ethernet hardware addresses in the kernel's ARP cache.
class Arp : public QObject
{
    Q_OBJECT

public:
    // Returns the hardware address that the ARP cache holds for ipAddress (an IPv4 address in
    // dotted decimal) as six upper-case hexadecimal pairs joined by "-", e.g. "0A-1B-2C-3D-4E-5F".
    // Every interface but "lo" is asked in the system's order; the first complete entry wins.
    // Returns an empty byte array when no interface has a complete entry, or when ipAddress is
    // no IPv4 address. Only reads the local cache: sends nothing and does not block.
    static QByteArray resolve(const QByteArray &ipAddress);
};

#endif // ARP_H
