// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef ANSWERNUMBERS_H
#define ANSWERNUMBERS_H

#include <QStringView>
#include <QVector>

// Reads the numbers out of an instrument answer, the way answers write them.
//
// The answer is split into value positions at every "," and ";" (position 0 is the first). A
// position holds a number when its text, without white space at both ends, is a decimal number
// - an optional sign, digits with an optional decimal point ("12", "-0.5", ".5", "12."), an
// optional exponent ("1.25E+03", "5e-3") - optionally followed by a unit of letters and marks
// that begins with a letter, "%" or "°" ("12.5 V", "100V/s", "3.2%", "20 °C"). Anything else at a position (text, an empty
// field, two numbers, a number that does not fit a double) holds no number and is left out; the
// other positions keep their places.
//
// Instruments answer a value they could not measure with a special value: 9.91E+37 ("not a
// number"), +9.9E+37 and -9.9E+37 (overflow in either direction), or the words NAN, INF and
// INFINITY with an optional sign, in any letter case. Any number of 9.9E+37 or more in size
// counts as one. Such a position holds a special value: its text is kept, its value is NaN for
// "not a number" and an infinity of its sign for an overflow, so it never passes for a reading.
namespace AnswerNumbers {

struct Value
{
    int position;
    double value;  // finite, except for a special value
    QString unit;  // as written after the number ("V", "mV", "%"); empty when none
    QString text;  // a special value's number as written ("9.91E+37", "-inf"); empty for a reading

    bool isSpecial() const { return !text.isEmpty(); }
};

// The size from which a number is an overflow or "not a number" rather than a reading.
const double specialThreshold = 9.9e37;

// Each position is a plot series of its own; beyond this many the plot becomes unreadable.
const int defaultMaxPositions = 32;

// Returns the numbers of the answer in position order; empty when the answer holds none. Only
// the first maxPositions positions are read; *truncated, when given, tells whether the answer
// has more. The cost is linear in the part of the answer read.
QVector<Value> read(QStringView answer, int maxPositions = defaultMaxPositions,
                    bool *truncated = nullptr);

} // namespace AnswerNumbers

#endif // ANSWERNUMBERS_H
