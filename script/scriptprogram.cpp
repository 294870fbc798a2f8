// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptprogram.h"

#include <QLatin1String>

namespace {

const QString markerInit = QStringLiteral("INIT:");
const QString markerLoop = QStringLiteral("LOOP:");
const QString markerExit = QStringLiteral("EXIT:");

// The section a marker line starts, or -1.
int markedSection(const QString &line)
{
    if (line == markerInit)
        return ScriptProgram::Init;
    if (line == markerLoop)
        return ScriptProgram::Loop;
    if (line == markerExit)
        return ScriptProgram::Exit;
    return -1;
}

// The rest of the line behind a keyword at the start of its first field, trimmed.
QString behindKeyword(const QString &text, int keywordSize)
{
    int fieldStart = 0;
    while (fieldStart < text.size() && text.at(fieldStart) == QLatin1Char('\t'))
        ++fieldStart;
    return text.mid(fieldStart + keywordSize).trimmed();
}

} // namespace

ScriptLine ScriptLine::fromText(const QString &text, int number)
{
    static const struct
    {
        QLatin1String word;
        Kind kind;
    } keywords[] = {
        {QLatin1String("//"), Comment}, {QLatin1String("ECHO"), Echo},
        {QLatin1String("SLEEP"), Sleep}, {QLatin1String("STOP"), Stop},
        {QLatin1String("RELAXED"), Relaxed},
    };

    ScriptLine line;
    line.text = text;
    line.number = number;
    const QStringList fields = text.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return line;
    line.command = fields.at(0).toUpper();
    line.pattern = fields.size() > 1 ? fields.at(1) : QString();
    line.bytes = line.command.toLatin1();
    line.kind = Instrument;
    // No keyword begins another: at most one matches.
    for (const auto &keyword : keywords) {
        if (line.command.startsWith(keyword.word)) {
            line.kind = keyword.kind;
            if (line.kind == Echo)
                line.echoText = behindKeyword(text, keyword.word.size());
            else if (line.kind == Sleep)
                line.pauseMsecs = behindKeyword(text, keyword.word.size()).toULongLong();
            break;
        }
    }
    return line;
}

ScriptProgram::ScriptProgram(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (markedSection(line) >= 0) {
            sectioned = true;
            break;
        }
    }
    if (!sectioned) {
        sections[Loop].reserve(lines.size());
        for (int i = 0; i < lines.size(); ++i)
            sections[Loop].append(ScriptLine::fromText(lines.at(i), i + 1));
        return;
    }

    int current = Loop;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        const int marked = markedSection(trimmed);
        if (marked >= 0)
            current = marked;
        else if (!trimmed.isEmpty())
            sections[current].append(ScriptLine::fromText(trimmed, i + 1));
    }
}

QStringList ScriptProgram::texts(Section section) const
{
    QStringList result;
    result.reserve(sections[section].size());
    for (const ScriptLine &line : sections[section])
        result.append(line.text);
    return result;
}
