// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TRANSLATIONS_H
#define TRANSLATIONS_H

#include <QLocale>
#include <QString>

class QTranslator;

// Loads the program's own translation for a locale into translator: ovra-terminal_<language>.qm
// from share/ovra-terminal/translations beside the installed program or, when the program runs
// from the build folder, from translations/ beside it. False when neither has one for the locale;
// the texts then stay as the sources have them. Installing the translator is the caller's.
bool loadProgramTranslation(QTranslator *translator, const QLocale &locale,
                            const QString &programDirectory);

// Installs the toolkit's texts and the program's own in the user's language, where they are
// found, for the running application, which owns the translators. Call once, after the
// application object exists.
void installTranslations();

#endif // TRANSLATIONS_H
