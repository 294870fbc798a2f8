// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SCRIPTPROGRAM_H
#define SCRIPTPROGRAM_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

// One script line taken apart. Fields are separated by TABs (empty fields dropped). The first
// field, upper-cased, is the command, the second an optional check of the answer: a pattern
// (QRegExp) that must match the whole answer, or a numeric limit in braces (NumericLimit); the
// third names the measurement; further fields are ignored. The command's beginning decides the kind: "//" a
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
    QString name;      // the third field; empty when there is none
    QByteArray bytes;  // the command as it goes to the instrument (Latin-1)
    int number = 0;    // the line's number in the script, from 1
    // An echo line's text: from behind the keyword to the line's end, trimmed; TABs before the
    // first field do not shift it, and a pattern field is part of it.
    QString echoText;
    // A sleep line's pause, read the same way as echoText; 0 when that is not a whole number.
    quint64 pauseMsecs = 0;
    // Whether the line holds the loop variable's place ("{S}") in its command, echo text or name;
    // set by ScriptProgram in the loop section of a script whose loop has a variable.
    bool placeholder = false;
};

// How often the loop section runs. "LOOP:" runs it until the run stops; "LOOP N:" N times;
// "LOOP S = A .. B STEP C:" once for each value of S from A to B (both included, descending for
// a negative C, STEP 1 or -1 when left out), "LOOP S = v1, v2, v3:" once for each value listed.
// A sweep counts in the decimals its numbers are written with, so 0.1 .. 1.0 STEP 0.1 gives
// exactly ten values and each is the decimal it reads as.
struct LoopHeader
{
    enum Kind { Endless, Counted, Values };

    // Reads a header line (trimmed); false with *error when it is none of the forms above.
    static bool fromText(const QString &text, LoopHeader *header, QString *error);
    // Whether a line (trimmed) is written as a loop header with a count or a variable: "LOOP",
    // a space or a TAB, anything, ":". Such a line is a section marker whether or not it can be read.
    static bool looksLikeHeader(const QString &text);

    // The variable's value in pass (from 0); for Values only.
    double value(qint64 pass) const;
    // Whether two headers make the same loop.
    bool sameLoop(const LoopHeader &other) const;

    Kind kind = Endless;
    qint64 passes = 0;        // Counted and Values: how many passes
    QString variable;         // Values: the name, upper case
    QVector<double> list;     // Values from a list
    qint64 first = 0;         // Values from a sweep: first value and step in units of 10^-decimals
    qint64 step = 0;
    int decimals = 0;
    int line = 0;             // where it was written, from 1; 0 for a plain "LOOP:"

    Q_DECLARE_TR_FUNCTIONS(LoopHeader)
};

// A script file's lines read into its initial, loop and exit sections. A script with at least one
// line that is exactly "INIT:", "LOOP:" or "EXIT:", or a loop header with a count or a variable
// (LoopHeader), is sectioned: from then on a line that is one
// of those markers once trimmed starts (or continues) that section, in any order and as often as
// the script likes; the other lines are trimmed, empty ones dropped, and lines before the first
// marker go to the loop section. Any other script is the loop section as it is, every line kept.
// Each kept line remembers its number (its index in the lines given, from 1).
// A loop header starts the loop section like "LOOP:" and says how often it runs; a plain "LOOP:"
// agrees with any header. Headers that cannot be read, two headers that make different loops, and
// the place of a loop variable ("{S}") where no loop variable is, make the script unreadable:
// errors() says why, naming the lines, and nothing of it may run.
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
    const LoopHeader &loop() const { return header; }
    // Why the script cannot run, one operator text per fault; empty when it can.
    const QStringList &errors() const { return faults; }
    // Whether a run can end without a stop request: the loop is counted, or a stop line stands
    // in the initial or the loop section.
    bool endsByItself() const;

private:
    void checkPlaceholders();

    QVector<ScriptLine> sections[3];
    bool sectioned = false;
    LoopHeader header;
    QStringList faults;

    Q_DECLARE_TR_FUNCTIONS(ScriptProgram)
};

#endif // SCRIPTPROGRAM_H
