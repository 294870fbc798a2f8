// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef WINDOWCONTROLS_H
#define WINDOWCONTROLS_H

#include "ports/linksettings.h"

#include <QCoreApplication>
#include <QString>

// What the window's controls depend on: the link chosen on the tabs and what is busy.
struct WindowActivity
{
    LinkSettings link;           // the current tab with its port, bus address or host
    bool queryWaiting = false;   // Query was pressed and no answer has been shown since
    bool commandPending = false; // an interactive command waits for its answer
    LinkSettings commandLink;    // the link of the last interactive command
    bool scriptRunning = false;
    bool scriptStopping = false; // Stop was pressed and the run's end is not yet reported
    LinkSettings scriptLink;     // the link of the running script
    bool flasherRunning = false;
    QString flasherPort;         // the serial port the firmware update runs on
};

// One control's state: whether it can be used, and its status tip (why not, when it says).
struct ControlState
{
    bool enabled = false;
    QString tip;

    bool operator==(const ControlState &other) const
    {
        return enabled == other.enabled && tip == other.tip;
    }
};

// The state of every control that follows the activity.
struct WindowControls
{
    ControlState query;
    ControlState runScript;
    ControlState firmwareUpdate;
    ControlState factorySettings;
    ControlState queryErrorCode;
    bool busInUse = false; // the GPIB/VISA picker must not scan: a script or a command uses the bus
};

// The window's rule: a command or a script needs an address; the flasher holds its serial port
// against everything else; the two service entries need a serial port; a running script can
// always be stopped, but a stop in progress is not pressed twice.
WindowControls windowControls(const WindowActivity &activity);

// Whether an interactive command waiting for its answer or a running script uses the serial port.
bool usesSerialPort(const WindowActivity &activity, const QString &port);

#endif // WINDOWCONTROLS_H
