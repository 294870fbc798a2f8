// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up measurement in bench_links: a bare main window with a text view
// and a menu, linked against Qt Widgets only.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"), &application, &QApplication::quit);
    window.setCentralWidget(new QPlainTextEdit);
    window.resize(800, 600);
    window.show();
    return application.exec();
}
