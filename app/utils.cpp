// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils.h"

#include <QComboBox>
#include <QString>

namespace Utils {

// Holds the names that locate the settings file and the helper that keeps a combo box's latest
// text last.
const QString settingsOrganisation = QStringLiteral("ovra Quellmark GmbH");
const QString settingsApplication = QStringLiteral("ovra Terminal");


void addToEndOfComboBox(QComboBox *box, const QString &text)
{
    if (text.isEmpty())
        return;
    // Adding "idn" to a box holding "IDN", "x" gives "x", "idn": the new spelling replaces the
    // old.
    const int index = box->findText(text, Qt::MatchFixedString); // MatchFixedString ignores case
    if (index >= 0)
        box->removeItem(index);
    box->addItem(text);
    box->setCurrentIndex(box->count() - 1);
}

} // namespace Utils
