// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksettings.h"

#include "ovragpibport.h"
#include "ovraserialport.h"
#include "ovratcpport.h"
#include "ovravisaport.h"
#include "ovrausbtmcport.h"
#include "ovravxi11port.h"
#include "resourcename.h"
#include "usbtmcinstruments.h"

namespace {
// A GPIB resource the GPIB link serves: it opens devices on board 0 by their primary address.
bool onGpibLink(const ResourceName &resource)
{
    // Board 1, or a secondary address of 0 or more, fails this test and goes to the VISA link
    // instead.
    return resource.kind == ResourceName::Gpib && resource.board == 0 && resource.secondary < 0;
}

// A resource name the operator sends to the vendor VISA library whatever its kind.
bool toVendorVisa(const LinkSettings &settings, const ResourceName &resource)
{
    // Text of kind None or Invalid is left out, so it still goes through createLink()'s later
    // checks even with the preference set.
    return settings.preferVendorVisa && resource.kind != ResourceName::None
           && resource.kind != ResourceName::Invalid;
}
}

// Gives the address in the form wanted by the link that createLink() picks for the same settings.
// The two repeat the same choices, so a change to a case in one needs its match in the other.
QString LinkSettings::address() const
{
    switch (kind) {
    case Serial:
        return serialPort;
    case Gpib: {
        const ResourceName resource = parseResourceName(gpibAddress);
        // Tested before the kinds, as in createLink(), so that the vendor library gets the
        // resource name unaltered.
        if (toVendorVisa(*this, resource))
            return gpibAddress;
        if (resource.kind == ResourceName::Socket)
            return joinTcpAddress(resource.host, QString::number(resource.port));
        if (resource.kind == ResourceName::Vxi11) {
            Vxi11Address vxi11; // a resource name has no portmapper port: 111
            vxi11.host = resource.host;
            vxi11.device = resource.device;
            return joinVxi11Address(vxi11);
        }
        // Board 0 with primary address 12 and no secondary gives "12"; other GPIB names are
        // returned whole for the VISA link.
        if (onGpibLink(resource))
            return QString::number(resource.primary);
        return gpibAddress;
    }
    case Tcp:
        break;
    case Vxi11:
        return host;
    case None:
        return QString();
    }
    // Without a port the link's default port applies; a port in the host field wins over the
    // port field.
    if (port.isEmpty() || splitTcpAddress(host).portGiven)
        return host;
    return joinTcpAddress(host, port);
}

// Looks only at whether the field for this kind is filled, not at whether its text parses.
bool LinkSettings::hasAddress() const
{
    switch (kind) {
    case Serial:
        return !serialPort.isEmpty();
    case Gpib:
        return !gpibAddress.isEmpty();
    case Tcp:
    case Vxi11:
        break;
    case None:
        return false;
    }
    return !host.isEmpty();
}

// The caller gets a new link, or nullptr for kind None. The address is not passed to the link
// here; address() supplies it separately.
OvraBasePort *createLink(const LinkSettings &settings, bool synchronous, bool wholeLineEcho)
{
    switch (settings.kind) {
    case LinkSettings::Serial:
        return new OvraSerialPort(synchronous, wholeLineEcho, settings.withoutEcho);
    case LinkSettings::Gpib: {
        const ResourceName resource = parseResourceName(settings.gpibAddress);
        // Must come before the switch, or a socket or VXI-11 name would get its own link despite
        // the preference.
        if (toVendorVisa(settings, resource))
            return new OvraVisaPort(synchronous);
        switch (resource.kind) {
        case ResourceName::Socket:
            // A socket resource gets LF whatever settings.lineEnd says; that setting reaches only
            // links of kind Tcp.
            return new OvraTcpPort(synchronous, LineEnd::Lf);
        case ResourceName::Gpib:
            if (onGpibLink(resource))
                return new OvraGpibPort(synchronous);
            return new OvraVisaPort(synchronous);
        case ResourceName::Vxi11:
            return new OvraVxi11Port(synchronous);
        case ResourceName::Usb: {
            // The kernel's usbtmc driver serves the instruments it has bound; the vendor library
            // the others.
            UsbtmcInstrument attached;
            // The result depends on what is attached at this moment, so the same name can give a
            // different link on a later call.
            if (findUsbtmcInstrument(resource, &attached))
                return new OvraUsbtmcPort(synchronous);
            return new OvraVisaPort(synchronous);
        }
        case ResourceName::Other:
            return new OvraVisaPort(synchronous);
        case ResourceName::None:
        case ResourceName::Invalid:
            break;
        }
        // Only text that is no usable resource name gets here: a usbtmc node is tried first, then
        // a VISA address, and what remains goes to the GPIB link.
        if (isUsbtmcNode(settings.gpibAddress))
            return new OvraUsbtmcPort(synchronous);
        if (OvraVisaPort::isVisaAddress(settings.gpibAddress))
            return new OvraVisaPort(synchronous);
        return new OvraGpibPort(synchronous);
    }
    case LinkSettings::Tcp:
        break;
    case LinkSettings::Vxi11:
        return new OvraVxi11Port(synchronous);
    case LinkSettings::None:
        return nullptr;
    }
    return new OvraTcpPort(synchronous, settings.lineEnd);
}
