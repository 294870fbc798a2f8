// SPDX-License-Identifier: GPL-3.0-or-later
#include "answerwait.h"

#include <QThread>

// Clamps a negative time to 0 and fixes one precise deadline that the queries measure against: -5
// is over at once.
AnswerWait::AnswerWait(int msecs)
    : deadline(qMax(0, msecs), Qt::PreciseTimer)
{
}

int AnswerWait::remaining() const
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

bool AnswerWait::isOver() const
{
    return deadline.hasExpired();
}

void AnswerWait::waitOut() const
{
    const int left = remaining();
    if (left > 0)
        QThread::msleep(ulong(left));
}
