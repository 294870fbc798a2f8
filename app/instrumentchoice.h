// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef INSTRUMENTCHOICE_H
#define INSTRUMENTCHOICE_H

#include "discovery/discoveredinstrument.h"
#include "ports/linksettings.h"

// The tab and fields that reach an instrument chosen in the discovery list. An XPORT module goes
// on the Ethernet tab: its host, port 10001 unless its entry names another, line end CR LF. An
// instrument named by a VISA resource name (raw socket, VXI-11, HiSLIP) goes into the GPIB/VISA
// address field as that name, as if typed there or given with --resource, so that its link is
// chosen the one way for all three.
LinkSettings linkToInstrument(const DiscoveredInstrument &instrument);

#endif // INSTRUMENTCHOICE_H
