// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef CSVWRITER_H
#define CSVWRITER_H

#include <QString>
#include <QVector>

#include <atomic>

class QIODevice;
class PlotRecordReader;

// Writes recorded plot values as CSV, for spreadsheets and scripts.
//
// The header row is "time" and one name per column; then one row per recorded answer: its time
// stamp in ISO 8601 with milliseconds and the local UTC offset ("2024-05-01T12:03:04.567+02:00",
// unambiguous across a change to or from daylight saving time), and a cell per column, empty
// for a series that has no value in that answer. Commas separate the cells, rows end in CR LF,
// cells holding a comma, a quote or a line end are quoted with doubled quotes (RFC 4180). Numbers
// use "." and the shortest form that reads back as the same double ("1250", "0.5", "1e-09"); a
// special value (not a number, an overflow) is written as the instrument answered it
// ("9.91E+37", "NAN", "-INF"), so a reader tells it from a reading.
// The text is UTF-8.
class CsvWriter
{
public:
    struct Column
    {
        int series;   // the series index the record uses
        QString name; // the header cell
    };

    explicit CsvWriter(const QVector<Column> &columns);

    // Writes the header and every row the reader has; values of series without a column are
    // left out. Returns false on a read or write error and when cancelled; errorString().
    bool write(PlotRecordReader *rows, QIODevice *out);

    // Writes the whole file through a temporary file that replaces fileName only when complete,
    // so a failed or cancelled export leaves an older file as it was.
    bool writeFile(PlotRecordReader *rows, const QString &fileName);

    // Makes a write in progress stop soon and return false. May be called from any thread.
    void cancel() { cancelled = true; }

    qint64 rowsWritten() const { return written; }
    QString errorString() const { return error; }

    // One cell, quoted when it needs to be.
    static QString cell(const QString &text);

private:
    QVector<Column> columns;
    std::atomic<bool> cancelled{false};
    qint64 written = 0;
    QString error;
};

#endif // CSVWRITER_H
