// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LINEEND_H
#define LINEEND_H

#include <QByteArray>
#include <QString>

// The line end a text link puts after every command and looks for after every answer.
enum class LineEnd {
    CrLf, // carriage return and line feed: the serial link, XPORT modules
    Lf    // line feed alone: SCPI instruments on a raw socket (port 5025)
};

// The bytes of the line end: "\r\n" or "\n".
QByteArray lineEndBytes(LineEnd lineEnd);

// The line end an option names: "crlf" or "lf", in any case. Returns false for any other name
// and leaves lineEnd as it was.
bool lineEndFromName(const QString &name, LineEnd *lineEnd);

#endif // LINEEND_H
