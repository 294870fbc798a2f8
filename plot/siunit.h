// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SIUNIT_H
#define SIUNIT_H

#include <QString>

// Units as instruments and operators write them after a number, read one way for the plot and
// the script's numeric checks.
//
// Known base units: V, A, W, Ohm (also "Ω" and "OHM"), Hz (also "HZ"), s (and "S" in an all
// upper-case unit), F, H, C, J, K, Pa; and, never with a prefix, "%" and "°C". The whole unit is
// tried as a base unit before a prefix is split off ("Pa" is pascal, "A" ampere, "K" kelvin).
//
// A unit with any lower-case or non-ASCII letter takes the SI prefixes f p n u µ m k M G T P
// ("mV", "kOhm", "MΩ", "GHz"). A unit all in ASCII upper case follows the suffix multipliers of
// IEEE 488.2 and SCPI: EX PE T G MA K M U N P F A, from 1e18 down to 1e-18, where M is milli and
// MA mega, and MOHM and MHZ alone mean mega ("MV" is millivolt, "MA" milliampere, "MAV"
// megavolt, "PA" picoampere, "MS" millisecond). Anything else ("VDC", "dB", "V/s") is unknown.
namespace SiUnit {

// Splits unit into the power of ten of its prefix (0 without one) and its base unit in canonical
// spelling: V A W Ohm Hz s F H C J K Pa % °C. Returns false, leaving the outputs alone, for a
// unit it does not know.
bool split(const QString &unit, int *exponent, QString *base);

// 10^exponent as the nearest double, for exponent from -18 to 18; NaN outside.
double scale(int exponent);

} // namespace SiUnit

#endif // SIUNIT_H
