// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef ANSWERWAIT_H
#define ANSWERWAIT_H

#include <QDeadlineTimer>

// The wait for one answer (waitForReadyRead()), a deadline from its start: a byte that comes does
// not start it afresh. A link whose device or connection has gone ends its wait at once, yet the
// exchange still takes its time (waitOut()): a script looping on a dead link would otherwise
// report empty answers as fast as the processor allows.
class AnswerWait
{
public:
    // A wait of msecs from now; a negative time is none.
    explicit AnswerWait(int msecs);

    // The milliseconds left; 0 once the wait is over.
    int remaining() const;
    bool isOver() const;
    // Sleeps what is left of the wait: the pace of a link that has gone.
    void waitOut() const;

private:
    QDeadlineTimer deadline;
};

#endif // ANSWERWAIT_H
