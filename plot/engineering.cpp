// SPDX-License-Identifier: GPL-3.0-or-later
#include "engineering.h"

#include "siunit.h"

#include <QLocale>

#include <cmath>

namespace {

// Scales numbers to SI prefixes for display and chooses tick positions and labels for plot axes.
// exponentOf() picks the power of ten and withUnit() attaches the matching prefix, so format(),
// prefixScale() and linearLabels() share one rule for prefixes. Tick functions return bare values;
// linearLabels() then derives the prefix and decimals from a finished list of linear ticks.
// Nothing here keeps state between calls apart from the constant prefix table.
const int lowestExponent = -15;
const int highestExponent = 15;

QString prefixOf(int exponent)
{
    static const QString prefixes[] = {
        QStringLiteral("f"), QStringLiteral("p"), QStringLiteral("n"), QString(QChar(0x00B5)),
        QStringLiteral("m"), QString(),           QStringLiteral("k"), QStringLiteral("M"),
        QStringLiteral("G"), QStringLiteral("T"), QStringLiteral("P")};
    // The exponent must be a multiple of three within the two bounds: -3 gives index 4, "m".
    // Changing a bound means changing the table with it.
    return prefixes[(exponent - lowestExponent) / 3];
}

// The multiple of three for value's size, within the prefixes there are.
int exponentOf(double size)
{
    if (!(size > 0) || !std::isfinite(size))
        return 0;
    // Rounding down, not toward zero, keeps the mantissa at 1 or more: for 0.0125 the decade is
    // -2, a third of it rounds down to -1, and the exponent is -3, which gives 12.5 m.
    const int exponent = int(std::floor(std::floor(std::log10(size)) / 3.0)) * 3;
    return qBound(lowestExponent, exponent, highestExponent);
}

QString withUnit(const QString &number, int exponent, const QString &unit)
{
    const QString suffix = prefixOf(exponent) + unit;
    return suffix.isEmpty() ? number : number + QLatin1Char(' ') + suffix;
}

QString dropTrailingZeros(QString number)
{
    // Without a point the zeros are part of the integer, so "100" must stay as it is.
    if (!number.contains(QLatin1Char('.')))
        return number;
    while (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    return number;
}

} // namespace

namespace Engineering {

QString format(double value, const QString &unit, int significant)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return withUnit(QStringLiteral("0"), 0, unit);
    significant = qBound(1, significant, 15);
    int exponent = exponentOf(std::abs(value));
    double mantissa = value / std::pow(10.0, exponent);
    // Digits before the point use up significant ones: 12.5 with four significant digits gets two
    // decimals, "12.50", trimmed later to "12.5". A mantissa below 1, possible under the lowest
    // prefix, counts one integer digit.
    int integerDigits = std::abs(mantissa) >= 1 ? int(std::floor(std::log10(std::abs(mantissa)))) + 1 : 1;
    QString number = QString::number(mantissa, 'f', qMax(0, significant - integerDigits));
    // Rounding may carry over to the next prefix: 999.96 mV with four digits is 1 V.
    if (std::abs(QLocale::c().toDouble(number)) >= 1000 && exponent < highestExponent) {
        exponent += 3;
        mantissa /= 1000;
        integerDigits = 1;
        number = QString::number(mantissa, 'f', qMax(0, significant - integerDigits));
    }
    return withUnit(dropTrailingZeros(number), exponent, unit);
}

double prefixScale(double size)
{
    return std::pow(10.0, exponentOf(std::abs(size)));
}

QVector<double> linearTicks(double low, double high, int count)
{
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || count < 1)
        return {low};
    const double rough = (high - low) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double normal = rough / magnitude;
    // For 0 to 10 and a count of 4 the rough step is 2.5, which becomes 2 and gives the six ticks
    // 0, 2, 4, 6, 8 and 10.
    const double step = (normal < 1.5 ? 1 : normal < 3 ? 2 : normal < 7 ? 5 : 10) * magnitude;
    // The tolerance keeps ticks that lie on the ends of the range: 0.3 / 0.1 comes out just below
    // 3 and would otherwise lose its last tick.
    const double first = std::ceil(low / step - 1e-9);
    const double last = std::floor(high / step + 1e-9);
    QVector<double> ticks;
    for (double k = first; k <= last && ticks.size() < 1000; ++k) {
        const double tick = k * step;
        // k * step of a fraction leaves 1e-17 where 0 is meant.
        ticks.append(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    }
    if (ticks.isEmpty())
        ticks.append(low);
    return ticks;
}

QVector<double> logTicks(double lowExponent, double highExponent)
{
    QVector<double> ticks;
    if (!std::isfinite(lowExponent) || !std::isfinite(highExponent) || !(highExponent >= lowExponent))
        return {lowExponent};
    const double first = std::floor(lowExponent);
    const double last = std::ceil(highExponent);
    const bool fine = std::floor(highExponent) - std::ceil(lowExponent) < 1;
    // Starts at the decade below the range, because its 2 and 5 may fall inside: from 0.2 to 0.9
    // the ticks are 0.301 and 0.699, both from decade 0.
    for (double decade = first; decade <= last && ticks.size() < 1000; ++decade) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            if (factor != 1.0 && !fine)
                continue;
            const double tick = decade + std::log10(factor);
            if (tick >= lowExponent - 1e-9 && tick <= highExponent + 1e-9)
                ticks.append(tick);
        }
    }
    if (ticks.isEmpty())
        ticks.append(lowExponent);
    return ticks;
}

QStringList linearLabels(const QVector<double> &ticks, const QString &unit)
{
    double largest = 0;
    for (const double tick : ticks)
        largest = qMax(largest, std::abs(tick));
    const int exponent = exponentOf(largest);
    const double scale = std::pow(10.0, exponent);
    int decimals = 0;
    if (ticks.size() > 1) {
        // The step is measured in the labels' prefix: 0.005 between ticks up to 0.01 is 5 m and
        // needs no decimals, while a scaled step of 0.5 needs one. A single tick has no step and
        // gets none.
        const double step = std::abs(ticks.at(1) - ticks.at(0)) / scale;
        if (step > 0)
            decimals = qBound(0, int(-std::floor(std::log10(step) + 1e-9)), 15);
    }
    QStringList labels;
    for (const double tick : ticks) {
        QString number = QString::number(tick / scale, 'f', decimals);
        // A small negative tick can round to "-0.0"; the sign is dropped so that it reads as zero.
        if (number.startsWith(QLatin1Char('-')) && QLocale::c().toDouble(number) == 0)
            number.remove(0, 1);
        labels.append(withUnit(number, exponent, unit));
    }
    return labels;
}

bool splitPrefix(const QString &unit, double *factor, QString *base)
{
    int exponent = 0;
    QString canonical;
    if (!SiUnit::split(unit, &exponent, &canonical))
        return false;
    *factor = SiUnit::scale(exponent);
    // The axis keeps the ohm sign of answers that write it, as it always showed them.
    *base = unit.endsWith(QChar(0x03A9)) ? QString(QChar(0x03A9)) : canonical;
    return true;
}

} // namespace Engineering
