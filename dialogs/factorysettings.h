#ifndef FACTORYSETTINGS_H
#define FACTORYSETTINGS_H

#include <QString>

// The combined query whose answer fills the factory settings dialog: arc management enabled,
// number, time, wait time, ramp, then the "Iset adjustable" switch.
extern const char factoryQueryC[];

// The values of one answer to factoryQueryC. Unreadable values are 0 (false).
struct FactorySettings
{
    bool arcEnabled = false;
    int arcNumber = 0;
    double arcTime = 0.0;
    double arcWait = 0.0;
    double arcRamp = 0.0;
    bool isetAdjustable = false;
};

// Reads the instrument's answer to factoryQueryC. The units the instrument appends are stripped
// first (every "V/s", then every lower-case "s"), then the answer is split at ";". Returns true
// and fills settings from the first six fields if there are at least six; otherwise returns false
// and leaves settings untouched. Numbers use "." as decimal point; a field that cannot be read
// (or is not a finite number) counts as 0.
bool parseFactoryAnswer(const QString &answer, FactorySettings *settings);

#endif // FACTORYSETTINGS_H
