// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes from the serial line, as the link's trace shows them.
#include "fuzzcheck.h"
#include "ports/ovraserialport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = hexEncoded(bytes);
    const QString hex = QString::fromLatin1(bytes.toHex().toUpper());
    FUZZ_CHECK(text.startsWith(QLatin1Char('"')));
    FUZZ_CHECK(text.endsWith(QLatin1String("\" (") + hex + QLatin1Char(')')));
    for (const QChar c : text)
        FUZZ_CHECK(c.isPrint());
    return 0;
}
