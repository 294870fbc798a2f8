// SPDX-License-Identifier: GPL-3.0-or-later
#include "resourcename.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Takes a VISA resource name apart into a ResourceName by text rules alone; nothing is opened or
// contacted. parseResourceName() trims the text, splits it at each "::" outside brackets and reads
// interface and board from the first part. Then tcpip(), gpib() or usb() reads the remaining
// parts, while the other known interfaces come back as Other with just the board. Each failure
// returns a fresh Invalid result whose error names the text, so half-read fields do not reach the
// caller. The helpers share no changing state.
const int highestBoard = 65535;
const int highestGpibAddress = 30;

// The parts between "::", a part in brackets taken whole (an IPv6 host has colons of its own).
// Returns false for a bracket that is not closed.
bool splitParts(const QString &text, QStringList *parts)
{
    QString part;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return false;
            // The brackets stay in the part because hostOf() tells an IPv6 host by them:
            // "TCPIP::[fe80::1]::5025::SOCKET" gives "TCPIP", "[fe80::1]", "5025" and "SOCKET".
            part += text.mid(i, close - i + 1);
            i = close;
        } else if (c == QLatin1Char(':') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(':')) {
            *parts << part;
            part.clear();
            // Steps over the second colon of the pair, which would otherwise begin the next part.
            ++i;
        } else {
            // A lone colon stays in its part. In "TCPIP::host:5025" the host part is therefore
            // "host:5025", which hostOf() refuses.
            part += c;
        }
    }
    *parts << part;
    // The last part is added even when empty, so "TCPIP::" gives two parts and the functions that
    // read them must check for empty ones.
    return true;
}

ResourceName other(int board)
{
    ResourceName name;
    name.kind = ResourceName::Other;
    name.board = board;
    return name;
}

ResourceName invalid(const QString &error)
{
    ResourceName name;
    name.kind = ResourceName::Invalid;
    name.error = error;
    return name;
}

// A decimal number from low to high, nothing else; -1 otherwise.
int number(const QString &text, int low, int high)
{
    // Six digits cannot overflow toInt(), and the largest limit used here, 65535, has five.
    // Leading zeros count towards the length: "000080" is 80, "0000080" is refused.
    if (text.isEmpty() || text.size() > 6)
        return -1;
    // Digits are checked one by one because toInt() alone would also take a sign, as in "+5".
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    const int value = text.toInt();
    // Callers pass a low of 0 or 1, so -1 cannot be mistaken for a number that was read.
    return value >= low && value <= high ? value : -1;
}

// The host part: a name or IPv4 address, or an IPv6 address in brackets. Empty when unusable.
QString hostOf(const QString &part)
{
    // A slash is no part of a host name; the VXI-11 link's address puts its device after one.
    if (!part.startsWith(QLatin1Char('[')))
        return part.contains(QLatin1Char('[')) || part.contains(QLatin1Char(']')) || part.contains(QLatin1Char(':'))
                       || part.contains(QLatin1Char('/'))
                   ? QString()
                   : part;
    if (!part.endsWith(QLatin1Char(']')))
        return QString();
    const QString literal = part.mid(1, part.size() - 2);
    // No interface name holds a slash, so a zone id cannot either.
    if (literal.contains(QLatin1Char('[')) || literal.contains(QLatin1Char(']')) || literal.contains(QLatin1Char('/')))
        return QString();
    QHostAddress address;
    if (!address.setAddress(literal) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return QString();
    // Returns the text as typed, zone id included, rather than a form rewritten by QHostAddress.
    return literal;
}

ResourceName tcpip(const QString &text, const QStringList &parts, int board)
{
    // The last part counts as a class only from the third part on, so "TCPIP::socket" names a host
    // called "socket".
    const QString resourceClass = parts.size() > 2 ? parts.last().toUpper() : QString();
    ResourceName name;
    name.board = board;
    if (parts.size() < 2 || parts.at(1).isEmpty())
        return invalid(QCoreApplication::translate("ResourceName", "'%1' names no host.").arg(text));
    name.host = hostOf(parts.at(1));
    if (name.host.isEmpty())
        return invalid(QCoreApplication::translate("ResourceName", "'%1': '%2' is not a host (an IPv6 address goes in brackets).").arg(text, parts.at(1)));
    if (resourceClass == QLatin1String("SOCKET")) {
        if (parts.size() != 4)
            return invalid(QCoreApplication::translate("ResourceName", "'%1': a socket resource is TCPIP[board]::host::port::SOCKET, an IPv6 host in brackets.").arg(text));
        const int port = number(parts.at(2), 1, 65535);
        if (port < 0)
            return invalid(QCoreApplication::translate("ResourceName", "'%1': '%2' is not a port from 1 to 65535.").arg(text, parts.at(2)));
        name.kind = ResourceName::Socket;
        name.port = quint16(port);
        return name;
    }
    // TCPIP::host, TCPIP::host::INSTR, TCPIP::host::device, TCPIP::host::device::INSTR
    const bool classGiven = resourceClass == QLatin1String("INSTR");
    // Counts what lies between the host and the class: "TCPIP::h::inst1::INSTR" has 4 - 2 - 1 = 1
    // device part, "TCPIP::h::INSTR" has none. More than one is refused below.
    const int deviceParts = parts.size() - 2 - (classGiven ? 1 : 0);
    if (deviceParts > 1 || (parts.size() == 4 && !classGiven))
        return invalid(QCoreApplication::translate("ResourceName", "'%1': a TCPIP resource ends in ::INSTR or ::SOCKET.").arg(text));
    name.device = deviceParts == 1 ? parts.at(2) : QStringLiteral("inst0");
    if (name.device.isEmpty())
        return invalid(QCoreApplication::translate("ResourceName", "'%1' names an empty device.").arg(text));
    // A number where the device goes is a port whose ::SOCKET was left out.
    if (number(name.device, 0, 65535) >= 0) {
        // The host is quoted from parts, not from name.host, so an IPv6 host keeps its brackets
        // and the suggested name can be typed as shown. Passing the three texts in one arg() call
        // keeps a "%" in a zone id from being taken for a placeholder.
        return invalid(QCoreApplication::translate(
                           "ResourceName", "'%1': for the raw socket on port %2 write TCPIP[board]::%3::%2::SOCKET.")
                           .arg(text, name.device, parts.at(1)));
    }
    // HiSLIP is a protocol of its own: a vendor VISA library serves it.
    name.kind = name.device.startsWith(QLatin1String("hislip"), Qt::CaseInsensitive) ? ResourceName::Other
                                                                                      : ResourceName::Vxi11;
    return name;
}

// A USB id: "0x" and up to four hex digits, or a decimal number; -1 otherwise.
int usbId(const QString &text)
{
    // Both spellings give the same id: "0x0957" and "2391" are 2391. Without the prefix the text
    // is read as decimal, so hex letters there are refused.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        if (digits.isEmpty() || digits.size() > 4)
            return -1;
        bool ok = false;
        const int value = digits.toInt(&ok, 16);
        // toInt() takes a sign in base 16 too, so "+1F" has to be refused here. With four digits
        // at most the value fits the quint16 it is stored in.
        return ok && !digits.contains(QLatin1Char('+')) && !digits.contains(QLatin1Char('-')) ? value : -1;
    }
    return number(text, 0, 65535);
}

ResourceName usb(const QString &text, const QStringList &parts, int board)
{
    // Once the interface part and a trailing INSTR are gone, the fields are vendor, product,
    // serial and perhaps the interface number.
    QStringList fields = parts.mid(1);
    const QString resourceClass = fields.isEmpty() ? QString() : fields.last().toUpper();
    if (resourceClass == QLatin1String("RAW"))
        return other(board); // a USB device without USBTMC: the vendor library's
    if (resourceClass == QLatin1String("INSTR"))
        fields.removeLast();
    // The size is tested first, which keeps at(2) within the list.
    if (fields.size() < 3 || fields.size() > 4 || fields.at(2).isEmpty())
        return invalid(QCoreApplication::translate("ResourceName", "'%1': a USB resource is USB[board]::vendor::product::serial[::interface]::INSTR.").arg(text));
    ResourceName name;
    name.kind = ResourceName::Usb;
    name.board = board;
    const int vendor = usbId(fields.at(0));
    const int product = usbId(fields.at(1));
    if (vendor < 0 || product < 0) {
        return invalid(QCoreApplication::translate("ResourceName", "'%1': '%2' is not a USB id (0x0000 to 0xFFFF).")
                           .arg(text, vendor < 0 ? fields.at(0) : fields.at(1)));
    }
    // Both ids are known to lie in 0 to 65535 by now, so the casts lose nothing.
    name.vendor = quint16(vendor);
    name.product = quint16(product);
    name.serial = fields.at(2);
    if (fields.size() == 4) {
        // A failed number() also gives -1, the value for "none given"; returning Invalid below
        // keeps the two apart.
        name.interfaceNumber = number(fields.at(3), 0, 255);
        if (name.interfaceNumber < 0)
            return invalid(QCoreApplication::translate("ResourceName", "'%1': '%2' is not a USB interface number from 0 to 255.").arg(text, fields.at(3)));
    }
    return name;
}

ResourceName gpib(const QString &text, const QStringList &parts, int board)
{
    static const QStringList otherClasses = {QStringLiteral("INTFC"), QStringLiteral("SERVANT"),
                                             QStringLiteral("BACKPLANE")};
    // "GPIB0::9::5::INSTR" leaves "9" and "5", the primary and the secondary address. The class is
    // optional, so "GPIB0::9" is read as well.
    QStringList addresses = parts.mid(1);
    if (!addresses.isEmpty() && otherClasses.contains(addresses.last().toUpper()))
        return other(board); // the bus itself, not an instrument: the vendor library's
    if (!addresses.isEmpty() && addresses.last().compare(QLatin1String("INSTR"), Qt::CaseInsensitive) == 0)
        addresses.removeLast();
    if (addresses.isEmpty() || addresses.size() > 2)
        return invalid(QCoreApplication::translate("ResourceName", "'%1': a GPIB resource is GPIB[board]::primary[::secondary]::INSTR.").arg(text));
    ResourceName name;
    name.kind = ResourceName::Gpib;
    name.board = board;
    name.primary = number(addresses.at(0), 0, highestGpibAddress);
    if (name.primary < 0)
        return invalid(QCoreApplication::translate("ResourceName", "'%1': '%2' is not a GPIB address from 0 to 30.").arg(text, addresses.at(0)));
    if (addresses.size() == 2) {
        // Stays -1 unless a second address is written, so a secondary address of 0 remains
        // distinct from none.
        name.secondary = number(addresses.at(1), 0, highestGpibAddress);
        if (name.secondary < 0)
            return invalid(QCoreApplication::translate("ResourceName", "'%1': '%2' is not a GPIB address from 0 to 30.").arg(text, addresses.at(1)));
    }
    return name;
}
}

ResourceName parseResourceName(const QString &given)
{
    const QString text = given.trimmed();
    if (!text.contains(QLatin1String("::")))
        return ResourceName();
    // A bare IPv6 address also contains "::", so "fe80::1" gets this far and ends as Invalid: its
    // first part reads as interface "FE", board 80.
    QStringList parts;
    if (!splitParts(text, &parts))
        return invalid(QCoreApplication::translate("ResourceName", "'%1' has a '[' without its ']'.").arg(text));

    // Splits letters from the board digits: "TCPIP12" gives "TCPIP" and "12", "GPIB-VXI0" gives
    // "GPIB-VXI" and "0".
    static const QRegularExpression interfacePart(QStringLiteral("^([A-Za-z]+(?:-VXI)?)([0-9]*)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = interfacePart.match(parts.at(0));
    // Without a match captured() returns an empty string, so this is harmless before the
    // hasMatch() test.
    const QString interface = match.captured(1).toUpper();
    static const QStringList others = {QStringLiteral("USB"), QStringLiteral("ASRL"), QStringLiteral("VXI"),
                                       QStringLiteral("GPIB-VXI"), QStringLiteral("PXI")};
    if (!match.hasMatch()
        || (interface != QLatin1String("TCPIP") && interface != QLatin1String("GPIB") && !others.contains(interface)))
        return invalid(QCoreApplication::translate("ResourceName", "'%1' is no VISA resource name: it begins with TCPIP, GPIB, USB, ASRL, VXI or PXI.")
                           .arg(text));
    // A missing board number means board 0; "TCPIP70000" is above highestBoard and refused.
    const int board = match.captured(2).isEmpty() ? 0 : number(match.captured(2), 0, highestBoard);
    if (board < 0)
        return invalid(QCoreApplication::translate("ResourceName", "'%1': the board number is out of range.").arg(text));
    if (interface == QLatin1String("TCPIP"))
        return tcpip(text, parts, board);
    if (interface == QLatin1String("GPIB"))
        return gpib(text, parts, board);
    if (interface == QLatin1String("USB"))
        return usb(text, parts, board);
    return other(board);
}
