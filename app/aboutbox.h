#ifndef ABOUTBOX_H
#define ABOUTBOX_H

#include <QString>

class QWidget;

// The program's name and version as the window title and the About box show them.
QString programTitle();
// Shows the About box: version, revision, copyright, web and support addresses.
void showAboutBox(QWidget *parent);

#endif // ABOUTBOX_H
