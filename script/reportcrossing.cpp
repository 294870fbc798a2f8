// SPDX-License-Identifier: GPL-3.0-or-later
#include "reportcrossing.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

ScriptReport::ScriptReport(Signal signal, const QString &text, LogKind kind)
    : signal(signal)
    , text(text)
    , kind(kind)
    , time(QDateTime::currentMSecsSinceEpoch())
{
}

ReportCrossing::ReportCrossing(QObject *parent, int paceMsecs)
    : QObject(parent)
    , pacer(new QTimer(this))
{
    pacer->setSingleShot(true);
    pacer->setInterval(paceMsecs);
    connect(pacer, &QTimer::timeout, this, &ReportCrossing::deliver);
}

void ReportCrossing::setEntryLimit(int limit)
{
    QMutexLocker locker(&entryMutex);
    entryLimit = qMax(0, limit);
    entryRoom.wakeAll();
}

void ReportCrossing::entriesShown(int count)
{
    QMutexLocker locker(&entryMutex);
    entriesInFlight = qMax(0, entriesInFlight - count);
    entryRoom.wakeAll();
}

int ReportCrossing::waitForRoom()
{
    QMutexLocker locker(&entryMutex);
    if (entryLimit > 0 && entriesInFlight >= entryLimit) {
        {
            QMutexLocker reportLocker(&reportMutex);
            if (!reports.isEmpty())
                requestDelivery();
        }
        while (entryLimit > 0 && entriesInFlight >= entryLimit)
            entryRoom.wait(&entryMutex);
    }
    ++entriesInFlight;
    return entryLimit;
}

void ReportCrossing::post(ScriptReport report)
{
    if (QThread::currentThread() == thread()) {
        // Nothing to cross.
        QVector<ScriptReport> batch;
        {
            QMutexLocker locker(&reportMutex);
            batch.swap(reports);
            queuedEntries = 0;
        }
        batch.append(std::move(report));
        emit delivered(batch);
        return;
    }
    const bool entry = report.isEntry();
    const int limit = entry ? waitForRoom() : 0;
    const bool last = report.signal == ScriptReport::Finished;
    QMutexLocker locker(&reportMutex);
    reports.append(std::move(report));
    if (entry)
        ++queuedEntries;
    if (delivery == Idle || last || (limit > 0 && queuedEntries >= qMax(1, limit / 2)))
        requestDelivery();
}

void ReportCrossing::requestDelivery()
{
    if (delivery == Requested)
        return;
    delivery = Requested;
    QMetaObject::invokeMethod(this, &ReportCrossing::deliver, Qt::QueuedConnection);
}

void ReportCrossing::deliver()
{
    if (delivering) {
        // The receiver spins an event loop of its own: what is queued behind the batch in hand
        // waits for that batch's end, so that the order stays.
        QMutexLocker locker(&reportMutex);
        delivery = Paced;
        pacer->start();
        return;
    }
    QVector<ScriptReport> batch;
    {
        QMutexLocker locker(&reportMutex);
        batch.swap(reports);
        reports.reserve(batch.size()); // the next batch is likely as long: no growing in the worker
        queuedEntries = 0;
        // After reports were found the pacer looks again a little later, instead of the worker
        // waking this thread for every report; once a look finds none, the next post asks again.
        delivery = batch.isEmpty() ? Idle : Paced;
    }
    if (batch.isEmpty())
        return;
    pacer->start();
    delivering = true;
    emit delivered(batch);
    delivering = false;
}
