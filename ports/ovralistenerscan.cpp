#include "ovralistenerscan.h"

#include "ovragpibport.h"
#include "ovravisaport.h"

OvraListenerScan::OvraListenerScan(QObject *parent)
    : QThread(parent)
    , interrupted(false)
{
    qRegisterMetaType<OvraListenerScan::Stage>(); // stageStarted() crosses threads
}

OvraListenerScan::~OvraListenerScan()
{
    requestInterruption();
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
    interrupted = isInterruptionRequested();
}
