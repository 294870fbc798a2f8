// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SCRIPTFILE_H
#define SCRIPTFILE_H

#include <QString>
#include <QStringList>

// Reads a script file as the script panel does: path may use native separators; the file is read
// as text in the locale's encoding, line by line, each line without its "\n" or "\r\n"; empty
// lines are kept. Returns true and fills lines when the file could be read and holds at least one
// line. Otherwise returns false, leaves lines empty and sets errorText to the operator text:
// "Error opening file '%1': %2." or "No commands given (file '%1' is empty).", with path as given.
bool readScriptFile(const QString &path, QStringList *lines, QString *errorText);

#endif // SCRIPTFILE_H
