// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

// Looks for the program's translation in two folders and installs it at startup together with the
// toolkit's own. Each translator is loaded first and handed to the application only if that
// succeeded, so a missing file simply leaves those texts untranslated.
bool loadProgramTranslation(QTranslator *translator, const QLocale &locale,
                            const QString &programDirectory)
{
    // The first folder that yields a file wins. For a program in /opt/x/bin the first one tried is
    // /opt/x/share/ovra-terminal/translations.
    for (const QString &directory :
         {programDirectory + QStringLiteral("/../share/ovra-terminal/translations"),
          programDirectory + QStringLiteral("/translations")}) {
        if (translator->load(locale, QStringLiteral("ovra-terminal"), QStringLiteral("_"), directory))
            return true;
    }
    return false;
}

void installTranslations()
{
    QCoreApplication *application = QCoreApplication::instance();
    // The toolkit's own texts first, then the program's, which win where both have one.
    auto *toolkitTranslator = new QTranslator(application);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString toolkitTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString toolkitTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    // Qt asks the translator installed last before the earlier ones, so this one has to go in
    // before the program's.
    if (toolkitTranslator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                toolkitTranslations))
        QCoreApplication::installTranslator(toolkitTranslator);
    auto *translator = new QTranslator(application);
    if (loadProgramTranslation(translator, QLocale(), QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(translator);
}
