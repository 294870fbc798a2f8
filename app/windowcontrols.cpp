// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowcontrols.h"

WindowControls windowControls(const WindowActivity &activity)
{
    const LinkSettings &link = activity.link;
    const bool hasAddress = link.hasAddress();
    const bool onSerialTab = link.kind == LinkSettings::Serial;
    // While the flasher runs it holds its serial port: nothing else may use that port.
    const bool portHeldByFlasher = onSerialTab && activity.flasherRunning
                                   && link.serialPort == activity.flasherPort;
    // The texts keep the window's translation context.
    const QString heldTip = portHeldByFlasher
        ? QCoreApplication::translate("MainWindow", "The firmware update is using serial port %1.")
              .arg(activity.flasherPort)
        : QString();
    // The two service entries talk to the instrument over a serial port only.
    const bool serviceEnabled = onSerialTab && hasAddress;

    WindowControls controls;
    controls.firmwareUpdate.enabled = serviceEnabled && !activity.flasherRunning;
    controls.firmwareUpdate.tip = serviceEnabled ? QString()
        : QCoreApplication::translate("MainWindow", "Select a serial port to enable firmware update.");
    controls.factorySettings.enabled = serviceEnabled && !portHeldByFlasher;
    controls.factorySettings.tip = serviceEnabled ? heldTip
        : QCoreApplication::translate("MainWindow", "Select a serial port to enable factory settings.");
    controls.queryErrorCode = {!portHeldByFlasher, heldTip};
    controls.query = {hasAddress && !portHeldByFlasher && !activity.queryWaiting, heldTip};
    // A stop in progress is not pressed twice, until its end is reported (which may come after
    // the thread has ended).
    controls.runScript.enabled = activity.scriptStopping ? false
                                 : activity.scriptRunning ? true
                                 : hasAddress && !portHeldByFlasher;
    controls.runScript.tip = activity.scriptRunning ? QString() : heldTip;
    // A scan of the bus would disturb a script or a command on it.
    controls.busInUse = (activity.scriptRunning && activity.scriptLink.usesBus())
                        || (activity.commandPending && activity.commandLink.usesBus());
    return controls;
}

bool usesSerialPort(const WindowActivity &activity, const QString &port)
{
    const auto uses = [&port](const LinkSettings &link) {
        return link.kind == LinkSettings::Serial && link.serialPort == port;
    };
    return (activity.scriptRunning && uses(activity.scriptLink))
           || (activity.commandPending && uses(activity.commandLink));
}
