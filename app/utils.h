// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef UTILS_H
#define UTILS_H

#include <QString>

class QComboBox;

namespace Utils {

// The program's settings file: INI, in the user's configuration folder under these names.
extern const QString settingsOrganisation;
extern const QString settingsApplication;

// Moves text to the end of the box's items and selects it: an item equal to it without regard to
// letter case is removed first. An empty text changes nothing.
void addToEndOfComboBox(QComboBox *box, const QString &text);

} // namespace Utils

#endif // UTILS_H
