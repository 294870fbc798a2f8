// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LOGFILEWRITER_H
#define LOGFILEWRITER_H

#include "log/logkind.h"
#include "log/timestamps.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// Appends log entries to a file in the log file format (LogRecord). Entries are collected and
// written in blocks: when a block is full, and at least once a second while the event loop runs,
// so a crash loses at most the last second; flush() and close() write the rest. A write error,
// or the file removed or replaced under the writer, closes the file: writeFailed() says why, and
// later entries are dropped until the next open(). The file holds whole lines only: an entry a
// failed write left in part is taken back, or, where that cannot be done, cut by the next open().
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
    bool isRegularFile() const;
    void endWithWholeLine();

    QFile file;
    QString name;
    QString error;
    QByteArray buffer;
    QTimer flushTimer;
    TimeStamps stamps;
};

#endif // LOGFILEWRITER_H
