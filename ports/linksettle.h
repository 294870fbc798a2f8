// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef LINKSETTLE_H
#define LINKSETTLE_H

#include <QByteArray>
#include <QByteArrayList>

#include <functional>

// What a link drops before a command (the late rest of an earlier answer, lines nobody asked
// for), cut into pieces at line feeds. At most lateRecordLimit bytes are kept; more are dropped
// without a record, so that a flooding peer cannot fill the memory.
class LateBytes
{
public:
    static const int lateRecordLimit = 16 * 1024 * 1024;

    void add(const QByteArray &bytes);
    bool isEmpty() const { return taken == 0; }
    // Whether the last byte taken was not a line feed: the rest of that line may still come.
    bool partialLine() const { return !lastWasLineEnd; }
    // Each complete line with its line end, then the unfinished rest as a piece of its own. A
    // blank piece (a line end or white space alone) is joined to the piece before it, and at the
    // start it is no piece at all: it only ends a line that was shown already.
    QByteArrayList pieces() const;

private:
    QByteArray kept;
    qint64 taken = 0;
    bool lastWasLineEnd = true;
};

// How long a line must stay quiet before a link that fell out of step sends its next command.
// Against the late shapes the links must survive (answer wait 1 s, tst_portcontract): an answer
// 1.1 s late arrives 100 ms after the wait, the line feed of an answer 1.2 s after its carriage
// return 200 ms after it, an answer trickling one byte per 150 ms has gaps of 150 ms; 500 ms
// leaves more than twice the longest, and every shape stayed in step on loopback and on
// pseudo-terminals with it.
const int settleQuietMsecs = 500;
// A line that does not fall quiet (a peer that talks on and on) holds a command at most this long;
// after settleLineEndMsecs the settle also ends at the first line end, where the next line starts.
const int settleLineEndMsecs = 3000;
const int settleLimitMsecs = 6000;

// How soon a stop request ends the wait: take() is asked in slices no longer than this.
const int stopSliceMsecs = 100;

// Takes what a link brings until it has been quiet for settleQuietMsecs, within the limits
// above. take(msecs) waits up to msecs for bytes and returns them; empty when none came (or the
// link has gone). stopped, when given, is asked between slices; once it returns true the wait
// ends. Returns false when it ended so, true otherwise.
bool settleLine(const std::function<QByteArray(int msecs)> &take, LateBytes *late,
                const std::function<bool()> &stopped = std::function<bool()>());

#endif // LINKSETTLE_H
