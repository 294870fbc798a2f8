// SPDX-License-Identifier: GPL-3.0-or-later
#include "discoveredinstrument.h"

// Turns the way an instrument was found into its lower-case word; a value outside the four
// enumerators falls past the switch and gives a null QString.
QString viaWord(DiscoveredInstrument::Via via)
{
    switch (via) {
    case DiscoveredInstrument::Via::Xport:
        return QStringLiteral("xport");
    case DiscoveredInstrument::Via::Vxi11:
        return QStringLiteral("vxi11");
    case DiscoveredInstrument::Via::Mdns:
        return QStringLiteral("mdns");
    case DiscoveredInstrument::Via::Usbtmc:
        return QStringLiteral("usbtmc");
    }
    return QString();
}
