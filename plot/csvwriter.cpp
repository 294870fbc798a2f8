#include "csvwriter.h"

#include "plotrecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

#include <cstdio>
#include <limits>

namespace {

const int flushSize = 256 * 1024;

QString translated(const char *text)
{
    return QCoreApplication::translate("CsvWriter", text);
}

qint64 floorDivision(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Time stamps in local time with the UTC offset, without asking the time zone for every row
// (each question costs a look at the zone file): the offset is taken once per quarter hour of
// UTC, checked at both ends of it, and per row in the rare quarter in which it changes; the
// date text once per day.
class TimeStamps
{
public:
    QString format(qint64 msecs)
    {
        const qint64 slot = floorDivision(msecs, slotMsecs);
        if (slot != currentSlot) {
            currentSlot = slot;
            slotOffset = offsetAt(slot * slotMsecs);
            steady = offsetAt(slot * slotMsecs + slotMsecs - 1) == slotOffset;
        }
        const int offset = steady ? slotOffset : offsetAt(msecs);

        const qint64 local = msecs + qint64(offset) * 1000;
        const qint64 day = floorDivision(local, dayMsecs);
        if (day != currentDay) {
            currentDay = day;
            dayText = QDate::fromJulianDay(unixEpochJulianDay + day).toString(Qt::ISODate);
        }
        const qint64 inDay = local - day * dayMsecs;
        const int absolute = qAbs(offset);
        char text[48];
        if (offset == 0) {
            std::snprintf(text, sizeof text, "T%02d:%02d:%02d.%03dZ", int(inDay / 3600000),
                          int(inDay / 60000 % 60), int(inDay / 1000 % 60), int(inDay % 1000));
        } else {
            std::snprintf(text, sizeof text, "T%02d:%02d:%02d.%03d%c%02d:%02d", int(inDay / 3600000),
                          int(inDay / 60000 % 60), int(inDay / 1000 % 60), int(inDay % 1000),
                          offset < 0 ? '-' : '+', absolute / 3600, absolute / 60 % 60);
        }
        return dayText + QLatin1String(text);
    }

private:
    static int offsetAt(qint64 msecs)
    {
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
    }

    static const qint64 slotMsecs = 15 * 60 * 1000;
    static const qint64 dayMsecs = 24 * 3600 * 1000;
    static const qint64 unixEpochJulianDay = 2440588;

    qint64 currentSlot = std::numeric_limits<qint64>::min();
    int slotOffset = 0;
    bool steady = false;
    qint64 currentDay = std::numeric_limits<qint64>::min();
    QString dayText;
};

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
            error = translated("The export was cancelled.");
            return false;
        }
        cells.fill(emptyCell);
        for (const PlotRecord::Entry &entry : values) {
            const auto column = columnOf.constFind(entry.series);
            if (column != columnOf.constEnd())
                cells[*column] = QString::number(entry.value, 'g', QLocale::FloatingPointShortest);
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
