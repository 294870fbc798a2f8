#ifndef LISTENER_H
#define LISTENER_H

#include <QList>
#include <QString>

// One instrument found by a scan of the GPIB bus or of the VISA resources.
struct Listener
{
    QString description; // the instrument's identification, empty when it gave none
    QString address;     // a GPIB primary address in decimal, or a VISA resource name
};

using ListenerList = QList<Listener>;

#endif // LISTENER_H
