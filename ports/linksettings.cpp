#include "linksettings.h"

#include "ovragpibport.h"
#include "ovraserialport.h"
#include "ovratcpport.h"
#include "ovravisaport.h"

QString LinkSettings::address() const
{
    switch (kind) {
    case Serial:
        return serialPort;
    case Gpib:
        return gpibAddress;
    case Tcp:
        break;
    case None:
        return QString();
    }
    // Without a port the link's default port applies; a port in the host field wins over the
    // port field.
    if (port.isEmpty() || splitTcpAddress(host).portGiven)
        return host;
    return joinTcpAddress(host, port);
}

bool LinkSettings::hasAddress() const
{
    switch (kind) {
    case Serial:
        return !serialPort.isEmpty();
    case Gpib:
        return !gpibAddress.isEmpty();
    case Tcp:
        break;
    case None:
        return false;
    }
    return !host.isEmpty();
}

OvraBasePort *createLink(const LinkSettings &settings, bool synchronous, bool wholeLineEcho)
{
    switch (settings.kind) {
    case LinkSettings::Serial:
        return new OvraSerialPort(synchronous, wholeLineEcho, settings.withoutEcho);
    case LinkSettings::Gpib:
        if (OvraVisaPort::isVisaAddress(settings.gpibAddress))
            return new OvraVisaPort(synchronous);
        return new OvraGpibPort(synchronous);
    case LinkSettings::Tcp:
        break;
    case LinkSettings::None:
        return nullptr;
    }
    return new OvraTcpPort(synchronous, settings.lineEnd);
}
