// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LINKSETTINGS_H
#define LINKSETTINGS_H

#include "lineend.h"

#include <QString>

class OvraBasePort;

// Which link to use and how, as the operator set it on the interface tabs and in the Settings
// menu. Interactive commands and scripts read the same settings, so both reach the instrument
// the same way.
struct LinkSettings
{
    // None: no instrument at all (ovra-script without a link option): nothing is sent.
    // Vxi11: a VXI-11 instrument by its link address in host (ovra-script --vxi11).
    enum Kind { Serial, Gpib, Tcp, Vxi11, None };

    Kind kind = Serial;
    QString serialPort;        // device name, as the serial port picker lists it
    bool withoutEcho = false;  // the instrument's serial echo is switched off
    QString gpibAddress;       // GPIB primary address, VISA resource name (see resourcename.h) or
                               // usbtmc device node
    QString host;              // a name, an IPv4 or IPv6 address; may carry its port ("[::1]:5025");
                               // Vxi11: "HOST[:PORTMAPPER][/DEVICE]" (see ovravxi11port.h)
    QString port;              // as typed; a port in host wins over it
    LineEnd lineEnd = LineEnd::CrLf; // TCP: after every command and answer (LF: raw SCPI sockets)
    // Every resource name in gpibAddress goes to the installed vendor VISA library, also those the
    // built-in links serve (SOCKET, GPIB board 0): for an instrument that needs the vendor's
    // driver, or to compare the two.
    bool preferVendorVisa = false;

    // The address handed to the link's connectToPort(); for TCP host and port joined, an IPv6
    // host in brackets. A resource name in gpibAddress gives the address its link takes: "host:port"
    // for a SOCKET resource, "host[/device]" for a VXI-11 one (its portmapper on port 111), the
    // primary address for one on GPIB board 0, else the name itself (always the name when
    // preferVendorVisa is set).
    QString address() const;
    // Whether there is an address to try at all (a device, a bus address or a host).
    bool hasAddress() const;
    // Whether the link is one of the instrument buses (GPIB or VISA), whose picker scans them.
    bool usesBus() const { return kind == Gpib; }
};

// Makes the link the settings name, not yet connected: the caller passes address() to its
// connectToPort(). A resource name in gpibAddress chooses by its kind: a SOCKET resource the TCP
// link with line end LF, a VXI-11 resource (TCPIP[board]::host[::device]::INSTR) the VXI-11
// link, a GPIB resource on board 0 without a secondary address the GPIB link, a USB resource of
// an instrument the kernel's usbtmc driver has bound (and a usbtmc device node, "/dev/usbtmc0")
// the usbtmc link; HiSLIP, other boards, other USB instruments and the other VISA interfaces the
// VISA link (the vendor library); with
// preferVendorVisa every resource name the VISA link. A name that cannot be read goes to the GPIB
// link, whose connectToPort() then says why. The kind Vxi11 makes the VXI-11 link. Returns
// nullptr for the kind None. synchronous chooses blocking use (scripts) or signal-driven use (the
// window).
// wholeLineEcho applies to the serial link: it takes the echo of the line as one block. The
// caller owns the link. This is the only place that decides which link class serves which
// settings.
OvraBasePort *createLink(const LinkSettings &settings, bool synchronous, bool wholeLineEcho = false);

#endif // LINKSETTINGS_H
