// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef FACTORYSETTINGS_H
#define FACTORYSETTINGS_H

#include <QString>

// The combined query whose answer fills the factory settings dialog: arc management enabled,
// number, time, wait time, ramp, then the "Iset adjustable" switch.
extern const char factoryQueryC[];

// The values of one answer to factoryQueryC, as the dialog shows them. A switch that cannot be
// read is off; a number that cannot be read is shown as the instrument sent it, never as 0.
struct FactorySettings
{
    bool arcEnabled = false;
    QString arcNumber; // an integer in decimal
    QString arcTime;   // numbers with at most 6 significant digits: 1.0 as "1", 0.00001 as "1e-05"
    QString arcWait;
    QString arcRamp;
    bool isetAdjustable = false;
};

// The number as the dialog shows it: at most 6 significant digits.
QString formatFactoryNumber(double value);

// Reads the instrument's answer to factoryQueryC. The units the instrument appends are stripped
// first (every "V/s", then every lower-case "s"), then the answer is split at ";". Returns true
// and fills settings from the first six fields if there are at least six; otherwise returns false
// and leaves settings untouched. Numbers use "." as decimal point. A number field that is not a
// finite number ("inf", "nan", "1e999", text) keeps its text, trimmed; a switch that is not an
// integer counts as 0.
bool parseFactoryAnswer(const QString &answer, FactorySettings *settings);

#endif // FACTORYSETTINGS_H
