// SPDX-License-Identifier: GPL-3.0-or-later
#include "usbtmcfinder.h"

#include "ports/ovrausbtmcport.h"

#include <QThread>

// Runs one blocking listing of USB instruments in a worker thread and reports the result on the
// finder's own thread. search() starts the worker, which fills listed; its finished signal then
// queues scanEnded(), which reads listed only once the worker has stopped writing, so no lock is
// needed. stop() asks the worker to end and suppresses its result.
UsbtmcFinder::UsbtmcFinder(QObject *parent)
    : QObject(parent)
{
}

UsbtmcFinder::~UsbtmcFinder()
{
    if (thread) {
        thread->requestInterruption();
        // The worker writes to listed through this object, so the object must outlive it.
        thread->wait();
    }
}

void UsbtmcFinder::search()
{
    if (searched || thread)
        return;
    searched = true;
    report = true;
    thread = QThread::create([this] {
        QThread *self = QThread::currentThread();
        listed = OvraUsbtmcPort::findListener([self] { return self->isInterruptionRequested(); });
    });
    connect(thread, &QThread::finished, this, &UsbtmcFinder::scanEnded);
    thread->start();
}

void UsbtmcFinder::stop()
{
    searched = false;
    report = false;
    if (thread)
        thread->requestInterruption();
}

void UsbtmcFinder::scanEnded()
{
    thread->deleteLater();
    thread = nullptr;
    if (!report)
        return;
    for (const Listener &listener : qAsConst(listed)) {
        DiscoveredInstrument instrument;
        instrument.via = DiscoveredInstrument::Via::Usbtmc;
        instrument.resource = listener.address;
        instrument.identity = listener.description;
        emit found(instrument);
    }
}
