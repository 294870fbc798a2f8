// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LOGVIEW_H
#define LOGVIEW_H

#include "log/logfilewriter.h"
#include "log/logrecord.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

#include <deque>

class ScriptThread;

// The log: one plain-text paragraph per entry in the colour of its kind, formatted by the settings
// of the moment the entry comes (line endings shown as <CR>/<LF>, time stamp), never rendered as
// markup, a NUL shown as "\0". Beyond maximumEntries the oldest entries leave; a very long entry is cut.
//
// Entries of a running script are queued as they arrive and shown in batches within a small
// time budget, so that a fast script cannot freeze the window; each shown batch is acknowledged
// to the script thread, which waits while too many entries are still unshown. Ordinary entries
// come after the queued ones, in the order they were made.
//
// Every entry has a kind (LogKind). While logging to a file, each entry is also written there as
// it comes (LogFileWriter): whole, with its date and time and its kind, also when the log cuts it
// or lets it go. The text written is the entry's own, without the log's time stamp: trimmed as
// the log shows it, or untrimmed (line endings kept, as escapes) while line endings are shown.
// Commands that are not logged are not written.
class LogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    static const int maximumEntries = 100000;
    // Laying out one paragraph costs time that grows with the square of its length (a megabyte
    // takes half a minute): the rest of a longer entry is counted, not shown or kept.
    static const int maximumEntryLength = 16384;
    // How far the script thread may run ahead of the log, and how long one batch may take.
    static const int maximumEntriesInFlight = 500;
    static const int batchBudgetMs = 4;

    explicit LogView(QWidget *parent = nullptr);

    // The colour in which the log shows an entry of a kind: the one table from kind to colour.
    static QColor colorOf(LogKind kind);
    // The kind a colour stands for, for callers that still speak in colours: preferred when it
    // has that colour, else the general kind of that colour (Note, Answer, Command, Echo, Error,
    // Debug, Start); a colour of no kind gives preferred.
    static LogKind kindOf(const QColor &color, LogKind preferred);

    // Format settings, read when an entry arrives.
    void setShowLineEndings(bool show) { showLineEndings = show; }
    void setAddTime(bool add) { addTime = add; }
    void setAddCommands(bool add) { addCommands = add; }

    // Shows the entries of the thread's runs: its commands and answers are queued, and the
    // thread is held back while maximumEntriesInFlight of them are unshown.
    void followScript(ScriptThread *thread);

    // Starts writing every entry to fileName (appended; created when missing), after a note that
    // says so; a file already in use is closed first. Returns false, after an error entry that
    // says why, when the file cannot be opened. A later write error ends the logging with an
    // error entry and fileLogWriteFailed().
    bool startFileLog(const QString &fileName);
    // Ends the logging to the file after a note that says so.
    void stopFileLog();
    bool isLoggingToFile() const { return fileLog.isOpen(); }
    // The file of the current or the last logging; empty before the first.
    QString logFileName() const { return fileLog.fileName(); }

    // Writes the entries shown now (queued ones shown first), one line each as shown, to
    // fileName in UTF-8, replacing it. Returns false with the reason in *errorText.
    bool saveTo(const QString &fileName, QString *errorText);

public slots:
    // An ordinary entry, formatted and shown now, after the queued script entries.
    void appendEntry(const QString &text, LogKind kind = LogKind::Note);
    // A sent command, if commands are logged.
    void appendCommand(const QString &command);
    // A link's trace line (Debug) and an error (Error), each with the time; the format settings
    // do not apply.
    void appendDebug(const QString &message);
    void appendError(const QString &error);

    // A script's entries, stamped (in the log and its file) with the time the script thread made
    // them, in milliseconds since the epoch; 0 stamps them now. What comes through the command
    // channel is shown as a command whatever its kind (a pause notice, for one); the file takes
    // its kind.
    void queueScriptCommand(const QString &command, LogKind kind = LogKind::Command,
                            qint64 madeAt = 0);
    void queueScriptAnswer(const QString &answer, LogKind kind = LogKind::Answer, qint64 madeAt = 0);

    // Empties the log, entries still queued included.
    void clearLog();

signals:
    // A batch holding answers of the script was shown.
    void scriptAnswerShown();
    // count script entries were shown or dropped; the script thread may send as many more.
    void scriptEntriesShown(int count);
    // Logging to a file began or ended (also by a write error).
    void fileLogChanged(bool active);
    // The file could not be written (reason: the system's word) and logging to it ended; emitted
    // before fileLogChanged(false).
    void fileLogWriteFailed(const QString &fileName, const QString &reason);

private:
    struct QueuedEntry
    {
        QString text;
        LogKind shownAs;
        bool hidden; // acknowledged but not shown (command logging is off)
        bool fromScript;
        bool isAnswer;
    };

    // madeAt: the entry's time in milliseconds since the epoch; 0 means now.
    QString formatEntry(QString text, qint64 madeAt = 0) const;
    // Writes the entry to the log file, if one is open: trimmed as the log shows it unless line
    // endings are shown, or as it is.
    void record(LogKind kind, const QString &text, bool trimmedAsShown = true, qint64 madeAt = 0);
    void endFileLogAfterError(const QString &message);
    void queueEntry(QString text, LogKind shownAs, bool fromScript, bool isAnswer,
                    bool hidden = false);
    // Shows queued entries in order, for at most budgetMs (all of them when negative).
    void showEntries(int budgetMs);

    bool showLineEndings = false;
    bool addTime = false;
    bool addCommands = true;
    std::deque<QueuedEntry> queued;
    QTimer batchTimer;
    LogFileWriter fileLog;
};

#endif // LOGVIEW_H
