// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_LOGREADER_H
#define TESTS_LOGREADER_H

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>

// What the operator sees in the window's log: one entry per paragraph, with its colour.
struct LogEntry
{
    QString text;
    QColor color;
};

inline QList<LogEntry> logEntries(const QPlainTextEdit *log)
{
    QList<LogEntry> entries;
    // An empty document still has one block, which would otherwise be listed as an entry with no
    // text.
    if (log->document()->isEmpty())
        return entries;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        const auto formats = block.textFormats();
        // The first format range gives the colour of the whole entry, so later colour changes
        // within a paragraph are not seen. Without ranges, the block's own character format is
        // used.
        const QColor color = formats.isEmpty() ? block.charFormat().foreground().color()
                                               : formats.first().format.foreground().color();
        entries << LogEntry{block.text(), color};
    }
    return entries;
}

inline QStringList logTexts(const QPlainTextEdit *log)
{
    QStringList texts;
    for (const LogEntry &entry : logEntries(log))
        texts << entry.text;
    return texts;
}

#endif // TESTS_LOGREADER_H
