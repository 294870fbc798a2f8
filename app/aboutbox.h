// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef ABOUTBOX_H
#define ABOUTBOX_H

#include <QString>

class QWidget;

// The program's name and version as the window title and the About box show them.
QString programTitle();
// Shows the About box: version, revision, copyright, licence, web and support addresses.
void showAboutBox(QWidget *parent);
// Names the program to the desktop: the application name is the window's class
// (StartupWMClass), the desktop file name its desktop entry, so that docks and task bars show
// the window with its launcher and icon. Call once after the application object exists.
void setProgramIdentity();

#endif // ABOUTBOX_H
