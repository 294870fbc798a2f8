// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef RESOURCENAME_H
#define RESOURCENAME_H

#include <QString>

// A VISA resource name taken apart, as VISA writes them, letter case ignored:
//   TCPIP[board]::host::port::SOCKET            a raw socket (Socket)
//   TCPIP[board]::host[::device][::INSTR]       VXI-11, device "inst0" unless given (Vxi11)
//   GPIB[board]::primary[::secondary][::INSTR]  an instrument on the GPIB bus (Gpib)
//   USB[board]::vendor::product::serial[::interface][::INSTR]
//                                               a USBTMC instrument (Usb): vendor and product as
//                                               0xVVVV or decimal, the interface number decimal
// An IPv6 host is written in brackets, "TCPIP0::[fe80::1%eth0]::5025::SOCKET"; host holds it
// without them. A HiSLIP device ("hislip0"), another resource class on these interfaces and the
// other VISA interfaces (USB RAW, ASRL, VXI, GPIB-VXI, PXI) are Other: a vendor VISA library serves
// them. Text without "::" is no resource name (None): a GPIB primary address, a device or host.
struct ResourceName
{
    enum Kind { None, Socket, Vxi11, Gpib, Usb, Other, Invalid };

    Kind kind = None;
    int board = 0;
    QString host;       // Socket, Vxi11
    quint16 port = 0;   // Socket: 1 to 65535
    QString device;     // Vxi11: the LAN device name
    int primary = -1;   // Gpib: 0 to 30
    int secondary = -1; // Gpib: 0 to 30, -1 when none is given
    quint16 vendor = 0;       // Usb: the USB vendor id
    quint16 product = 0;      // Usb: the USB product id
    QString serial;           // Usb: the instrument's serial number, as given
    int interfaceNumber = -1; // Usb: 0 to 255, -1 when none is given (the first USBTMC interface)
    QString error;      // Invalid: why, for the operator; names the text as given
};

ResourceName parseResourceName(const QString &text);

#endif // RESOURCENAME_H
