// The host field of the TCP tab, "host" or "host:port", taken apart as the TCP link does.
#include "fuzzcheck.h"
#include "ports/ovratcpport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString address = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const TcpAddress split = splitTcpAddress(address);
    FUZZ_CHECK(split.host == address.section(QLatin1Char(':'), 0, 0));
    if (!address.contains(QLatin1Char(':')))
        FUZZ_CHECK(split.port == 10001);
    return 0;
}
