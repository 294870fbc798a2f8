// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QStringList>
#include <QTranslator>

bool loadProgramTranslation(QTranslator *translator, const QLocale &locale,
                            const QString &programDirectory)
{
    for (const QString &directory :
         {programDirectory + QStringLiteral("/../share/ovra-terminal/translations"),
          programDirectory + QStringLiteral("/translations")}) {
        if (translator->load(locale, QStringLiteral("ovra-terminal"), QStringLiteral("_"), directory))
            return true;
    }
    return false;
}
