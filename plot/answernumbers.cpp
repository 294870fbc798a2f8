// SPDX-License-Identifier: GPL-3.0-or-later
#include "answernumbers.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(';');
}

bool isUnitStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('%') || c == QChar(0x00B0);
}

// Letters, superscripts and marks; no ASCII digits, so "0x1F" is not read as 0 with a unit.
bool isUnitPart(QChar c)
{
    static const QString marks = QStringLiteral("/%^*._-") + QChar(0x00B0) + QChar(0x00B7);
    return c.isLetter() || (c.isNumber() && !isAsciiDigit(c)) || marks.contains(c);
}

// The length of the decimal number at the start of text, 0 when there is none.
int numberLength(QStringView text)
{
    int at = 0;
    const int size = text.size();
    if (at < size && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
        ++at;
    int digits = 0;
    while (at < size && isAsciiDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < size && text[at] == QLatin1Char('.')) {
        ++at;
        while (at < size && isAsciiDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    // An exponent only with digits: in "12E" the "E" is a unit.
    if (at < size && (text[at] == QLatin1Char('e') || text[at] == QLatin1Char('E'))) {
        int exponent = at + 1;
        if (exponent < size && (text[exponent] == QLatin1Char('+') || text[exponent] == QLatin1Char('-')))
            ++exponent;
        if (exponent < size && isAsciiDigit(text[exponent])) {
            while (exponent < size && isAsciiDigit(text[exponent]))
                ++exponent;
            at = exponent;
        }
    }
    return at;
}

// The length of NAN, INF or INFINITY (any letter case, with an optional sign) at the start of
// text, 0 when there is none. The word must end the text or be followed by a blank, so "INFO"
// and "nano" stay text.
int specialWordLength(QStringView text)
{
    int at = 0;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
        ++at;
    const QStringView rest = text.mid(at);
    for (const QLatin1String word : {QLatin1String("INFINITY"), QLatin1String("INF"), QLatin1String("NAN")}) {
        if (rest.startsWith(word, Qt::CaseInsensitive)
            && (rest.size() == word.size() || rest[word.size()].isSpace()))
            return at + word.size();
    }
    return 0;
}

// The value of one position's text, if the text is a number with an optional unit.
bool readField(QStringView field, int position, AnswerNumbers::Value *value)
{
    field = field.trimmed();
    int length = numberLength(field);
    const bool word = length == 0;
    if (word)
        length = specialWordLength(field);
    if (length == 0)
        return false;
    const QStringView rest = field.mid(length).trimmed();
    if (!rest.isEmpty()) {
        if (!isUnitStart(rest.front()))
            return false;
        for (QChar c : rest) {
            if (!isUnitPart(c))
                return false;
        }
    }
    const QStringView number = field.left(length);
    double read = 0;
    if (word) {
        const bool negative = number.front() == QLatin1Char('-');
        read = number.endsWith(QLatin1String("nan"), Qt::CaseInsensitive)
                   ? std::numeric_limits<double>::quiet_NaN()
                   : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    } else {
        bool ok = false;
        // The C locale: answers use "." whatever the operator's locale.
        read = QLocale::c().toDouble(number, &ok);
        if (!ok || !std::isfinite(read))
            return false;
        if (std::abs(read) >= AnswerNumbers::specialThreshold) {
            // 9.91E+37 is "not a number"; anything else this large an overflow of its sign.
            read = read == 9.91e37 ? std::numeric_limits<double>::quiet_NaN()
                                   : std::copysign(std::numeric_limits<double>::infinity(), read);
        }
    }
    value->position = position;
    value->value = read;
    value->unit = rest.toString();
    value->text = std::isfinite(read) ? QString() : number.toString();
    return true;
}

} // namespace

namespace AnswerNumbers {

QVector<Value> read(QStringView answer, int maxPositions, bool *truncated)
{
    QVector<Value> values;
    if (truncated)
        *truncated = false;
    int start = 0;
    int position = 0;
    const int size = answer.size();
    while (start <= size) {
        if (position >= maxPositions) {
            // Another position follows: the field before this one ended at a separator.
            if (truncated)
                *truncated = true;
            break;
        }
        int end = start;
        while (end < size && !isSeparator(answer[end]))
            ++end;
        AnswerNumbers::Value value{position, 0, QString(), QString()};
        if (readField(answer.mid(start, end - start), position, &value))
            values.append(value);
        ++position;
        start = end + 1;
    }
    return values;
}

} // namespace AnswerNumbers
