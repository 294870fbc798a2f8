#include "plotrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

#include <cstring>

// A row: qint64 time, quint16 value count, then per value quint32 series and a double, in the
// machine's own byte order (the file never leaves this process).

namespace {

const int bufferSize = 64 * 1024;
const int rowHeaderSize = int(sizeof(qint64) + sizeof(quint16));
const int entrySize = int(sizeof(quint32) + sizeof(double));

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
        put<quint32>(&buffer, quint32(values.at(i).series));
        put<double>(&buffer, values.at(i).value);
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
    if (!fill(rowHeaderSize + count * entrySize)) {
        if (error.isEmpty())
            error = QCoreApplication::translate("PlotRecord", "The record file ends inside a row.");
        return false;
    }
    at = chunk.constData() + offset + rowHeaderSize;
    for (int i = 0; i < count; ++i, at += entrySize)
        values->append({int(take<quint32>(at)), take<double>(at + sizeof(quint32))});
    offset += rowHeaderSize + count * entrySize;
    return true;
}
