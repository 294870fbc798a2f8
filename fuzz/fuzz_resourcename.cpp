// SPDX-License-Identifier: GPL-3.0-or-later
// A VISA resource name as the GPIB/VISA address field and ovra-script --resource take it
// (parseResourceName), and the address its link is then given (LinkSettings::address()).
#include "fuzzcheck.h"
#include "ports/linksettings.h"
#include "ports/ovratcpport.h"
#include "ports/ovravxi11port.h"
#include "ports/resourcename.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const ResourceName name = parseResourceName(text);
    FUZZ_CHECK((name.kind == ResourceName::Invalid) == !name.error.isEmpty());
    FUZZ_CHECK(name.kind == ResourceName::None || text.contains(QLatin1String("::")));
    FUZZ_CHECK(name.board >= 0);
    LinkSettings settings;
    settings.kind = LinkSettings::Gpib;
    settings.gpibAddress = text;
    switch (name.kind) {
    case ResourceName::Socket: {
        FUZZ_CHECK(!name.host.isEmpty() && name.port >= 1);
        // The TCP link reads the address it is given as the same host and port.
        const TcpAddress split = splitTcpAddress(settings.address());
        FUZZ_CHECK(split.host == name.host && split.port == name.port && split.portGiven);
        break;
    }
    case ResourceName::Vxi11: {
        FUZZ_CHECK(!name.host.isEmpty() && !name.device.isEmpty());
        // The VXI-11 link reads the address it is given as the same host and device, its
        // portmapper on port 111.
        const Vxi11Address split = splitVxi11Address(settings.address());
        FUZZ_CHECK(split.host == name.host && split.device == name.device && split.portmapperPort == 111);
        break;
    }
    case ResourceName::Gpib:
        FUZZ_CHECK(name.primary >= 0 && name.primary <= 30 && name.secondary >= -1 && name.secondary <= 30);
        if (name.board == 0 && name.secondary < 0)
            FUZZ_CHECK(settings.address() == QString::number(name.primary));
        break;
    case ResourceName::Usb:
        FUZZ_CHECK(!name.serial.isEmpty() && name.interfaceNumber >= -1 && name.interfaceNumber <= 255);
        FUZZ_CHECK(settings.address() == text);
        break;
    case ResourceName::None:
    case ResourceName::Other:
    case ResourceName::Invalid:
        FUZZ_CHECK(settings.address() == text);
        break;
    }
    return 0;
}
