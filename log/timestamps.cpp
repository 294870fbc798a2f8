// SPDX-License-Identifier: GPL-3.0-or-later
#include "timestamps.h"

#include <QDate>
#include <QDateTime>

#include <cstdio>

namespace {

// Turns milliseconds since the Unix epoch into text by arithmetic, keeping the last quarter hour's
// offset and the last day's date text between calls. The offset is settled first, because the
// local day and the time within it are derived from it.
const qint64 slotMsecs = 15 * 60 * 1000;
const qint64 dayMsecs = 24 * 3600 * 1000;
const qint64 unixEpochJulianDay = 2440588;

// Rounds down, for a positive b, where plain division rounds toward zero: -1 over slotMsecs gives
// -1, not 0, so instants before 1970 land in the right slot and day.
qint64 floorDivision(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int offsetAt(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
}

} // namespace

QString TimeStamps::format(qint64 msecs)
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
    // From 0 to dayMsecs - 1 even before 1970, because day was rounded down.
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
