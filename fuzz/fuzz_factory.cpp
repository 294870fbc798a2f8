// The instrument's answer to the factory settings query.
#include "dialogs/factorysettings.h"
#include "fuzzcheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    FactorySettings settings;
    settings.arcNumber = -12345;
    if (parseFactoryAnswer(answer, &settings)) {
        FUZZ_CHECK(std::isfinite(settings.arcTime));
        FUZZ_CHECK(std::isfinite(settings.arcWait));
        FUZZ_CHECK(std::isfinite(settings.arcRamp));
    } else {
        FUZZ_CHECK(settings.arcNumber == -12345);
    }
    return 0;
}
