// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LOGRECORD_H
#define LOGRECORD_H

#include "log/logkind.h"

#include <QJsonObject>
#include <QString>

// One log entry as the log file and the JSON lines hold it.
//
// A log file line is "<time>\t<kind>\t<text>" ended by a line feed, in UTF-8: the time in local
// ISO 8601 with milliseconds and the UTC offset, the kind's name, and the text with "\" written
// as "\\", CR as "\r", LF as "\n", TAB as "\t", NUL as "\0" and every other control character
// (U+0001..U+001F, U+007F..U+009F) as "\x" and two lowercase hex digits ("\x1b"), so every entry
// is one line whatever it holds, a NUL does not end it for a reader in C, and an escape sequence
// from the instrument does not reach the terminal of whoever reads the file.
// A JSON line is one compact object with the string members "kind", "text" and "time", and any
// members of extra, in name order, with JSON's own escapes (a NUL as \u0000). A member of extra
// replaces the one of the same name: a measurement's "text" is the answer, not the readable line.
struct LogRecord
{
    QString time;
    LogKind kind = LogKind::Note;
    QString text;
    QJsonObject extra = {}; // the JSON line only; the log file holds the three fields

    // The line of the log file, without its line feed.
    QString toLine() const;
    // Reads a line as toLine() writes it (without its line feed); false when it is not one.
    static bool fromLine(const QString &line, LogRecord *record);
    // The JSON object, without a line feed.
    QString toJson() const;

    static QString kindName(LogKind kind);
    static bool kindFromName(const QString &name, LogKind *kind);
};

#endif // LOGRECORD_H
