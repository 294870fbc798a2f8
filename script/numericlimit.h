// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef NUMERICLIMIT_H
#define NUMERICLIMIT_H

#include <QCoreApplication>
#include <QString>

// A numeric check of an instrument answer, written in braces in a script line's pattern field:
//
//   {LOW .. HIGH UNIT}          LOW <= reading <= HIGH   (comparator GELE)
//   {NOMINAL UNIT +- TOL UNIT}  within NOMINAL - TOL .. NOMINAL + TOL (GELE); "±" for "+-"
//   {NOMINAL UNIT +- P %}       within P percent of NOMINAL (GELE)
//   {<= X UNIT} {< X UNIT} {>= X UNIT} {> X UNIT}       LE, LT, GE, GT
//   {= X UNIT}                  EQ
//   {#K ...}                    checks the K-th value of the answer (counted from 1 at "," and
//                               ";"); without it the first
//
// Every number may carry a unit, with an SI prefix ("mV", "kV"; all upper case follows the SCPI
// suffixes, as SiUnit reads them); the limit's unit is the nominal's in a tolerance and the one
// written last otherwise. Instead of a number
// the limit may name its loop's variable ("{S V +- 1 %}"). A reading is converted to the limit's
// unit before it is compared; a reading without a unit is in the base unit of the limit's kind, as
// instruments answer bare numbers in V, A, Ohm, Hz and s. A limit or reading that had to be
// converted or computed is rounded to 14 significant digits, so that a reading on a limit is not
// pushed across it by the conversion.
// A reading fails when it is a special value (9.91E+37, ±9.9E+37, NAN, INF), when the answer has
// no number where the check looks, or when its unit is of another kind than the limit's.
class NumericLimit
{
public:
    enum Comparator { GELE, LT, LE, GT, GE, EQ };

    // What one answer gave.
    struct Result
    {
        bool passed = false;
        double value;        // the reading in the limit's unit; NaN when there is none
        double low;          // the limits in the limit's unit; NaN where there is none
        double high;
        QString reason;      // why a reading could not be compared; empty when it was
        Result();
    };

    // Whether a pattern is a numeric limit rather than a regular expression: it begins with "{",
    // which no valid regular expression does.
    static bool isLimit(const QString &pattern) { return pattern.startsWith(QLatin1Char('{')); }

    // Reads pattern; isValid() tells whether it could be. A word where a number belongs is the
    // loop's variable when it is loopVariable (in any letter case), and an error otherwise.
    explicit NumericLimit(const QString &pattern = QString(), const QString &loopVariable = QString());

    bool isValid() const { return error.isEmpty(); }
    // Why the limit cannot be read, for the operator.
    QString errorString() const { return error; }
    // The loop variable the limit names (upper case), empty when none.
    QString variable() const { return variableName; }

    // Checks an answer; variableValue stands for variable(). A limit that cannot be read
    // fails every answer.
    Result check(const QString &answer, double variableValue = 0) const;

    Comparator comparator() const { return compare; }
    static QString comparatorName(Comparator comparator);
    // The limit's unit as written ("V", "mA"), empty when it has none.
    QString unit() const { return limitUnit; }
    // The limits as the operator reads them: "499.5 .. 500.5 V", "<= 2 mA", "= 0".
    QString limitText(const Result &result) const;
    // A number as the shortest decimal that reads back the same ("100", "0.1", "1e-07").
    static QString numberText(double value);

private:
    struct Operand
    {
        double value = 0;
        QString variable;  // upper case; set instead of value
        int exponent = 0;  // of the operand's unit's prefix relative to the limit's unit
        bool given = false;
    };
    bool read(const QString &pattern);
    double operandValue(const Operand &operand, double variableValue) const;
    void bounds(double variableValue, double *low, double *high) const;
    QString describe(double low, double high) const;

    QString error;
    QString loopVariableName;
    QString variableName;
    Comparator compare = GELE;
    int position = 0;          // from 0
    Operand first;             // LOW, NOMINAL or X
    Operand second;            // HIGH or TOL
    bool tolerance = false;    // first +- second
    bool percent = false;      // the tolerance is in percent of the nominal
    QString limitUnit;         // as written
    QString limitBase;         // canonical base unit, or limitUnit when unknown; empty for none
    int limitExponent = 0;     // of limitUnit's prefix
    bool knownUnit = false;
    double fixedLow = 0;       // without a variable: the limits and their text, once
    double fixedHigh = 0;
    QString fixedText;

    Q_DECLARE_TR_FUNCTIONS(NumericLimit)
};

#endif // NUMERICLIMIT_H
