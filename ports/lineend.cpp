// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineend.h"

// Turns a line end setting into its bytes and an option name into the setting; "LF" matches, but
// "lf " with a space does not.
QByteArray lineEndBytes(LineEnd lineEnd)
{
    return lineEnd == LineEnd::Lf ? QByteArray("\n") : QByteArray("\r\n");
}

bool lineEndFromName(const QString &name, LineEnd *lineEnd)
{
    if (name.compare(QLatin1String("crlf"), Qt::CaseInsensitive) == 0)
        *lineEnd = LineEnd::CrLf;
    else if (name.compare(QLatin1String("lf"), Qt::CaseInsensitive) == 0)
        *lineEnd = LineEnd::Lf;
    else
        return false;
    return true;
}
