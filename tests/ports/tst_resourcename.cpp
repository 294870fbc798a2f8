// SPDX-License-Identifier: GPL-3.0-or-later
// VISA resource names as an operator types them into the GPIB/VISA address field or gives them to
// ovra-script --resource: what they name, and a clear reason for a name that cannot be used.

#include "ports/resourcename.h"

#include <QtTest>

namespace {
// Flattens a parsed name into one line of text, so that a table row can check its kind and the
// fields that go with that kind in a single comparison. Fields that are not printed for a kind go
// unchecked: a leftover port in a Gpib result, for example, would not fail a row.
QString described(const ResourceName &name)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new kind. A value outside the list falls through to the null string below, which
    // matches no row because every expected text is non-empty.
    switch (name.kind) {
    case ResourceName::None:
        return QStringLiteral("none");
    case ResourceName::Socket:
        // Each chained arg() fills the lowest-numbered marker left, including one brought in by an
        // earlier argument. A host of fe80::1%eth0 is harmless because no digit follows its
        // percent sign, but a zone of %1 would take the port and leave %3 standing.
        return QStringLiteral("socket board=%1 host=%2 port=%3").arg(name.board).arg(name.host).arg(name.port);
    case ResourceName::Vxi11:
        // The two-argument arg() fills both markers in one pass, so a percent sign in the host is
        // not read as a marker for the device.
        return QStringLiteral("vxi11 board=%1 host=%2 device=%3").arg(name.board).arg(name.host, name.device);
    case ResourceName::Gpib:
        return QStringLiteral("gpib board=%1 primary=%2 secondary=%3").arg(name.board).arg(name.primary).arg(name.secondary);
    case ResourceName::Usb:
        return QStringLiteral("usb board=%1 vendor=0x%2 product=0x%3 serial=%4 interface=%5")
            .arg(name.board)
            .arg(name.vendor, 4, 16, QLatin1Char('0'))
            .arg(name.product, 4, 16, QLatin1Char('0'))
            .arg(name.serial)
            .arg(name.interfaceNumber);
    case ResourceName::Other:
        return QStringLiteral("other board=%1").arg(name.board);
    case ResourceName::Invalid:
        // The whole message is compared, so rewording an error in the parser means changing the
        // rows that expect it.
        return QStringLiteral("invalid: ") + name.error;
    }
    return QString();
}
}

class TestResourceName : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with parses() by the _data suffix and runs it first to build the
    // table; renaming one without the other breaks the pairing.
    void parses_data();
    void parses();
};

void TestResourceName::parses_data()
{
    // The column names and types must match the QFETCH lines in parses(). Plain string literals
    // streamed into a row are stored as QString.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed");

    // Raw sockets.
    QTest::newRow("socket") << "TCPIP0::192.168.1.20::5025::SOCKET" << "socket board=0 host=192.168.1.20 port=5025";
    QTest::newRow("socket, lower case, no board") << "tcpip::psu.lab::5025::socket" << "socket board=0 host=psu.lab port=5025";
    QTest::newRow("socket on board 2") << "TCPIP2::192.0.2.5::5025::SOCKET" << "socket board=2 host=192.0.2.5 port=5025";
    // The brackets keep the colons of the address from being taken as separators, and they are
    // stripped from the host.
    QTest::newRow("socket, IPv6 in brackets") << "TCPIP0::[::1]::5025::SOCKET" << "socket board=0 host=::1 port=5025";
    QTest::newRow("socket, IPv6 with scope") << "TCPIP::[fe80::1%eth0]::5025::SOCKET" << "socket board=0 host=fe80::1%eth0 port=5025";
    QTest::newRow("blanks around") << "  TCPIP::h::1::SOCKET \t" << "socket board=0 host=h port=1";
    // VXI-11.
    QTest::newRow("vxi-11") << "TCPIP0::192.0.2.5::INSTR" << "vxi11 board=0 host=192.0.2.5 device=inst0";
    QTest::newRow("vxi-11, host alone") << "TCPIP::192.0.2.5" << "vxi11 board=0 host=192.0.2.5 device=inst0";
    QTest::newRow("vxi-11 device") << "TCPIP0::192.0.2.5::inst1::INSTR" << "vxi11 board=0 host=192.0.2.5 device=inst1";
    // Without a class, a third part is read as a device name, commas included. A bare number there
    // is refused instead, as the row for 5025 without SOCKET shows.
    QTest::newRow("vxi-11 device without class") << "TCPIP::192.0.2.5::gpib0,5" << "vxi11 board=0 host=192.0.2.5 device=gpib0,5";
    QTest::newRow("vxi-11, IPv6") << "TCPIP0::[2001:db8::7]::inst0::INSTR" << "vxi11 board=0 host=2001:db8::7 device=inst0";
    // GPIB.
    QTest::newRow("gpib") << "GPIB0::5::INSTR" << "gpib board=0 primary=5 secondary=-1";
    QTest::newRow("gpib, lower case, no class") << "gpib::12" << "gpib board=0 primary=12 secondary=-1";
    QTest::newRow("gpib secondary address") << "GPIB1::5::3::INSTR" << "gpib board=1 primary=5 secondary=3";
    // Both ends of the address range are accepted, and the secondary address has the same limit of
    // 30.
    QTest::newRow("gpib address 0 and 30") << "GPIB::0::30::INSTR" << "gpib board=0 primary=0 secondary=30";
    // Left to a vendor VISA library.
    QTest::newRow("hislip") << "TCPIP0::192.0.2.5::hislip0::INSTR" << "other board=0";
    // USBTMC instruments: the usbtmc link when the kernel's driver has them, else the vendor library.
    QTest::newRow("usb") << "USB0::0x1AB1::0x0E11::HV0001::INSTR" << "usb board=0 vendor=0x1ab1 product=0x0e11 serial=HV0001 interface=-1";
    // Keywords match in any case, but the serial keeps the case it was typed in.
    QTest::newRow("usb, lower case") << "usb0::0x1ab1::0x0e11::hv0001::instr" << "usb board=0 vendor=0x1ab1 product=0x0e11 serial=hv0001 interface=-1";
    QTest::newRow("usb, decimal ids, interface, no class")
        << "USB1::6833::3601::HV0001::2" << "usb board=1 vendor=0x1ab1 product=0x0e11 serial=HV0001 interface=2";
    // Interface 0 is a real choice and must stay distinct from -1, which is the result when no
    // interface is given.
    QTest::newRow("usb, interface and class") << "USB::0x0957::0x1755::MY123::0::INSTR"
                                              << "usb board=0 vendor=0x0957 product=0x1755 serial=MY123 interface=0";
    // Left to a vendor VISA library.
    QTest::newRow("usb raw") << "USB0::0x1AB1::0x0E11::HV0001::RAW" << "other board=0";
    QTest::newRow("serial") << "ASRL3::INSTR" << "other board=3";
    QTest::newRow("gpib interface") << "GPIB0::INTFC" << "other board=0";
    // The prefix has to be told apart from plain GPIB; otherwise this would parse as primary
    // address 8.
    QTest::newRow("gpib-vxi") << "GPIB-VXI0::8::INSTR" << "other board=0";
    // No resource name: the other address forms.
    QTest::newRow("gpib primary address") << "5" << "none";
    QTest::newRow("host") << "192.168.1.5" << "none";
    // Empty text counts as no resource name rather than as an invalid one, so it carries no error.
    QTest::newRow("empty") << "" << "none";
    // Names that cannot be used, and why.
    const QString socketForm = QStringLiteral(": a socket resource is TCPIP[board]::host::port::SOCKET, an IPv6 host in brackets.");
    QTest::newRow("socket without port") << "TCPIP0::192.0.2.5::SOCKET" << "invalid: 'TCPIP0::192.0.2.5::SOCKET'" + socketForm;
    // Unbracketed, the address itself splits into fe80 and 1, which leaves one part too many for
    // host and port.
    QTest::newRow("IPv6 socket without brackets") << "TCPIP::fe80::1::5025::SOCKET" << "invalid: 'TCPIP::fe80::1::5025::SOCKET'" + socketForm;
    QTest::newRow("socket without its class")
        << "TCPIP0::192.0.2.5::5025" << "invalid: 'TCPIP0::192.0.2.5::5025': for the raw socket on port 5025 write "
                                      "TCPIP[board]::192.0.2.5::5025::SOCKET.";
    QTest::newRow("port 0") << "TCPIP::h::0::SOCKET" << "invalid: 'TCPIP::h::0::SOCKET': '0' is not a port from 1 to 65535.";
    QTest::newRow("port 65536") << "TCPIP::h::65536::SOCKET" << "invalid: 'TCPIP::h::65536::SOCKET': '65536' is not a port from 1 to 65535.";
    QTest::newRow("port by name") << "TCPIP::h::scpi::SOCKET" << "invalid: 'TCPIP::h::scpi::SOCKET': 'scpi' is not a port from 1 to 65535.";
    // Four colons in a row enclose an empty part, which must be kept and reported as a missing
    // host, not skipped so that 5025 moves into its place.
    QTest::newRow("no host") << "TCPIP0::::5025::SOCKET" << "invalid: 'TCPIP0::::5025::SOCKET' names no host.";
    QTest::newRow("bracket not closed") << "TCPIP::[::1::5025::SOCKET" << "invalid: 'TCPIP::[::1::5025::SOCKET' has a '[' without its ']'.";
    QTest::newRow("no IPv6 address in brackets")
        << "TCPIP::[zz::1]::5025::SOCKET"
        << "invalid: 'TCPIP::[zz::1]::5025::SOCKET': '[zz::1]' is not a host (an IPv6 address goes in brackets).";
    QTest::newRow("bracket closed twice") << "tcpip::[e80::1%eth0]]::25::socket"
                                          << "invalid: 'tcpip::[e80::1%eth0]]::25::socket': '[e80::1%eth0]]' is not a host "
                                             "(an IPv6 address goes in brackets).";
    QTest::newRow("host with a slash") << "TCPIP0::h/inst1::INSTR"
                                       << "invalid: 'TCPIP0::h/inst1::INSTR': 'h/inst1' is not a host (an IPv6 address goes in brackets).";
    // The VXI-11 link's address puts the device after a slash, so a slash in the zone would move it.
    QTest::newRow("IPv6 zone with a slash")
        << "TCPIP::[fe80::1%eth0/x]::inst1"
        << "invalid: 'TCPIP::[fe80::1%eth0/x]::inst1': '[fe80::1%eth0/x]' is not a host (an IPv6 address goes in brackets).";
    QTest::newRow("tcpip with another class") << "TCPIP::h::inst0::FOO"
                                              << "invalid: 'TCPIP::h::inst0::FOO': a TCPIP resource ends in ::INSTR or ::SOCKET.";
    QTest::newRow("gpib address 31") << "GPIB0::31::INSTR" << "invalid: 'GPIB0::31::INSTR': '31' is not a GPIB address from 0 to 30.";
    QTest::newRow("gpib without address")
        << "GPIB0::INSTR" << "invalid: 'GPIB0::INSTR': a GPIB resource is GPIB[board]::primary[::secondary]::INSTR.";
    QTest::newRow("unknown interface")
        << "FOO0::1::INSTR" << "invalid: 'FOO0::1::INSTR' is no VISA resource name: it begins with TCPIP, GPIB, USB, ASRL, VXI or PXI.";
    const QString usbForm = QStringLiteral(": a USB resource is USB[board]::vendor::product::serial[::interface]::INSTR.");
    QTest::newRow("usb without serial") << "USB0::0x1AB1::0x0E11::INSTR" << "invalid: 'USB0::0x1AB1::0x0E11::INSTR'" + usbForm;
    QTest::newRow("usb with an empty serial") << "USB0::0x1AB1::0x0E11::::INSTR" << "invalid: 'USB0::0x1AB1::0x0E11::::INSTR'" + usbForm;
    // 1 and 2 are valid ids here; what fails is the count, with five parts between the board and
    // INSTR where three or four are allowed.
    QTest::newRow("usb, too many parts") << "USB0::1::2::S::3::4::INSTR" << "invalid: 'USB0::1::2::S::3::4::INSTR'" + usbForm;
    QTest::newRow("usb vendor out of range")
        << "USB0::0x12345::0x0E11::S::INSTR" << "invalid: 'USB0::0x12345::0x0E11::S::INSTR': '0x12345' is not a USB id (0x0000 to 0xFFFF).";
    QTest::newRow("usb product not a number")
        << "USB0::0x1AB1::rigol::S::INSTR" << "invalid: 'USB0::0x1AB1::rigol::S::INSTR': 'rigol' is not a USB id (0x0000 to 0xFFFF).";
    QTest::newRow("usb interface out of range")
        << "USB0::0x1AB1::0x0E11::S::256::INSTR" << "invalid: 'USB0::0x1AB1::0x0E11::S::256::INSTR': '256' is not a USB interface number from 0 to 255.";
    // 99999999 still fits a 32-bit int, so the parser has to apply a lower limit of its own and
    // cannot rely on number conversion failing.
    QTest::newRow("board out of range") << "GPIB99999999::5::INSTR" << "invalid: 'GPIB99999999::5::INSTR': the board number is out of range.";
}

// Runs once per row. A failed comparison ends only that row's call, so the remaining rows are
// still reported.
void TestResourceName::parses()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QCOMPARE(described(parseResourceName(text)), parsed);
}

// Creates a QCoreApplication instead of a GUI one, so the test runs without a display. The moc
// file included after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestResourceName)
#include "tst_resourcename.moc"
