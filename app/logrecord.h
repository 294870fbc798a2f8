#ifndef LOGRECORD_H
#define LOGRECORD_H

#include "app/timestamps.h"

#include <QByteArray>
#include <QFile>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

// What a log entry is. The names are those of the log file and of the JSON lines.
enum class LogKind {
    Command,     // "command": a command sent to the instrument
    Answer,      // "answer": an instrument answer, unchecked or matching its pattern
    Echo,        // "echo": the text of a script's ECHO line
    Note,        // "note": any other report: a time-out, a pause, relaxed mode, a tool's output
    CheckFailed, // "check-failed": an answer that does not match its pattern
    Error,       // "error": a failure: the link, a file, an invalid pattern
    Debug,       // "debug": a link's trace line
    Start,       // "start": a script run begins
    Summary,     // "summary": a script run ends, with its count of failed checks
    Late         // "late": an answer that came after its wait, or a line no command asked for
};
Q_DECLARE_METATYPE(LogKind)

// One log entry as the log file and the JSON lines hold it.
//
// A log file line is "<time>\t<kind>\t<text>" ended by a line feed, in UTF-8: the time in local
// ISO 8601 with milliseconds and the UTC offset, the kind's name, and the text with "\" written
// as "\\", CR as "\r", LF as "\n", TAB as "\t" and NUL as "\0", so every entry is one line
// whatever it holds, and a NUL does not end it for a reader in C.
// A JSON line is {"time":"<time>","kind":"<kind>","text":"<text>"} with JSON's own escapes (a NUL
// as \u0000).
struct LogRecord
{
    QString time;
    LogKind kind = LogKind::Note;
    QString text;

    // The line of the log file, without its line feed.
    QString toLine() const;
    // Reads a line as toLine() writes it (without its line feed); false when it is not one.
    static bool fromLine(const QString &line, LogRecord *record);
    // The JSON object, without a line feed.
    QString toJson() const;

    static QString kindName(LogKind kind);
    static bool kindFromName(const QString &name, LogKind *kind);
};

// Appends log entries to a file in the log file format (LogRecord). Entries are collected and
// written in blocks: when a block is full, and at least once a second while the event loop runs,
// so a crash loses at most the last second; flush() and close() write the rest. A write error,
// or the file removed or replaced under the writer, closes the file: writeFailed() says why, and
// later entries are dropped until the next open().
class LogFileWriter : public QObject
{
    Q_OBJECT

public:
    static const int flushIntervalMs = 1000;
    static const int blockSize = 64 * 1024;

    explicit LogFileWriter(QObject *parent = nullptr);
    // Writes what is collected and closes the file.
    ~LogFileWriter() override;

    // Opens fileName for appending, creating it when missing; a file already open is closed
    // first. Returns false, with errorString(), when it cannot be opened.
    bool open(const QString &fileName);
    bool isOpen() const { return file.isOpen(); }
    QString fileName() const { return name; }
    QString errorString() const { return error; }

    // Adds one entry made at msecsSinceEpoch. Does nothing while no file is open.
    void write(qint64 msecsSinceEpoch, LogKind kind, const QString &text);
    // Writes what is collected. Returns false after a write error (writeFailed() was emitted).
    bool flush();
    // Writes what is collected and closes the file.
    void close();

signals:
    // The file could not be written and is closed; message is the system's reason.
    void writeFailed(const QString &message);

private:
    void fail(const QString &message);
    bool fileIsGone() const;

    QFile file;
    QString name;
    QString error;
    QByteArray buffer;
    QTimer flushTimer;
    TimeStamps stamps;
};

#endif // LOGRECORD_H
