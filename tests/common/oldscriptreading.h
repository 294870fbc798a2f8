// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OLDSCRIPTREADING_H
#define OLDSCRIPTREADING_H

// The reading scripts had before the numeric checks and counted loops, written out on its own: it
// shares no code with ScriptProgram, so that a test or a fuzz target can hold ScriptProgram to it
// for every script that uses none of the newer grammar (usesNewerGrammar()). Header-only, as the
// fuzz targets link no test code.

#include "script/scriptprogram.h"

#include <QByteArray>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QVector>

namespace OldScriptReading {

enum Kind { Blank, Comment, Echo, Sleep, Stop, Relaxed, Instrument };

struct Line
{
    Kind kind = Blank;
    QString text;
    QString command;
    QString pattern;
    QByteArray bytes;
    int number = 0;
    QString echoText;
    quint64 pauseMsecs = 0;
};

enum Section { Init, Loop, Exit };

struct Reading
{
    bool sectioned = false;
    int markerLine = 0; // the first line that sections the script, from 1; 0 when none does
    QVector<Line> sections[3];
};

// Whether a script uses what old scripts never had: numeric limits in braces, or a loop header
// with more than the plain marker ("LOOP 5:", "LOOP S = 1, 2, 3:"). Such scripts may read
// differently now, so they are left out of the comparison.
inline bool usesNewerGrammar(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('{')))
            return true;
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("LOOP")) && trimmed.size() > 4
            && (trimmed.at(4) == QLatin1Char(' ') || trimmed.at(4) == QLatin1Char('\t'))
            && trimmed.endsWith(QLatin1Char(':')))
            return true;
    }
    return false;
}

// An unsigned 64-bit decimal number, with an optional '+' in front as Qt's number reading takes
// it; anything else, an overflow included, is 0.
inline quint64 pauseFrom(const QString &text)
{
    int i = text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i == text.size())
        return 0;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return 0;
        const quint64 digit = c - '0';
        if (value > (~quint64(0) - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

inline Line readLine(const QString &text, int number)
{
    Line line;
    line.text = text;
    line.number = number;

    // TABs separate the fields; runs of them make no empty fields.
    QStringList fields;
    int fieldStart = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool tab = i == text.size() || text.at(i) == QLatin1Char('\t');
        if (tab && fieldStart >= 0) {
            fields.append(text.mid(fieldStart, i - fieldStart));
            fieldStart = -1;
        } else if (!tab && fieldStart < 0) {
            fieldStart = i;
        }
    }
    if (fields.isEmpty())
        return line;

    line.command = fields.at(0).toUpper();
    if (fields.size() > 1)
        line.pattern = fields.at(1);
    line.bytes = line.command.toLatin1();

    // An echo or sleep line's argument runs from behind the keyword to the line's end, TABs and
    // pattern field included; leading TABs do not shift where the keyword starts.
    int firstField = 0;
    while (text.at(firstField) == QLatin1Char('\t'))
        ++firstField;
    const auto behind = [&](int keywordSize) { return text.mid(firstField + keywordSize).trimmed(); };

    if (line.command.startsWith(QLatin1String("//"))) {
        line.kind = Comment;
    } else if (line.command.startsWith(QLatin1String("ECHO"))) {
        line.kind = Echo;
        line.echoText = behind(4);
    } else if (line.command.startsWith(QLatin1String("SLEEP"))) {
        line.kind = Sleep;
        line.pauseMsecs = pauseFrom(behind(5));
    } else if (line.command.startsWith(QLatin1String("STOP"))) {
        line.kind = Stop;
    } else if (line.command.startsWith(QLatin1String("RELAXED"))) {
        line.kind = Relaxed;
    } else {
        line.kind = Instrument;
    }
    return line;
}

inline Reading read(const QStringList &lines)
{
    Reading reading;
    QRegExp marker(QStringLiteral("(INIT|LOOP|EXIT):"), Qt::CaseSensitive, QRegExp::RegExp);
    for (int i = 0; i < lines.size() && !reading.sectioned; ++i) {
        if (marker.exactMatch(lines.at(i))) {
            reading.sectioned = true;
            reading.markerLine = i + 1;
        }
    }

    if (!reading.sectioned) {
        for (int i = 0; i < lines.size(); ++i)
            reading.sections[Loop].append(readLine(lines.at(i), i + 1));
        return reading;
    }
    int current = Loop;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (trimmed == QLatin1String("INIT:"))
            current = Init;
        else if (trimmed == QLatin1String("LOOP:"))
            current = Loop;
        else if (trimmed == QLatin1String("EXIT:"))
            current = Exit;
        else if (!trimmed.isEmpty())
            reading.sections[current].append(readLine(trimmed, i + 1));
    }
    return reading;
}

// Where ScriptProgram first reads a script otherwise than the old reading: line is the script's
// line number (0 when none), what says how they differ; what is empty when they agree.
struct Difference
{
    int line = 0;
    QString what;
};

// A text with the characters a message would hide written as escapes, in quotes.
inline QString quoted(const QString &text)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\t'))
            result += QLatin1String("\\t");
        else if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            result += QString(QLatin1Char('\\')) + c;
        else if (c.isPrint())
            result += c;
        else
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return result + QLatin1Char('"');
}

inline QString kindName(int kind)
{
    static const char *const names[] = {"blank", "comment", "echo", "sleep", "stop", "relaxed", "instrument"};
    return kind >= 0 && kind < 7 ? QLatin1String(names[kind]) : QStringLiteral("kind %1").arg(kind);
}

// ScriptLine's kinds by name, so that a kind added or moved shows as a difference and does not
// stand in for an old one.
inline Kind kindOf(ScriptLine::Kind kind, bool *known)
{
    *known = true;
    switch (kind) {
    case ScriptLine::Blank: return Blank;
    case ScriptLine::Comment: return Comment;
    case ScriptLine::Echo: return Echo;
    case ScriptLine::Sleep: return Sleep;
    case ScriptLine::Stop: return Stop;
    case ScriptLine::Relaxed: return Relaxed;
    case ScriptLine::Instrument: return Instrument;
    default: break;
    }
    *known = false;
    return Blank;
}

inline Difference compareLine(const ScriptLine &now, const Line &old)
{
    const auto differs = [&](const char *field, const QString &nowText, const QString &oldText) {
        return Difference{old.number, QStringLiteral("%1 %2, the old reading %3")
                                          .arg(QLatin1String(field), nowText, oldText)};
    };
    if (now.number != old.number)
        return differs("number", QString::number(now.number), QString::number(old.number));
    if (now.text != old.text)
        return differs("text", quoted(now.text), quoted(old.text));
    bool known = false;
    const Kind kind = kindOf(now.kind, &known);
    if (!known || kind != old.kind)
        return differs("kind", known ? kindName(kind) : kindName(int(now.kind)) + QLatin1String(" (new)"),
                       kindName(old.kind));
    if (now.command != old.command)
        return differs("command", quoted(now.command), quoted(old.command));
    if (now.pattern != old.pattern)
        return differs("pattern", quoted(now.pattern), quoted(old.pattern));
    if (now.bytes != old.bytes)
        return differs("bytes", QString::fromLatin1(now.bytes.toHex(' ')), QString::fromLatin1(old.bytes.toHex(' ')));
    if (now.echoText != old.echoText)
        return differs("echo text", quoted(now.echoText), quoted(old.echoText));
    if (now.pauseMsecs != old.pauseMsecs)
        return differs("pause", QString::number(now.pauseMsecs), QString::number(old.pauseMsecs));
    return Difference();
}

inline Difference firstDifference(const ScriptProgram &program, const Reading &old)
{
    static const char *const sectionNames[] = {"initial", "loop", "exit"};
    // Every old script could run.
    if (!program.errors().isEmpty())
        return Difference{0, QStringLiteral("cannot run: ") + program.errors().join(QLatin1Char(' '))};
    if (old.sectioned && !program.isSectioned())
        return Difference{old.markerLine, QStringLiteral("not sectioned, the old reading sectioned by this line")};
    if (!old.sectioned && program.isSectioned()) {
        // The line taken for a marker is the first one with text that no section keeps: a
        // sectioned reading drops only empty lines and markers.
        QVector<bool> kept(old.sections[Loop].size() + 1);
        for (int s = Init; s <= Exit; ++s) {
            for (const ScriptLine &line : program.lines(ScriptProgram::Section(s))) {
                if (line.number > 0 && line.number < kept.size())
                    kept[line.number] = true;
            }
        }
        int marker = 0;
        for (const Line &line : old.sections[Loop]) {
            if (!kept.at(line.number) && !line.text.trimmed().isEmpty()) {
                marker = line.number;
                break;
            }
        }
        return Difference{marker, QStringLiteral("sectioned by this line, the old reading not")};
    }
    for (int s = Init; s <= Exit; ++s) {
        const QVector<ScriptLine> &now = program.lines(ScriptProgram::Section(s));
        const QVector<Line> &was = old.sections[s];
        for (int i = 0; i < now.size() || i < was.size(); ++i) {
            if (i >= was.size())
                return Difference{now.at(i).number, QStringLiteral("kept in the %1 section, the old reading drops it")
                                                        .arg(QLatin1String(sectionNames[s]))};
            if (i >= now.size())
                return Difference{was.at(i).number, QStringLiteral("missing from the %1 section, the old reading keeps it")
                                                        .arg(QLatin1String(sectionNames[s]))};
            Difference difference = compareLine(now.at(i), was.at(i));
            if (!difference.what.isEmpty()) {
                difference.what.prepend(QStringLiteral("in the %1 section: ").arg(QLatin1String(sectionNames[s])));
                return difference;
            }
        }
    }
    return Difference();
}

} // namespace OldScriptReading

#endif // OLDSCRIPTREADING_H
