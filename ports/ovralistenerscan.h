// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRALISTENERSCAN_H
#define OVRALISTENERSCAN_H

#include "listener.h"

#include <QString>
#include <QThread>

// The scan of the GPIB bus, then of the VISA resources, then of the USB instruments of the kernel's
// usbtmc driver (each asked "*IDN?"), in a thread of its own, so
// that nobody waits the 300 ms each silent listener costs. start() begins a scan; it does nothing
// while one runs. When finished() has been emitted, listeners() and error() hold the outcome until
// the next start().
//
// requestInterruption() abandons a scan: it ends after the listener it is asking, and its outcome
// is incomplete (wasInterrupted() tells). The destructor abandons a scan in progress and waits for
// it.
class OvraListenerScan : public QThread
{
    Q_OBJECT

public:
    enum Stage { GpibBus, VisaResources, UsbtmcInstruments };
    Q_ENUM(Stage)

    explicit OvraListenerScan(QObject *parent = nullptr);
    ~OvraListenerScan() override;

    // GPIB listeners first, then VISA resources, then usbtmc instruments the VISA scan did not list.
    ListenerList listeners() const { return found; }
    // The problem texts of the GPIB scan, run together; empty when there was none.
    QString error() const { return problems; }
    bool wasInterrupted() const { return interrupted; }

signals:
    // Emitted from the scan's thread as each of the two scans begins.
    void stageStarted(OvraListenerScan::Stage stage);

protected:
    void run() override;

private:
    ListenerList found;
    QString problems;
    bool interrupted;
};

#endif // OVRALISTENERSCAN_H
