// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

// Loads a text file into a list of lines, clearing both outputs first so that nothing of an
// earlier call survives a failure.
bool readScriptFile(const QString &path, QStringList *lines, QString *errorText)
{
    lines->clear();
    errorText->clear();

    QFile file(QDir::fromNativeSeparators(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = QCoreApplication::translate("ScriptFile", "Error opening file '%1': %2.")
                         .arg(path, file.errorString());
        return false;
    }
    QTextStream stream(&file);
    while (!stream.atEnd())
        lines->append(stream.readLine());
    file.close();

    // A file of zero bytes yields no line and fails, while one holding a single line break yields
    // one empty line and passes.
    if (lines->isEmpty()) {
        *errorText = QCoreApplication::translate("ScriptFile",
                                                 "No commands given (file '%1' is empty).")
                         .arg(path);
        return false;
    }
    return true;
}
