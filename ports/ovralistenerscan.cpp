// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovralistenerscan.h"

#include "ovragpibport.h"
#include "ovrausbtmcport.h"
#include "ovravisaport.h"

#include <algorithm>

// Runs three listener searches one after another on the worker thread and merges their results
// into one list. An interruption request skips the stages not yet begun and reaches the running
// search through a callback. The results have no lock, so read them only once the thread has
// finished.
OvraListenerScan::OvraListenerScan(QObject *parent)
    : QThread(parent)
    , interrupted(false)
{
    qRegisterMetaType<OvraListenerScan::Stage>(); // stageStarted() crosses threads
}

OvraListenerScan::~OvraListenerScan()
{
    requestInterruption();
    // run() writes to the members, so they must outlive it.
    wait();
}

void OvraListenerScan::run()
{
    const ScanAbandoned abandoned = [this] { return isInterruptionRequested(); };
    found.clear();
    problems.clear();
    interrupted = false;
    emit stageStarted(GpibBus);
    found = OvraGpibPort::findListener(&problems, abandoned);
    if (!isInterruptionRequested()) {
        emit stageStarted(VisaResources);
        found += OvraVisaPort::findListener(abandoned);
    }
    if (!isInterruptionRequested()) {
        emit stageStarted(UsbtmcInstruments);
        // An instrument the vendor library listed already is not listed twice.
        for (const Listener &usb : OvraUsbtmcPort::findListener(abandoned)) {
            // Ignoring case, "usb0::1" matches "USB0::1"; found grows as the loop runs, so repeats
            // within the usbtmc list are dropped too.
            const bool listed = std::any_of(found.cbegin(), found.cend(), [&usb](const Listener &listener) {
                return listener.address.compare(usb.address, Qt::CaseInsensitive) == 0;
            });
            if (!listed)
                found << usb;
        }
    }
    // Stored here because QThread forgets the request once the thread ends.
    interrupted = isInterruptionRequested();
}
