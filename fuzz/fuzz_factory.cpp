// SPDX-License-Identifier: GPL-3.0-or-later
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
    settings.arcNumber = QStringLiteral("untouched");
    if (parseFactoryAnswer(answer, &settings)) {
        // A value is shown as a number the instrument sent or as its own text (units removed),
        // never made up.
        QString withoutUnits = answer;
        withoutUnits.remove(QLatin1String("V/s")).remove(QLatin1Char('s'));
        for (const QString &shown : {settings.arcNumber, settings.arcTime, settings.arcWait,
                                     settings.arcRamp}) {
            bool isNumber = false;
            const double value = shown.toDouble(&isNumber);
            FUZZ_CHECK((isNumber && std::isfinite(value)) || withoutUnits.contains(shown));
        }
    } else {
        FUZZ_CHECK(settings.arcNumber == QLatin1String("untouched"));
    }
    return 0;
}
