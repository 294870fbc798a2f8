// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SCRIPTCHECK_H
#define SCRIPTCHECK_H

#include <QMetaType>
#include <QString>

#include <limits>

// One answer checked against the pattern or the numeric limit of its script line.
struct ScriptCheck
{
    // CommunicationError: the echo of the command was wrong or missing, so the instrument may
    // have read another command; reported for every command, with a pattern or without.
    enum Result { Passed, Failed, InvalidPattern, CommunicationError };

    int line = 0;     // the line's number among the lines given to setCommands, from 1
    QString command;  // as sent
    QString pattern;
    QString answer;   // as checked (or as far as it came)
    Result result = Passed;
    QString message;  // the log entry of a failure; empty when passed
    qint64 durationUs = 0; // from the write to the end of the answer wait
    QString name;     // the line's measurement name, or the command when it has none

    // A numeric limit's check is a measurement: the reading and the limits in the limit's unit
    // (NaN where there is none), the comparator's name ("GELE", "LE" ...).
    bool measurement = false;
    double value = std::numeric_limits<double>::quiet_NaN();
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
    QString unit;
    QString comparator;
    QString text;     // the log entry of a measurement, passed or failed
};
Q_DECLARE_METATYPE(ScriptCheck)

#endif // SCRIPTCHECK_H
