// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef STARTUP_H
#define STARTUP_H

#include <QStringList>

// Start-up of whole programs under a virtual X display of its own (Xvfb): the time from starting
// the process to its first window being mapped, the programs taken in turn, rounds times each.
// Prints a table; prints why instead when Xvfb cannot be started.
void runStartupTable(const QList<QStringList> &programs, int rounds);

#endif // STARTUP_H
