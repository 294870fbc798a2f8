// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's answer to the error query, and any code the decoder may be handed.
#include "errors/describeerrorcode.h"
#include "errors/kerrordecoder.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::uint32_t value = 0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    const std::string description = kerrordecoder_describe(KErrorCode(value));
    FUZZ_CHECK(!description.empty());
    for (const char c : description)
        FUZZ_CHECK(c >= ' ' && c <= '~');

    const QString answer = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    const QString described = describeErrorCode(answer);
    FUZZ_CHECK(described.startsWith(answer));
    if (described != answer)
        FUZZ_CHECK(described.endsWith(QLatin1Char(')')));
    return 0;
}
