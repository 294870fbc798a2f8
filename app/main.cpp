#include "mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The resources live in a static library, so they must be registered by hand.
    Q_INIT_RESOURCE(resources);

    // The toolkit's own texts, then the program's, in the user's language where one is installed:
    // the program's beside the installed program (share/ovra-terminal/translations) or, in the
    // build folder, in translations/ beside it.
    QTranslator toolkitTranslator;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString toolkitTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString toolkitTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    if (toolkitTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                               toolkitTranslations))
        QCoreApplication::installTranslator(&toolkitTranslator);
    QTranslator translator;
    const QString programDirectory = QCoreApplication::applicationDirPath();
    for (const QString &directory :
         {programDirectory + QStringLiteral("/../share/ovra-terminal/translations"),
          programDirectory + QStringLiteral("/translations")}) {
        if (translator.load(QLocale(), QStringLiteral("ovra-terminal"), QStringLiteral("_"),
                            directory)) {
            QCoreApplication::installTranslator(&translator);
            break;
        }
    }

    const QIcon icon(QStringLiteral(":/ovraTerminal64x64.ico"));
    int exitCode = 0;
    {
        MainWindow window;
        window.setWindowIcon(icon);
        window.show();
        exitCode = application.exec();
    }
    Q_CLEANUP_RESOURCE(resources);
    return exitCode;
}
