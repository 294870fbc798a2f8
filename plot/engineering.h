// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef ENGINEERING_H
#define ENGINEERING_H

#include <QString>
#include <QStringList>
#include <QVector>

// Numbers of real quantities written as engineers read them: a mantissa from 1 to below 1000
// with an SI prefix before the unit ("12.5 mV", "3.2 pA", "1.1 GOhm"). The prefixes run from
// f (1e-15) to P (1e+15); smaller and larger numbers keep the nearest prefix. The decimal point
// is ".", as in the instruments' answers.
namespace Engineering {

// value with significant digits (trailing zeros dropped), a blank, the prefix and the unit;
// "0 V" for zero, "12.5" without blank when there is neither prefix nor unit. Returns the text as QString::number does for NaN and infinities.
QString format(double value, const QString &unit, int significant = 4);

// The power of ten, a multiple of three from -15 to 15, whose prefix suits a number of this size
// (0 for zero): 1e-12 for 3.2e-12.
double prefixScale(double size);

// Tick values for a linear axis from low to high: multiples of a step of 1, 2 or 5 times a power
// of ten, about count of them (at most 1000). Only low when the range is empty or not finite.
QVector<double> linearTicks(double low, double high, int count);

// Tick values for an axis in decades (the axis shows log10 of the value): every decade between
// low and high, or, when fewer than two decades fall in, also the 2 and 5 within them.
QVector<double> logTicks(double lowExponent, double highExponent);

// The labels of a linear axis's ticks: one prefix for all (the largest tick's in size) and as
// many decimals as the step between ticks needs, so the labels of an axis line up and differ.
QStringList linearLabels(const QVector<double> &ticks, const QString &unit);

// Splits a unit as an answer writes it ("mV", "kOhm", "µA", "MV", "KV") into the factor of its
// prefix and the unit the plot shows ("V", "Ohm", "A"), the way SiUnit::split reads it: the SI
// prefixes, or in an all upper-case unit the SCPI multipliers ("MV" is millivolt). The unit is in
// SiUnit's canonical spelling, except that the ohm sign stays "Ω". Returns false (and leaves the
// outputs alone) for a unit SiUnit does not know.
bool splitPrefix(const QString &unit, double *factor, QString *base);

} // namespace Engineering

#endif // ENGINEERING_H
