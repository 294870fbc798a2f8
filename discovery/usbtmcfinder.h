// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef USBTMCFINDER_H
#define USBTMCFINDER_H

#include "discoveredinstrument.h"
#include "ports/listener.h"

#include <QObject>

class QThread;

// Finds the USB instruments the kernel's usbtmc driver has bound (/dev/usbtmcN, read from sysfs)
// and asks each "*IDN?", in a thread of its own. Each is reported as via Usbtmc with its resource
// name ("USB0::0x1AB1::0x0E11::SERIAL::INSTR") and its identity, or for one that cannot be
// opened, the reason as its identity. Nothing goes onto a network.
class UsbtmcFinder : public QObject
{
    Q_OBJECT

public:
    explicit UsbtmcFinder(QObject *parent = nullptr);
    // Waits for a scan still under way.
    ~UsbtmcFinder() override;

    // Scans once until stop(): the repeated calls of a search find the same instruments. Returns
    // at once; the instruments arrive later through found().
    void search();
    // The next search() scans again; a scan under way is no longer reported.
    void stop();

signals:
    void found(DiscoveredInstrument instrument);

private:
    void scanEnded();

    QThread *thread = nullptr;
    ListenerList listed;
    bool searched = false;
    bool report = false;
};

#endif // USBTMCFINDER_H
