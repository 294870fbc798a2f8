// SPDX-License-Identifier: GPL-3.0-or-later
// An instrument's answer read for the plot (AnswerNumbers::read), and each value written as the
// plot's axes and readout write it (Engineering).
#include "fuzzcheck.h"
#include "plot/answernumbers.h"
#include "plot/engineering.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    for (const int maxPositions : {1, AnswerNumbers::defaultMaxPositions}) {
        bool truncated = false;
        const QVector<AnswerNumbers::Value> values = AnswerNumbers::read(answer, maxPositions, &truncated);
        FUZZ_CHECK(values.size() <= maxPositions);
        int previous = -1;
        for (const AnswerNumbers::Value &value : values) {
            // In position order, each position once, within the positions read.
            FUZZ_CHECK(value.position > previous && value.position < maxPositions);
            previous = value.position;
            // A reading is finite and below the special values; a special value has its text
            // and no finite value.
            if (value.isSpecial()) {
                FUZZ_CHECK(!std::isfinite(value.value));
                FUZZ_CHECK(answer.contains(value.text));
            } else {
                FUZZ_CHECK(std::isfinite(value.value));
                FUZZ_CHECK(std::abs(value.value) < AnswerNumbers::specialThreshold);
                const QString shown = Engineering::format(value.value, value.unit);
                FUZZ_CHECK(!shown.isEmpty() && shown.endsWith(value.unit));
            }
            FUZZ_CHECK(value.unit.isEmpty() || answer.contains(value.unit));
            FUZZ_CHECK(!value.unit.contains(QLatin1Char(',')) && !value.unit.contains(QLatin1Char(';')));
        }
        if (truncated)
            FUZZ_CHECK(answer.count(QLatin1Char(',')) + answer.count(QLatin1Char(';')) >= maxPositions);
    }
    return 0;
}
