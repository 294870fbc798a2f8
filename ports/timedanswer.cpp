// SPDX-License-Identifier: GPL-3.0-or-later
#include "timedanswer.h"

#include "ovrabaseport.h"

#include <QThread>

// Delays the reading of an answer by delayMsecs: signal-driven, each commandSent() restarts a
// single-shot timer wired straight to the link's readyRead(); synchronous, the timer stays
// unconnected and waitForAnswer() sleeps instead.
TimedAnswer::TimedAnswer(OvraBasePort *link, bool synchronous)
    : announces(!synchronous)
{
    if (!announces)
        return;
    timer.setSingleShot(true);
    timer.setInterval(delayMsecs);
    timer.setTimerType(Qt::PreciseTimer); // never early: the answer is read 100 ms after at least
    QObject::connect(&timer, &QTimer::timeout, link, &OvraBasePort::readyRead);
}

void TimedAnswer::commandSent()
{
    if (announces)
        timer.start();
}

void TimedAnswer::waitForAnswer() const
{
    QThread::msleep(delayMsecs);
}

void TimedAnswer::cancel()
{
    timer.stop();
}
