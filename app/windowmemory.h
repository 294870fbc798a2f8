// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef WINDOWMEMORY_H
#define WINDOWMEMORY_H

#include <QString>
#include <QStringList>

// The group of the program's settings file that holds what the window remembers across runs.
extern const QString windowMemoryGroup;

// The operator's choices that the window keeps from one run to the next: the link and its options,
// the script file, the command history and the plotted commands.
struct WindowMemory
{
    int interfaceTab = 0;
    QString serialPort;
    bool fastSerial = false;
    bool serialWithoutEcho = false;
    QString gpibAddress;
    bool preferVendorVisa = false;
    QString host;
    QString port;
    int lineEnd = 0; // the index in the Line end box
    QString scriptFile;
    QStringList commandHistory; // oldest first
    QStringList plottedCommands;

    // At most this many history entries are kept: the most recent ones.
    static const int historyLimit = 100;

    // What the settings file holds, value by value; a value that is missing or cannot be read
    // keeps its value from defaults, without a message.
    static WindowMemory read(const WindowMemory &defaults);
    // Stores every value; a failure to write is not reported (the window is closing).
    void write() const;
};

#endif // WINDOWMEMORY_H
