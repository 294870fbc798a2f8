// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LOGKIND_H
#define LOGKIND_H

#include <QMetaType>

// What a log entry is: every producer says it, and the log's colours, the log file, the JSON
// lines and the result counts all follow from it. The names are those of the log file and of the
// JSON lines; the window shows each kind in a colour of its own (LogView). A kind may share its
// name with another when the two differ only in how the window shows them.
enum class LogKind {
    Command,     // "command": a command sent to the instrument
    Answer,      // "answer": an instrument answer, unchecked or matching its pattern
    Echo,        // "echo": the text of a script's ECHO line
    Note,        // "note": any other report: a time-out, a pause, relaxed mode, a tool's output
    CheckFailed, // "check-failed": an answer that does not match its pattern
    Error,       // "error": a failure: the link, a file, an invalid pattern
    Debug,       // "debug": a link's trace line
    Start,       // "start": a script run begins
    Summary,     // "summary": a script run or a flasher run ends well
    Late,        // "late": an answer that came after its wait, or a line no command asked for
    SummaryFailed, // "summary": a script run ends with failed checks or without its link (red)
    Measurement,  // "measurement": a reading within its numeric limit (green)
    MeasurementFailed // "measurement": a reading outside its limit, or none where one was due (red)
};
Q_DECLARE_METATYPE(LogKind)

#endif // LOGKIND_H
