// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

#include <cstring>

// A row: qint64 time, quint16 value count, then per value quint32 series and a double, in the
// machine's own byte order (the file never leaves this process). A value with a text has the
// series' top bit set and the text follows: quint16 length and that many bytes of UTF-8.

namespace {

const int bufferSize = 64 * 1024;
const int rowHeaderSize = int(sizeof(qint64) + sizeof(quint16));
const int entrySize = int(sizeof(quint32) + sizeof(double));
const quint32 textFollows = 0x80000000u;
const int maxTextBytes = 1024;

template<typename T>
void put(QByteArray *bytes, T value)
{
    bytes->append(reinterpret_cast<const char *>(&value), int(sizeof(T)));
}

template<typename T>
T take(const char *bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

PlotRecord::PlotRecord() = default;

PlotRecord::~PlotRecord() = default;

bool PlotRecord::fail(const QString &why)
{
    failed = true;
    error = why;
    buffer.clear();
    bufferedRows = 0;
    return false;
}

bool PlotRecord::append(qint64 msecsSinceEpoch, const QVector<Entry> &values)
{
    if (failed)
        return false;
    if (!file) {
        // Empty when TMPDIR names no folder; a relative template would then land in the
        // working folder.
        const QString folder = QDir::tempPath();
        if (folder.isEmpty())
            return fail(QCoreApplication::translate("PlotRecord", "There is no folder for temporary files (TMPDIR)."));
        file.reset(new QTemporaryFile(folder + QStringLiteral("/ovra-plot-XXXXXX.rec")));
        if (!file->open())
            return fail(file->errorString());
        buffer.reserve(bufferSize + 1024);
    }
    const int count = qMin(values.size(), 0xFFFF);
    put<qint64>(&buffer, msecsSinceEpoch);
    put<quint16>(&buffer, quint16(count));
    for (int i = 0; i < count; ++i) {
        const Entry &entry = values.at(i);
        const QByteArray text = entry.text.toUtf8().left(maxTextBytes);
        put<quint32>(&buffer, quint32(entry.series) | (text.isEmpty() ? 0 : textFollows));
        put<double>(&buffer, entry.value);
        if (!text.isEmpty()) {
            put<quint16>(&buffer, quint16(text.size()));
            buffer += text;
        }
    }
    ++bufferedRows;
    if (buffer.size() >= bufferSize)
        return writeBuffer();
    return true;
}

bool PlotRecord::writeBuffer()
{
    if (buffer.isEmpty())
        return true;
    if (file->write(buffer) != buffer.size() || !file->flush())
        return fail(file->errorString());
    writtenBytes += buffer.size();
    writtenRows += bufferedRows;
    bufferedRows = 0;
    buffer.clear();
    return true;
}

void PlotRecord::clear()
{
    file.reset();
    buffer.clear();
    bufferedRows = 0;
    writtenRows = 0;
    writtenBytes = 0;
    failed = false;
    error.clear();
}

std::unique_ptr<PlotRecordReader> PlotRecord::openReader()
{
    // After a failure the rows that reached the file can still be read.
    if (file && !failed)
        writeBuffer();
    // With nothing recorded yet there is no file; the reader then has nothing to read.
    const QString fileName = file ? file->fileName() : QString();
    std::unique_ptr<PlotRecordReader> reader(
        new PlotRecordReader(fileName, writtenBytes, writtenRows));
    if (file && !reader->file.open(QIODevice::ReadOnly)) {
        error = reader->file.errorString();
        return nullptr;
    }
    return reader;
}

PlotRecordReader::PlotRecordReader(const QString &fileName, qint64 length, qint64 rows)
    : file(fileName)
    , remaining(length)
    , rows(rows)
{
}

bool PlotRecordReader::fill(int needed)
{
    if (chunk.size() - offset >= needed)
        return true;
    chunk.remove(0, offset);
    offset = 0;
    const qint64 wanted = qMin<qint64>(remaining, qMax(needed - chunk.size(), 256 * 1024));
    if (wanted > 0) {
        const QByteArray more = file.read(wanted);
        if (more.size() != wanted) {
            error = file.errorString().isEmpty()
                        ? QCoreApplication::translate("PlotRecord", "The record file is shorter than expected.")
                        : file.errorString();
            remaining = 0;
            return false;
        }
        remaining -= wanted;
        chunk += more;
    }
    return chunk.size() >= needed;
}

bool PlotRecordReader::readRow(qint64 *msecsSinceEpoch, QVector<PlotRecord::Entry> *values)
{
    values->clear();
    if (!fill(rowHeaderSize)) {
        if (error.isEmpty() && chunk.size() > offset)
            error = QCoreApplication::translate("PlotRecord", "The record file ends inside a row.");
        return false;
    }
    const char *at = chunk.constData() + offset;
    *msecsSinceEpoch = take<qint64>(at);
    const int count = take<quint16>(at + sizeof(qint64));
    // fill() keeps the bytes from offset on, so places relative to it stay valid.
    const QString endsInside = QCoreApplication::translate("PlotRecord", "The record file ends inside a row.");
    int size = rowHeaderSize;
    for (int i = 0; i < count; ++i) {
        if (!fill(size + entrySize)) {
            if (error.isEmpty())
                error = endsInside;
            return false;
        }
        at = chunk.constData() + offset + size;
        quint32 series = take<quint32>(at);
        const double value = take<double>(at + sizeof(quint32));
        size += entrySize;
        QString text;
        if (series & textFollows) {
            series &= ~textFollows;
            if (!fill(size + int(sizeof(quint16)))) {
                if (error.isEmpty())
                    error = endsInside;
                return false;
            }
            const int length = take<quint16>(chunk.constData() + offset + size);
            size += int(sizeof(quint16));
            if (!fill(size + length)) {
                if (error.isEmpty())
                    error = endsInside;
                return false;
            }
            text = QString::fromUtf8(chunk.constData() + offset + size, length);
            size += length;
        }
        values->append({int(series), value, text});
    }
    offset += size;
    return true;
}
