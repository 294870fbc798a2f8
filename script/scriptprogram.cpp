// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptprogram.h"

#include "plot/siunit.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Turns the lines of a script into sections of parsed lines and works out what its loop header
// asks for. The ScriptProgram constructor first decides whether the script has sections, then
// sends each kept line through ScriptLine::fromText and each header through LoopHeader::fromText.
// Faults are collected instead of ending the parse, so one reading can name several. Places of the
// loop variable are checked after the last line, because a header may stand below the lines that
// use it.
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

// A number of a loop header, and how many decimals it is written with ("0.25" 2, "1.5e-3" 4).
bool readNumber(const QString &text, double *value, int *decimals)
{
    static const QRegularExpression decimal(QStringLiteral("^[-+]?([0-9]*)(?:\\.([0-9]*))?(?:[eE]([-+]?[0-9]+))?$"));
    const QRegularExpressionMatch match = decimal.match(text);
    // The expression lets both digit groups be empty, so "-", "." and "" match it too; counting
    // the digits turns them away.
    if (!match.hasMatch() || match.captured(1).size() + match.captured(2).size() == 0)
        return false;
    bool ok = false;
    *value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(*value))
        return false;
    // The exponent shifts the decimal point: "0.25e1" has two digits behind the point, less 1, so
    // one decimal (2.5). "2e3" would come to -3 and is held at 0.
    const int exponent = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    *decimals = qMax(0, match.captured(2).size() - exponent);
    return true;
}

const QString headerForms = QStringLiteral("LOOP N:, LOOP S = A .. B STEP C: or LOOP S = v1, v2, v3:");

// The places of loop variables ("{S}") in a text: their names, upper case.
QStringList placeholders(const QString &text)
{
    QStringList names;
    if (!text.contains(QLatin1Char('{')))
        return names;
    // Only a name directly between braces is a place: "{1,2}" and "{ S }" are passed over as
    // ordinary text.
    static const QRegularExpression place(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QRegularExpressionMatchIterator it = place.globalMatch(text);
    while (it.hasNext())
        names.append(it.next().captured(1).toUpper());
    return names;
}

// The rest of the line behind a keyword at the start of its first field, trimmed.
QString behindKeyword(const QString &text, int keywordSize)
{
    // Leading TABs are skipped here because fromText drops empty fields and so finds the keyword
    // behind them: for "\tSLEEP 500" the cut is at 1 + 5, which leaves "500".
    int fieldStart = 0;
    while (fieldStart < text.size() && text.at(fieldStart) == QLatin1Char('\t'))
        ++fieldStart;
    return text.mid(fieldStart + keywordSize).trimmed();
}

} // namespace

// More than 6 characters means at least one between the separator and the colon: "LOOP 5:" has 7.
bool LoopHeader::looksLikeHeader(const QString &text)
{
    return text.size() > 6 && text.startsWith(QLatin1String("LOOP"))
           && (text.at(4) == QLatin1Char(' ') || text.at(4) == QLatin1Char('\t'))
           && text.endsWith(QLatin1Char(':'));
}

// Writes *header only on success and *error only on failure, so a caller's header survives a line
// that cannot be read.
bool LoopHeader::fromText(const QString &text, LoopHeader *header, QString *error)
{
    LoopHeader read;
    if (text == QLatin1String("LOOP:")) {
        *header = read;
        return true;
    }
    if (!looksLikeHeader(text)) {
        *error = tr("'%1' is no loop header: write %2").arg(text, headerForms);
        return false;
    }
    // Cuts "LOOP" and the final colon, 5 characters together: "LOOP 10:" has 8, so 3 are taken
    // from position 4 and trimmed to "10".
    const QString inner = text.mid(4, text.size() - 5).trimmed();
    static const QRegularExpression count(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression named(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.*)$"));
    if (count.match(inner).hasMatch()) {
        bool ok = false;
        read.kind = Counted;
        // The text is all digits by now, so the conversion can fail only by overflow. A count of 0
        // is accepted and gives a loop without passes.
        read.passes = inner.toLongLong(&ok);
        if (!ok) {
            *error = tr("'%1' is more passes than a loop can count").arg(inner);
            return false;
        }
        *header = read;
        return true;
    }
    const QRegularExpressionMatch match = named.match(inner);
    if (!match.hasMatch()) {
        *error = tr("'%1' is no loop header: write %2").arg(text, headerForms);
        return false;
    }
    read.kind = Values;
    read.variable = match.captured(1).toUpper();
    const QString values = match.captured(2).trimmed();
    const int range = values.indexOf(QLatin1String(".."));
    // Without ".." the values are a list, and a single number is a list of one. An empty item, as
    // in "1,,2", has no digits and is refused, so an accepted list is never empty; value() relies
    // on that to tell a list from a sweep.
    if (range < 0) {
        const QStringList items = values.split(QLatin1Char(','));
        for (const QString &item : items) {
            double value = 0;
            int decimals = 0;
            if (!readNumber(item.trimmed(), &value, &decimals)) {
                *error = tr("'%1' in '%2' is no number").arg(item.trimmed(), text);
                return false;
            }
            read.list.append(value);
        }
        read.passes = read.list.size();
        *header = read;
        return true;
    }

    // STEP needs white space on both sides. The end is already trimmed, so "5 STEP" without a
    // number does not match and is refused as a number.
    static const QRegularExpression stepWord(QStringLiteral("\\s+STEP\\s+"), QRegularExpression::CaseInsensitiveOption);
    const QString from = values.left(range).trimmed();
    QString to = values.mid(range + 2).trimmed();
    QString by;
    const QRegularExpressionMatch step = stepWord.match(to);
    if (step.hasMatch()) {
        by = to.mid(step.capturedEnd()).trimmed();
        to = to.left(step.capturedStart()).trimmed();
    }
    double numbers[3] = {0, 0, 1};
    int decimals[3] = {0, 0, 0};
    const QString texts[3] = {from, to, by};
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && by.isEmpty())
            break;
        if (!readNumber(texts[i], &numbers[i], &decimals[i])) {
            *error = tr("'%1' in '%2' is no number").arg(texts[i], text);
            return false;
        }
    }
    // Only a step left out follows the direction: "5 .. 1" gets -1 and makes 5 passes. A written
    // step keeps its sign and is tested against the direction below.
    if (by.isEmpty() && numbers[1] < numbers[0])
        numbers[2] = -1;
    read.decimals = qMax(decimals[0], qMax(decimals[1], decimals[2]));
    // Whole numbers of the smallest decimal written: exact, however many steps.
    const double limit = 9e15;
    qint64 scaled[3];
    for (int i = 0; i < 3; ++i) {
        // For 0.1 .. 1.0 STEP 0.1 the decimals are 1 and the scaled numbers 1, 10 and 1. With more
        // than 18 decimals the limit itself is put in, so that the next test refuses the sweep.
        const double value = read.decimals <= 18 ? numbers[i] * SiUnit::scale(read.decimals) : limit;
        if (!(std::abs(value) < limit)) {
            *error = tr("the numbers of '%1' are too large or too finely written for a sweep").arg(text);
            return false;
        }
        scaled[i] = qint64(std::llround(value));
    }
    // Must come before the division by the step below.
    if (scaled[2] == 0) {
        *error = tr("'%1' has a step of 0").arg(text);
        return false;
    }
    const qint64 span = scaled[1] - scaled[0];
    if ((span > 0 && scaled[2] < 0) || (span < 0 && scaled[2] > 0)) {
        *error = tr("'%1' steps away from its end: a descending sweep has a negative step").arg(text);
        return false;
    }
    read.first = scaled[0];
    read.step = scaled[2];
    // Integer division drops the remainder: 0 .. 10 STEP 3 gives 10 / 3 + 1 = 4 passes, 0, 3, 6
    // and 9. Equal ends give one pass whatever the step's sign.
    read.passes = span / scaled[2] + 1;
    *header = read;
    return true;
}

// The pass must lie from 0 to passes - 1; it is not checked here, and beyond a list the result is
// 0.
double LoopHeader::value(qint64 pass) const
{
    if (!list.isEmpty())
        return list.value(int(pass));
    // A whole number below 2^53 divided by an exact power of ten: the nearest double to the
    // decimal, which prints as that decimal.
    return double(first + pass * step) / SiUnit::scale(decimals);
}

// Compares the values, not the spelling: "S = 1 .. 3" and "S = 1, 2, 3" are the same loop. The
// line numbers play no part.
bool LoopHeader::sameLoop(const LoopHeader &other) const
{
    if (kind != other.kind || passes != other.passes || variable != other.variable)
        return false;
    for (qint64 pass = 0; kind == Values && pass < passes; ++pass) {
        if (value(pass) != other.value(pass))
            return false;
    }
    return true;
}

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
    // Dropping empty fields moves later ones forward: in "CMD\t\tNAME" the second field is NAME,
    // which becomes the pattern.
    const QStringList fields = text.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return line;
    // Upper case lets keywords match however they are typed, and it is also what the instrument
    // receives. The echo text is cut from the original text and keeps its case.
    line.command = fields.at(0).toUpper();
    line.pattern = fields.size() > 1 ? fields.at(1) : QString();
    line.name = fields.size() > 2 ? fields.at(2) : QString();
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
        // The line is tested untrimmed: an indented marker cannot make a script sectioned, but
        // counts once another line has.
        if (markedSection(line) >= 0 || LoopHeader::looksLikeHeader(line)) {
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
        int marked = markedSection(trimmed);
        if (marked < 0 && LoopHeader::looksLikeHeader(trimmed)) {
            // The section changes even if the header turns out unreadable, so the lines behind it
            // are still filed under the loop.
            marked = Loop;
            LoopHeader read;
            QString error;
            if (!LoopHeader::fromText(trimmed, &read, &error)) {
                faults.append(tr("Line %1: %2.").arg(i + 1).arg(error));
            } else if (header.line == 0) {
                // The first readable header is kept and later ones are compared with it; a line
                // number above 0 marks it as taken.
                read.line = i + 1;
                header = read;
            } else if (!header.sameLoop(read)) {
                faults.append(tr("Lines %1 and %2 make different loops: '%3' and '%4'.")
                                  .arg(header.line).arg(i + 1)
                                  .arg(lines.at(header.line - 1).trimmed(), trimmed));
            }
        }
        if (marked >= 0)
            current = marked;
        else if (!trimmed.isEmpty())
            sections[current].append(ScriptLine::fromText(trimmed, i + 1));
    }
    // Without an accepted header the check is left out and "{S}" stays plain text.
    if (header.line > 0)
        checkPlaceholders();
}

void ScriptProgram::checkPlaceholders()
{
    for (int section = Init; section <= Exit; ++section) {
        for (ScriptLine &line : sections[section]) {
            if (line.kind != ScriptLine::Instrument && line.kind != ScriptLine::Echo)
                continue;
            // An echo text already reaches to the line's end, so the name field is not searched a
            // second time. Patterns are not searched here; a numeric limit is given the variable's
            // name when ScriptThread builds it.
            const QStringList names = placeholders(line.kind == ScriptLine::Echo ? line.echoText : line.command)
                                      + placeholders(line.kind == ScriptLine::Echo ? QString() : line.name);
            for (const QString &name : names) {
                // A counted loop has no variable, so any place in its script is a fault.
                if (header.variable.isEmpty() || name != header.variable) {
                    faults.append(tr("Line %1: '{%2}' names no loop variable.").arg(line.number).arg(name));
                } else if (section != Loop) {
                    faults.append(tr("Line %1: '{%2}' has a value only in the loop section.")
                                      .arg(line.number).arg(name));
                } else {
                    line.placeholder = true;
                }
            }
        }
    }
}

bool ScriptProgram::endsByItself() const
{
    if (header.kind != LoopHeader::Endless)
        return true;
    // The exit section is left out: a stop line there is a command for the instrument and ends
    // nothing.
    for (int section : {Init, Loop}) {
        for (const ScriptLine &line : sections[section]) {
            if (line.kind == ScriptLine::Stop)
                return true;
        }
    }
    return false;
}

// Positions in this list are not script line numbers, since markers and empty lines of a sectioned
// script are gone; ScriptLine::number keeps those.
QStringList ScriptProgram::texts(Section section) const
{
    QStringList result;
    result.reserve(sections[section].size());
    for (const ScriptLine &line : sections[section])
        result.append(line.text);
    return result;
}
