// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TIMESTAMPS_H
#define TIMESTAMPS_H

#include <QString>

#include <limits>

// Formats instants as local ISO 8601 date and time with milliseconds and the UTC offset
// ("2026-12-15T09:30:01.123+01:00", "...Z" in UTC): unambiguous across a change to or from
// daylight saving time, and sortable within one zone. Fast enough for every log entry: the zone
// is asked once per quarter hour (checked at both ends of it, and per instant in the rare
// quarter in which the offset changes) and the date text is made once per day.
class TimeStamps
{
public:
    QString format(qint64 msecsSinceEpoch);

private:
    qint64 currentSlot = std::numeric_limits<qint64>::min();
    int slotOffset = 0;
    bool steady = false;
    qint64 currentDay = std::numeric_limits<qint64>::min();
    QString dayText;
};

#endif // TIMESTAMPS_H
