// SPDX-License-Identifier: GPL-3.0-or-later
#include "numericlimit.h"

#include "plot/answernumbers.h"
#include "plot/siunit.h"

#include <QCoreApplication>
#include <QLocale>
#include <QVector>

#include <cmath>
#include <limits>

namespace {

// Turns a limit written in braces into numeric bounds and compares instrument answers with them.
// The constructor runs read(), which tokenizes the text, fills two operands and settles the
// limit's unit; a non-empty error text is the only mark of failure. bounds() then computes low and
// high, once in the constructor for a constant limit and otherwise in each check(), because they
// depend on the loop variable's value. check() picks the reading at the wanted place, brings it to
// the limit's unit and applies the comparator. Both sides pass through shifted() and rounded()
// when units are converted, so that they meet as the same double.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
// Few enough digits to drop the noise binary arithmetic leaves in a double: 0.1 + 0.2 gives
// 0.30000000000000004, which becomes 0.3 again.
const int comparedDigits = 14;

// text is kept for numbers too, for error messages and for the place after '#', while value is set
// for Number alone. A default token is the End marker.
struct Token
{
    enum Kind { Number, Word, Operator, End };
    Kind kind = End;
    QString text;
    double value = 0;
};

bool isDigit(QChar c)
{
    // ASCII digits only; QChar::isDigit() would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isWordStart(QChar c)
{
    // The degree sign needs a test of its own, because isLetter() does not count it as a letter.
    return c.isLetter() || c == QLatin1Char('_') || c == QChar(0x00B0) || c == QChar(0x00B5)
           || c == QChar(0x03A9);
}

bool isWordPart(QChar c)
{
    // With '/' and digits inside a word, a unit such as "V/s" or a variable such as "S1" stays one
    // token.
    return isWordStart(c) || isDigit(c) || c == QLatin1Char('/');
}

// Splits the text between the braces into numbers, words and operators.
bool tokenize(QStringView text, QVector<Token> *tokens, QString *error)
{
    // The first match wins, so an operator must stand before any shorter one it begins with: with
    // "<" ahead of "<=", the text "<= 5" would give "<" and a stray "=".
    static const QLatin1String operators[] = {QLatin1String(".."), QLatin1String("+-"), QLatin1String("<="),
                                              QLatin1String(">="), QLatin1String("=="), QLatin1String("<"),
                                              QLatin1String(">"), QLatin1String("="), QLatin1String("#"),
                                              QLatin1String("%")};
    int at = 0;
    const int size = text.size();
    while (at < size) {
        const QChar c = text[at];
        if (c.isSpace()) {
            ++at;
            continue;
        }
        Token token;
        bool matched = false;
        for (const QLatin1String op : operators) {
            if (text.mid(at).startsWith(op)) {
                token.kind = Token::Operator;
                // Both spellings of equality become "=", so read() has one form to look for.
                token.text = op == QLatin1String("==") ? QStringLiteral("=") : QString(op);
                at += op.size();
                matched = true;
                break;
            }
        }
        if (!matched && c == QChar(0x00B1)) { // ±
            token.kind = Token::Operator;
            token.text = QStringLiteral("+-");
            ++at;
            matched = true;
        }
        // Reached only after the operators were tried: in "5 +-1" the "+-" is already taken, and
        // the sign is not mistaken for the start of a number. A sign directly before digits
        // belongs to the number.
        if (!matched && (isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            int end = at;
            if (text[end] == QLatin1Char('+') || text[end] == QLatin1Char('-'))
                ++end;
            int digits = 0;
            while (end < size && isDigit(text[end])) {
                ++end;
                ++digits;
            }
            // "1..2" is a range, not the number "1." followed by ".2".
            if (end < size && text[end] == QLatin1Char('.') && !(end + 1 < size && text[end + 1] == QLatin1Char('.'))) {
                ++end;
                while (end < size && isDigit(text[end])) {
                    ++end;
                    ++digits;
                }
            }
            if (digits > 0 && end < size && (text[end] == QLatin1Char('e') || text[end] == QLatin1Char('E'))) {
                int exponent = end + 1;
                if (exponent < size && (text[exponent] == QLatin1Char('+') || text[exponent] == QLatin1Char('-')))
                    ++exponent;
                // The 'e' is part of the number only when an exponent's digits follow. "2e3" is
                // 2000, while "2eV" is the number 2 and the word "eV".
                if (exponent < size && isDigit(text[exponent])) {
                    while (exponent < size && isDigit(text[exponent]))
                        ++exponent;
                    end = exponent;
                }
            }
            // A lone sign or point has no digits and falls through to the error below.
            if (digits > 0) {
                bool ok = false;
                token.kind = Token::Number;
                token.text = text.mid(at, end - at).toString();
                token.value = QLocale::c().toDouble(token.text, &ok);
                if (!ok || !std::isfinite(token.value)) {
                    *error = QCoreApplication::translate("NumericLimit", "'%1' is no number it can compare with").arg(token.text);
                    return false;
                }
                at = end;
                matched = true;
            }
        }
        if (!matched && isWordStart(c)) {
            int end = at + 1;
            while (end < size && isWordPart(text[end]))
                ++end;
            token.kind = Token::Word;
            token.text = text.mid(at, end - at).toString();
            at = end;
            matched = true;
        }
        if (!matched) {
            *error = QCoreApplication::translate("NumericLimit", "'%1' has no place in a limit").arg(c);
            return false;
        }
        tokens->append(token);
    }
    // The closing End token lets read() look at tokens[at] after every step without checking the
    // size, as it never steps past End.
    tokens->append(Token());
    return true;
}

// Multiplies by 10^exponent, dividing for negative ones: a division by an exact power of ten
// rounds a decimal reading correctly, a multiplication by an inexact one would not.
double shifted(double value, int exponent)
{
    // Large exponents go in steps of 18, so scale() is asked here for 0 to 18 only. An exponent of
    // 21 multiplies by 10^18 and then by 10^3; -3 divides by 10^3.
    while (exponent > 18) {
        value *= SiUnit::scale(18);
        exponent -= 18;
    }
    while (exponent < -18) {
        value /= SiUnit::scale(18);
        exponent += 18;
    }
    return exponent >= 0 ? value * SiUnit::scale(exponent) : value / SiUnit::scale(-exponent);
}

// The value rounded to the digits that are compared.
double rounded(double value)
{
    if (!std::isfinite(value) || value == 0)
        return value;
    // Going through decimal text gives the same double that parsing those digits would, which is
    // what lets a converted reading equal a limit under "=".
    return QLocale::c().toDouble(QString::number(value, 'g', comparedDigits));
}

} // namespace

// NaN marks a value or bound that does not exist. passed stays false until check() reaches its
// comparison.
NumericLimit::Result::Result()
    : value(notANumber)
    , low(notANumber)
    , high(notANumber)
{
}

NumericLimit::NumericLimit(const QString &pattern, const QString &loopVariable)
{
    // Must be set before read(), which compares words with it in upper case.
    loopVariableName = loopVariable.toUpper();
    // isValid() looks only at the error text, so a failed read must leave one or the limit would
    // count as valid. A default-constructed limit is invalid this way, as its empty pattern has no
    // braces.
    if (!read(pattern) && error.isEmpty())
        error = tr("the limit cannot be read");
    // A limit without a variable is the same for every answer: worked out once.
    if (isValid() && variableName.isEmpty()) {
        // The 0 has no effect: neither operand names a variable here.
        bounds(0, &fixedLow, &fixedHigh);
        fixedText = describe(fixedLow, fixedHigh);
    }
}

QString NumericLimit::comparatorName(Comparator comparator)
{
    switch (comparator) {
    case GELE: return QStringLiteral("GELE");
    case LT: return QStringLiteral("LT");
    case LE: return QStringLiteral("LE");
    case GT: return QStringLiteral("GT");
    case GE: return QStringLiteral("GE");
    case EQ: return QStringLiteral("EQ");
    }
    return QString();
}

QString NumericLimit::numberText(double value)
{
    // Negative zero compares equal to 0 too, so it is shown without a sign.
    if (value == 0)
        return QStringLiteral("0");
    const double size = std::abs(value);
    // Plain decimals where they stay short; an exponent for the very small and the very large.
    if (size >= 1e-6 && size < 1e15)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool NumericLimit::read(const QString &pattern)
{
    const QString trimmed = pattern.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')) || !trimmed.endsWith(QLatin1Char('}'))) {
        error = tr("a limit is written in braces, as {1 .. 2 V}");
        return false;
    }
    QVector<Token> tokens;
    if (!tokenize(QStringView(trimmed).mid(1, trimmed.size() - 2), &tokens, &error))
        return false;
    int at = 0;
    auto isOperator = [&](const char *op) {
        return tokens[at].kind == Token::Operator && tokens[at].text == QLatin1String(op);
    };

    if (isOperator("#")) {
        ++at;
        const Token &count = tokens[at];
        bool ok = false;
        // toInt() reads the text as written, so "2.0" is refused although its value is whole. "#2"
        // gives position 1.
        const int k = count.kind == Token::Number ? count.text.toInt(&ok) : 0;
        if (!ok || k < 1) {
            error = tr("'#' is followed by the value's place in the answer, from 1");
            return false;
        }
        position = k - 1;
        ++at;
    }

    // Operand units as written; the limit's unit is the one written last.
    QString units[2];
    // Reads a number or the loop variable, then an optional unit. A word right after the operand
    // is its unit even if it is spelled like the variable: with a variable V, "<= V V" is the
    // variable in volts. A '%' is stored as a unit as well; only after "+-" does read() turn it
    // into a percentage.
    auto readOperand = [&](Operand *operand, QString *unit, bool allowPercent) {
        const Token &token = tokens[at];
        if (token.kind == Token::Number) {
            operand->value = token.value;
        } else if (token.kind == Token::Word && !loopVariableName.isEmpty()
                   && token.text.toUpper() == loopVariableName) {
            operand->variable = loopVariableName;
            variableName = loopVariableName;
        } else {
            error = token.kind == Token::End ? tr("a number is missing at the end")
                                             : tr("a number is missing before '%1'").arg(token.text);
            return false;
        }
        operand->given = true;
        ++at;
        if (tokens[at].kind == Token::Word || (isOperator("%") && allowPercent)) {
            *unit = tokens[at].text;
            ++at;
        }
        return true;
    };

    static const struct
    {
        const char *op;
        Comparator comparator;
    } comparators[] = {{"<=", LE}, {"<", LT}, {">=", GE}, {">", GT}, {"=", EQ}};
    bool single = false;
    // The tokenizer has already picked the longest operator and isOperator() compares the whole
    // text, so the order of this table does not matter.
    for (const auto &candidate : comparators) {
        if (isOperator(candidate.op)) {
            compare = candidate.comparator;
            single = true;
            ++at;
            break;
        }
    }
    if (single) {
        if (!readOperand(&first, &units[0], true))
            return false;
    } else {
        compare = GELE;
        if (!readOperand(&first, &units[0], true))
            return false;
        if (isOperator("..")) {
            ++at;
            if (!readOperand(&second, &units[1], true))
                return false;
        } else if (isOperator("+-")) {
            ++at;
            tolerance = true;
            if (!readOperand(&second, &units[1], true))
                return false;
            // Cleared so that the percent sign neither becomes the limit's unit nor takes part in
            // the unit check below; the span follows the nominal's unit.
            if (units[1] == QLatin1String("%")) {
                percent = true;
                units[1].clear();
            }
        } else {
            error = tokens[at].kind == Token::End
                        ? tr("a comparison is missing: write LOW .. HIGH, NOMINAL +- TOLERANCE or "
                             "<=, <, >=, >, = before a number")
                        : tr("'%1' is no comparison: write LOW .. HIGH, NOMINAL +- TOLERANCE or "
                             "<=, <, >=, >, = before a number").arg(tokens[at].text);
            return false;
        }
    }
    if (tokens[at].kind != Token::End) {
        error = tr("'%1' is more than a limit holds").arg(tokens[at].text);
        return false;
    }

    // A range is in the unit written last, a tolerance in its nominal's.
    if (tolerance)
        limitUnit = units[0].isEmpty() ? units[1] : units[0];
    else
        limitUnit = units[1].isEmpty() ? units[0] : units[1];
    if (!limitUnit.isEmpty()) {
        knownUnit = SiUnit::split(limitUnit, &limitExponent, &limitBase);
        // An unknown unit is never scaled: it stands for itself with exponent 0 and can only match
        // the same spelling.
        if (!knownUnit) {
            limitBase = limitUnit;
            limitExponent = 0;
        }
    }
    // Gives each operand its exponent relative to the limit's unit. In "500 mV .. 1 V" the limit
    // is in V, so the low operand gets -3 and counts as 0.5. An operand without a unit keeps 0 and
    // is taken in the limit's unit.
    Operand *operands[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        if (units[i].isEmpty())
            continue;
        int exponent = 0;
        QString base;
        const bool known = SiUnit::split(units[i], &exponent, &base);
        if (known != knownUnit || (known ? base != limitBase : units[i] != limitUnit)) {
            error = tr("'%1' and '%2' are units of different kinds").arg(units[i], limitUnit);
            return false;
        }
        operands[i]->exponent = known ? exponent - limitExponent : 0;
    }
    // Needs the exponents set above: "1 V .. 500 mV" is refused because it compares 1000 with 500.
    // With a variable the order is unknown until check(); if low then lies above high, no reading
    // passes.
    if (!tolerance && compare == GELE && first.variable.isEmpty() && second.variable.isEmpty()
        && operandValue(first, 0) > operandValue(second, 0)) {
        error = tr("the low limit is above the high limit");
        return false;
    }
    if (tolerance && second.variable.isEmpty() && second.value < 0) {
        error = tr("a tolerance is not negative");
        return false;
    }
    return true;
}

double NumericLimit::operandValue(const Operand &operand, double variableValue) const
{
    // The unit written after a variable scales its value as well: in "S mV .. 1 V" an S of 500
    // gives 0.5.
    return shifted(operand.variable.isEmpty() ? operand.value : variableValue, operand.exponent);
}

void NumericLimit::bounds(double variableValue, double *low, double *high) const
{
    // Rounded only where arithmetic made them: a number as written compares as it reads.
    auto made = [](double value, bool computed) { return computed ? rounded(value) : value; };
    *low = *high = notANumber; // where the comparator has none
    const double a = operandValue(first, variableValue);
    if (tolerance) {
        const double b = operandValue(second, variableValue);
        // The absolute value keeps low below high for a negative nominal: -5 with 10 % has a span
        // of 0.5 and gives -5.5 .. -4.5.
        const double span = percent ? std::abs(a) * b / 100 : b;
        *low = rounded(a - span);
        *high = rounded(a + span);
    } else if (compare == GELE) {
        *low = made(a, first.exponent != 0);
        *high = made(operandValue(second, variableValue), second.exponent != 0);
    } else if (compare == LT || compare == LE) {
        *high = made(a, first.exponent != 0);
    } else if (compare == GT || compare == GE) {
        *low = made(a, first.exponent != 0);
    } else {
        *low = *high = made(a, first.exponent != 0);
    }
}

NumericLimit::Result NumericLimit::check(const QString &answer, double variableValue) const
{
    Result result;
    if (!isValid()) {
        result.reason = error;
        return result;
    }
    // The bounds are filled in before the answer is looked at, so limitText() can show them for a
    // failed reading too.
    if (variableName.isEmpty()) {
        result.low = fixedLow;
        result.high = fixedHigh;
    } else {
        bounds(variableValue, &result.low, &result.high);
    }

    bool more = false;
    const QVector<AnswerNumbers::Value> values = AnswerNumbers::read(answer, position + 1, &more);
    const AnswerNumbers::Value *reading = nullptr;
    for (const AnswerNumbers::Value &value : values) {
        // Matched by the value's own position rather than by its index in the list.
        if (value.position == position)
            reading = &value;
    }
    if (!reading) {
        result.reason = position == 0 || (values.isEmpty() && !more)
                            ? tr("no number in the answer")
                            : tr("no number at place %1 of the answer").arg(position + 1);
        return result;
    }
    // Must come before the comparison: an overflow marker such as 9.9E+37 is a large number and
    // would otherwise pass a limit like "> 1 V".
    if (reading->isSpecial()) {
        if (std::isnan(reading->value))
            result.reason = tr("'%1' is no reading: not a number").arg(reading->text);
        else if (reading->value > 0)
            result.reason = tr("'%1' is no reading: overflow").arg(reading->text);
        else
            result.reason = tr("'%1' is no reading: negative overflow").arg(reading->text);
        return result;
    }

    // The reading in the limit's unit. A bare number is in the base unit.
    double value = reading->value;
    if (!reading->unit.isEmpty()) {
        int exponent = 0;
        QString base;
        const bool known = SiUnit::split(reading->unit, &exponent, &base);
        // A limit without a unit sets no kind, so a known prefix is only resolved to the base
        // unit: "5 mV" is compared as 0.005.
        if (limitUnit.isEmpty()) {
            if (known && exponent != 0)
                value = rounded(shifted(value, exponent));
        } else if (known && knownUnit && base == limitBase) {
            // With equal prefixes the reading stays unrounded and compares as it was read. A
            // reading of 500 mV against a limit in V shifts by -3 to 0.5.
            if (exponent != limitExponent)
                value = rounded(shifted(value, exponent - limitExponent));
        } else if (!known && !knownUnit && reading->unit == limitUnit) {
            // the same unit the checks do not know: taken as it is
        } else {
            result.reason = tr("the reading is in %1, the limit in %2").arg(reading->unit, limitUnit);
            return result;
        }
    } else if (limitExponent != 0) {
        // For a limit in mA the exponent is -3, so a bare 0.002 is shifted by 3 and compared as 2.
        value = rounded(shifted(value, -limitExponent));
    }
    // Set only once the reading is comparable; after each earlier return it is still NaN and
    // reason says why.
    result.value = value;

    // Each comparator reads only bounds that bounds() sets for it; a NaN bound would make the
    // comparison false.
    switch (compare) {
    case GELE: result.passed = result.low <= value && value <= result.high; break;
    case LT: result.passed = value < result.high; break;
    case LE: result.passed = value <= result.high; break;
    case GT: result.passed = value > result.low; break;
    case GE: result.passed = value >= result.low; break;
    case EQ: result.passed = value == result.low; break;
    }
    return result;
}

QString NumericLimit::limitText(const Result &result) const
{
    // A constant limit ignores result. With a variable, result must come from this limit's
    // check(), as its bounds belong to one value of the variable.
    if (variableName.isEmpty() && isValid())
        return fixedText;
    return describe(result.low, result.high);
}

QString NumericLimit::describe(double low, double high) const
{
    // A tolerance is shown as the range it works out to: "500 V +- 0.1 %" reads "499.5 .. 500.5
    // V".
    const QString unit = limitUnit.isEmpty() ? QString() : QLatin1Char(' ') + limitUnit;
    switch (compare) {
    case GELE:
        return numberText(low) + QLatin1String(" .. ") + numberText(high) + unit;
    case LT: return QLatin1String("< ") + numberText(high) + unit;
    case LE: return QLatin1String("<= ") + numberText(high) + unit;
    case GT: return QLatin1String("> ") + numberText(low) + unit;
    case GE: return QLatin1String(">= ") + numberText(low) + unit;
    case EQ: return QLatin1String("= ") + numberText(low) + unit;
    }
    return QString();
}
