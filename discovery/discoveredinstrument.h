// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DISCOVEREDINSTRUMENT_H
#define DISCOVEREDINSTRUMENT_H

#include <QMetaType>
#include <QString>

// One instrument a search found, as the discovery list shows it and ovra-script --discover
// prints it.
struct DiscoveredInstrument
{
    // How it was found: an XPORT module's answer to the discovery broadcast, a VXI-11
    // portmapper's answer to the broadcast on UDP port 111, an mDNS/DNS-SD service, or a USB
    // instrument of the kernel's usbtmc driver.
    enum class Via { Xport, Vxi11, Mdns, Usbtmc };

    Via via = Via::Xport;
    // What a link takes to reach it: a VISA resource name ("TCPIP0::192.0.2.7::INSTR",
    // "TCPIP0::192.0.2.7::5025::SOCKET", "TCPIP0::192.0.2.7::hislip0::INSTR"); for an XPORT
    // module the Ethernet tab's "host:port" ("192.0.2.7:10001"); for a USB instrument its USB
    // resource name, or its node when it has no serial number.
    QString resource;
    QString host;      // the address text, also for an IPv4-mapped IPv6 address in dotted decimal
    QString identity;  // the answer to *IDN?, trimmed; empty while unknown or not asked
    QString mac;       // the hardware address where known (XPORT modules), else empty
    QString name;      // the mDNS service instance name, else empty
};

Q_DECLARE_METATYPE(DiscoveredInstrument)

// "xport", "vxi11", "mdns" or "usbtmc": the word ovra-script --discover prints.
QString viaWord(DiscoveredInstrument::Via via);

#endif // DISCOVEREDINSTRUMENT_H
