// SPDX-License-Identifier: GPL-3.0-or-later
// The host field of the TCP tab, "host", "host:port" or an IPv6 literal ("[::1]:5025", "::1"),
// taken apart as the TCP link does.
#include "fuzzcheck.h"
#include "ports/ovratcpport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString address = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const TcpAddress split = splitTcpAddress(address);
    if (!address.startsWith(QLatin1Char('[')) && address.count(QLatin1Char(':')) < 2)
        FUZZ_CHECK(split.host == address.section(QLatin1Char(':'), 0, 0));
    if (!split.portGiven)
        FUZZ_CHECK(split.port == 10001);
    // Joined again, the address names the same host and port.
    if (split.portGiven && split.port != 0 && !split.host.contains(QLatin1Char(']'))
        && !split.host.startsWith(QLatin1Char('['))) {
        const TcpAddress again = splitTcpAddress(joinTcpAddress(split.host, QString::number(split.port)));
        FUZZ_CHECK(again.host == split.host && again.port == split.port);
    }
    return 0;
}
