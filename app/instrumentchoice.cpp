// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrumentchoice.h"

#include "ports/ovratcpport.h"

namespace {
// The port of an XPORT module's serial channel.
const char xportPort[] = "10001";
}

LinkSettings linkToInstrument(const DiscoveredInstrument &instrument)
{
    LinkSettings link;
    // An instrument of another kind needs only its resource name; host, port and line end keep
    // their defaults.
    if (instrument.via != DiscoveredInstrument::Via::Xport) {
        link.kind = LinkSettings::Gpib;
        link.gpibAddress = instrument.resource;
        return link;
    }
    const TcpAddress address = splitTcpAddress(instrument.resource);
    link.kind = LinkSettings::Tcp;
    // The entry's own host wins over the one split from its resource; the port comes from the
    // resource alone.
    link.host = instrument.host.isEmpty() ? address.host : instrument.host;
    link.port = address.portGiven ? QString::number(address.port) : QLatin1String(xportPort);
    link.lineEnd = LineEnd::CrLf;
    return link;
}
