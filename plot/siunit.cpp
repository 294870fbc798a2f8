// SPDX-License-Identifier: GPL-3.0-or-later
#include "siunit.h"

#include <QHash>

#include <limits>

namespace {

const QChar capitalOmega(0x03A9);

// Base units that take a prefix, as written in a unit with lower-case or non-ASCII letters, and
// their canonical spelling. "S" is not here: next to SI prefixes it would be siemens.
const QHash<QString, QString> &siBases()
{
    static const QHash<QString, QString> bases = {
        {QStringLiteral("V"), QStringLiteral("V")},     {QStringLiteral("A"), QStringLiteral("A")},
        {QStringLiteral("W"), QStringLiteral("W")},     {QStringLiteral("Ohm"), QStringLiteral("Ohm")},
        {QString(capitalOmega), QStringLiteral("Ohm")}, {QStringLiteral("OHM"), QStringLiteral("Ohm")},
        {QStringLiteral("Hz"), QStringLiteral("Hz")},   {QStringLiteral("HZ"), QStringLiteral("Hz")},
        {QStringLiteral("s"), QStringLiteral("s")},     {QStringLiteral("F"), QStringLiteral("F")},
        {QStringLiteral("H"), QStringLiteral("H")},     {QStringLiteral("C"), QStringLiteral("C")},
        {QStringLiteral("J"), QStringLiteral("J")},     {QStringLiteral("K"), QStringLiteral("K")},
        {QStringLiteral("Pa"), QStringLiteral("Pa")}};
    return bases;
}

// The same in an all upper-case unit. "PA" is not pascal there but pico-ampere.
const QHash<QString, QString> &scpiBases()
{
    static const QHash<QString, QString> bases = {
        {QStringLiteral("V"), QStringLiteral("V")},    {QStringLiteral("A"), QStringLiteral("A")},
        {QStringLiteral("W"), QStringLiteral("W")},    {QStringLiteral("OHM"), QStringLiteral("Ohm")},
        {QStringLiteral("HZ"), QStringLiteral("Hz")},  {QStringLiteral("S"), QStringLiteral("s")},
        {QStringLiteral("F"), QStringLiteral("F")},    {QStringLiteral("H"), QStringLiteral("H")},
        {QStringLiteral("C"), QStringLiteral("C")},    {QStringLiteral("J"), QStringLiteral("J")},
        {QStringLiteral("K"), QStringLiteral("K")}};
    return bases;
}

struct Prefix
{
    const char *written;
    int exponent;
};

// The two-letter multipliers first; no unit splits two ways, but "MAV" must not try M + "AV".
const Prefix scpiPrefixes[] = {{"EX", 18}, {"PE", 15}, {"MA", 6},  {"T", 12},  {"G", 9},   {"K", 3},
                               {"M", -3},  {"U", -6},  {"N", -9},  {"P", -12}, {"F", -15}, {"A", -18}};

int siPrefixExponent(QChar prefix)
{
    switch (prefix.unicode()) {
    case 'f': return -15;
    case 'p': return -12;
    case 'n': return -9;
    case 'u': case 0x00B5: return -6;
    case 'm': return -3;
    case 'k': return 3;
    case 'M': return 6;
    case 'G': return 9;
    case 'T': return 12;
    case 'P': return 15;
    default: return 0;
    }
}

bool isScpiCase(const QString &unit)
{
    for (const QChar c : unit) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

bool splitScpi(const QString &unit, int *exponent, QString *base)
{
    const QHash<QString, QString> &bases = scpiBases();
    const auto whole = bases.constFind(unit);
    if (whole != bases.constEnd()) {
        *exponent = 0;
        *base = whole.value();
        return true;
    }
    // IEEE 488.2 keeps these two as units of their own that mean mega, not milli.
    if (unit == QLatin1String("MOHM") || unit == QLatin1String("MHZ")) {
        *exponent = 6;
        *base = bases.value(unit.mid(1));
        return true;
    }
    for (const Prefix &prefix : scpiPrefixes) {
        const QLatin1String written(prefix.written);
        if (!unit.startsWith(written))
            continue;
        const auto rest = bases.constFind(unit.mid(written.size()));
        if (rest != bases.constEnd()) {
            *exponent = prefix.exponent;
            *base = rest.value();
            return true;
        }
    }
    return false;
}

bool splitSi(const QString &unit, int *exponent, QString *base)
{
    static const QString celsius = QString(QChar(0x00B0)) + QLatin1Char('C');
    if (unit == QLatin1String("%") || unit == celsius) {
        *exponent = 0;
        *base = unit;
        return true;
    }
    const QHash<QString, QString> &bases = siBases();
    const auto whole = bases.constFind(unit);
    if (whole != bases.constEnd()) {
        *exponent = 0;
        *base = whole.value();
        return true;
    }
    const int prefixExponent = unit.size() >= 2 ? siPrefixExponent(unit.front()) : 0;
    if (prefixExponent == 0)
        return false;
    const auto rest = bases.constFind(unit.mid(1));
    if (rest == bases.constEnd())
        return false;
    *exponent = prefixExponent;
    *base = rest.value();
    return true;
}

} // namespace

namespace SiUnit {

bool split(const QString &unit, int *exponent, QString *base)
{
    if (unit.isEmpty())
        return false;
    return isScpiCase(unit) ? splitScpi(unit, exponent, base) : splitSi(unit, exponent, base);
}

double scale(int exponent)
{
    // Literals, which the compiler rounds correctly; pow() need not, and 1e-3 from it may be off
    // by one unit in the last place.
    static const double powers[] = {1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
                                    1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
                                    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,
                                    1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18};
    if (exponent < -18 || exponent > 18)
        return std::numeric_limits<double>::quiet_NaN();
    return powers[exponent + 18];
}

} // namespace SiUnit
