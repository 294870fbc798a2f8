// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SCRIPTPROGRAM_H
#define SCRIPTPROGRAM_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One script line taken apart. Fields are separated by TABs (empty fields dropped). The first
// field, upper-cased, is the command, the second an optional pattern (QRegExp) that must match
// the whole answer; further fields are ignored. The command's beginning decides the kind: "//" a
// comment, "ECHO" shows the rest of the line, "SLEEP" pauses for the rest of the line in
// milliseconds, "STOP" ends the run, "RELAXED" keeps failed checks from stopping it; anything
// else goes to the instrument. A keyword counts as the beginning of a longer word too ("STOPPED"
// is a stop line).
struct ScriptLine
{
    enum Kind { Blank, Comment, Echo, Sleep, Stop, Relaxed, Instrument };

    // Takes text apart; number is kept as it is.
    static ScriptLine fromText(const QString &text, int number);

    // Whether the line is written to the instrument: an instrument line, and in the exit list a
    // stop line as well.
    bool goesToInstrument(bool inExitList) const
    {
        return kind == Instrument || (inExitList && kind == Stop);
    }

    Kind kind = Blank; // Blank: no fields at all
    QString text;      // as given
    QString command;   // the first field, upper-cased; empty for a blank line
    QString pattern;   // the second field; empty when there is none
    QByteArray bytes;  // the command as it goes to the instrument (Latin-1)
    int number = 0;    // the line's number in the script, from 1
    // An echo line's text: from behind the keyword to the line's end, trimmed; TABs before the
    // first field do not shift it, and a pattern field is part of it.
    QString echoText;
    // A sleep line's pause, read the same way as echoText; 0 when that is not a whole number.
    quint64 pauseMsecs = 0;
};

// A script file's lines read into its initial, loop and exit sections. A script with at least one
// line that is exactly "INIT:", "LOOP:" or "EXIT:" is sectioned: from then on a line that is one
// of those markers once trimmed starts (or continues) that section, in any order and as often as
// the script likes; the other lines are trimmed, empty ones dropped, and lines before the first
// marker go to the loop section. Any other script is the loop section as it is, every line kept.
// Each kept line remembers its number (its index in the lines given, from 1).
class ScriptProgram
{
public:
    enum Section { Init, Loop, Exit };

    ScriptProgram() = default;
    explicit ScriptProgram(const QStringList &lines);

    bool isSectioned() const { return sectioned; }
    const QVector<ScriptLine> &lines(Section section) const { return sections[section]; }
    // The text of each line of the section, in order.
    QStringList texts(Section section) const;

private:
    QVector<ScriptLine> sections[3];
    bool sectioned = false;
};

#endif // SCRIPTPROGRAM_H
