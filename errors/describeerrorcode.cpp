// SPDX-License-Identifier: GPL-3.0-or-later
#include "describeerrorcode.h"

#include "kerrordecoder.h"

#include <QStringList>

// Adds the decoder's text to an answer that parses: "256,0,0,0" becomes "256,0,0,0 (Error module
// is uninitialized)".
QString describeErrorCode(const QString &answer)
{
    // Empty parts are kept, so "256,,," still counts as four fields.
    const QStringList fields = answer.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() != 4)
        return answer;

    bool ok = false;
    const ushort code = fields.first().toUShort(&ok, 10);
    if (!ok)
        return answer;

    const std::string description = kerrordecoder_describe(KErrorCode(code));
    return answer + QLatin1String(" (") + QString::fromStdString(description) + QLatin1Char(')');
}
