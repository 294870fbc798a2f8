// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef PLOTRECORD_H
#define PLOTRECORD_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include <memory>

class QTemporaryFile;
class PlotRecordReader;

// The full-resolution record of the plotted values, for export: every answer's values with
// its time, in arrival order. Rows are spooled to a temporary file (through a small buffer), so
// memory stays flat however long the run; the disk holds 10 + 12 bytes per value and row, and
// the text of a special value (about
// 130 MB for a week at ten one-value answers a second). The file is removed with the record.
class PlotRecord
{
public:
    struct Entry
    {
        int series;
        double value;
        QString text;  // a special value's text as answered; empty for a reading
    };

    PlotRecord();
    ~PlotRecord();
    PlotRecord(const PlotRecord &) = delete;
    PlotRecord &operator=(const PlotRecord &) = delete;

    // Appends the values of one answer. Returns false when the record file cannot be created or
    // written (the disk is full, say): from then on the record keeps no more rows until clear(),
    // and errorString() says why.
    bool append(qint64 msecsSinceEpoch, const QVector<Entry> &values);

    // Forgets every row and starts a new file; also ends a failed state. Readers already opened
    // keep the rows they were opened with.
    void clear();

    // Rows kept: after a failure, the rows that reached the file before it.
    qint64 rowCount() const { return writtenRows + bufferedRows; }
    bool hasFailed() const { return failed; }
    QString errorString() const { return error; }

    // A reader of the rows recorded so far, unaffected by later appends and clears; it may be
    // used in another thread. Returns nullptr when the rows cannot be read back (errorString()).
    std::unique_ptr<PlotRecordReader> openReader();

private:
    bool writeBuffer();
    bool fail(const QString &why);

    std::unique_ptr<QTemporaryFile> file;
    QByteArray buffer;
    qint64 bufferedRows = 0;
    qint64 writtenRows = 0;
    qint64 writtenBytes = 0;
    bool failed = false;
    QString error;
};

// Reads the rows of a record back, oldest first.
class PlotRecordReader
{
public:
    // Reads the next row into *msecsSinceEpoch and *values. Returns false at the end and on a
    // read error; errorString() is empty at the end.
    bool readRow(qint64 *msecsSinceEpoch, QVector<PlotRecord::Entry> *values);

    qint64 rowCount() const { return rows; }
    QString errorString() const { return error; }

private:
    friend class PlotRecord;
    PlotRecordReader(const QString &fileName, qint64 length, qint64 rows);
    bool fill(int needed);

    QFile file;
    qint64 remaining;  // bytes of the file still to read
    qint64 rows;
    QByteArray chunk;
    int offset = 0;
    QString error;
};

#endif // PLOTRECORD_H
