// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvwriter.h"

#include "plotrecord.h"

#include "log/timestamps.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

namespace {

// Streams rows from a PlotRecordReader into CSV text, collecting it in a byte buffer that goes to
// the device when it reaches flushSize and once more at the end. writeFile() runs write() on a
// temporary file and commits it only after write() has succeeded. Both leave their outcome in the
// same error text and row count.
const int flushSize = 256 * 1024;

} // namespace

CsvWriter::CsvWriter(const QVector<Column> &columns)
    : columns(columns)
{
}

QString CsvWriter::cell(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool CsvWriter::write(PlotRecordReader *rows, QIODevice *out)
{
    written = 0;
    error.clear();

    // Maps a series index to its cell, so the cells follow the order of columns whatever order the
    // entries come in.
    QHash<int, int> columnOf;
    QString header = QStringLiteral("time");
    for (int i = 0; i < columns.size(); ++i) {
        columnOf.insert(columns.at(i).series, i);
        header += QLatin1Char(',') + cell(columns.at(i).name);
    }
    QByteArray bytes = header.toUtf8() + "\r\n";

    const QString emptyCell;
    QVector<QString> cells(columns.size());
    QVector<PlotRecord::Entry> values;
    TimeStamps timeStamps;
    qint64 time = 0;
    while (rows->readRow(&time, &values)) {
        if (cancelled) {
            error = QCoreApplication::translate("CsvWriter", "The export was cancelled.");
            return false;
        }
        // The cells are reused from row to row; without this a series missing from an answer would
        // repeat its previous value.
        cells.fill(emptyCell);
        for (const PlotRecord::Entry &entry : values) {
            const auto column = columnOf.constFind(entry.series);
            if (column == columnOf.constEnd())
                continue;
            // A non-empty text marks a special value. QString::number ignores the locale and
            // writes no comma, so a number needs no quoting.
            cells[*column] = entry.text.isEmpty()
                                 ? QString::number(entry.value, 'g', QLocale::FloatingPointShortest)
                                 : cell(entry.text);
        }
        QString line = timeStamps.format(time);
        for (const QString &text : cells)
            line += QLatin1Char(',') + text;
        bytes += line.toUtf8();
        bytes += "\r\n";
        ++written;
        if (bytes.size() >= flushSize) {
            if (out->write(bytes) != bytes.size()) {
                error = out->errorString();
                return false;
            }
            bytes.clear();
        }
    }
    // readRow() ends the loop with false; the reader's error text tells a failure from the plain
    // end of the rows.
    if (!rows->errorString().isEmpty()) {
        error = rows->errorString();
        return false;
    }
    if (out->write(bytes) != bytes.size()) {
        error = out->errorString();
        return false;
    }
    return true;
}

bool CsvWriter::writeFile(PlotRecordReader *rows, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        written = 0;
        return false;
    }
    if (!write(rows, &file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
