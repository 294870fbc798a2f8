// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LISTENER_H
#define LISTENER_H

#include <QList>
#include <QString>

#include <functional>

// One instrument found by a scan of the GPIB bus or of the VISA resources.
struct Listener
{
    QString description; // the instrument's identification, empty when it gave none
    QString address;     // a GPIB primary address in decimal, or a VISA resource name
};

using ListenerList = QList<Listener>;

// Asked by a scan before each further listener: true when the scan is to end there (whoever
// started it wants it abandoned). An empty function lets a scan run to its end.
using ScanAbandoned = std::function<bool()>;

#endif // LISTENER_H
