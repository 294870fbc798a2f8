// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TIMEDANSWER_H
#define TIMEDANSWER_H

#include <QTimer>

class OvraBasePort;

// When the answer of a bus link (GPIB, VISA) is read: 100 ms after its command, whatever the
// caller's wait says; the bus read itself then waits for the rest up to the link's device time-out.
// Signal-driven, the link's readyRead() comes at that time, answer or not; synchronous, the caller
// sleeps that time before it reads. The timer lives as long as the link, not one per command.
class TimedAnswer
{
public:
    static const int delayMsecs = 100;

    // Signal-driven (synchronous false): readyRead() of link follows every commandSent() after
    // delayMsecs. Synchronous: nothing is emitted.
    TimedAnswer(OvraBasePort *link, bool synchronous);

    // A command went out. Signal-driven: readyRead() follows delayMsecs from now, never earlier;
    // one still due for an earlier command is replaced.
    void commandSent();
    // Synchronous use: blocks delayMsecs, until the answer is to be read.
    void waitForAnswer() const;
    // Nothing is announced any more (the link closes).
    void cancel();

private:
    Q_DISABLE_COPY(TimedAnswer)

    const bool announces;
    QTimer timer;
};

#endif // TIMEDANSWER_H
