#include "mainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The resources live in a static library, so they must be registered by hand.
    Q_INIT_RESOURCE(resources);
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
