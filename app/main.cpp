// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutbox.h"
#include "mainwindow.h"
#include "translations.h"
#include "ovraversion.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before the window's application starts, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ovra-terminal %s\n", OVRA_VERSION);
            return 0;
        }
    }
    QApplication application(argc, argv);
    // The resources live in a static library, so they must be registered by hand.
    Q_INIT_RESOURCE(resources);
    setProgramIdentity();

    // The toolkit's texts and the program's own, in the user's language where one is installed.
    installTranslations();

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
