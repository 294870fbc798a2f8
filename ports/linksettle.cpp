// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksettle.h"

#include <QElapsedTimer>

void LateBytes::add(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    taken += bytes.size();
    lastWasLineEnd = bytes.endsWith('\n');
    const int room = lateRecordLimit - kept.size();
    if (room > 0)
        kept.append(bytes.constData(), qMin(room, bytes.size()));
}

QByteArrayList LateBytes::pieces() const
{
    QByteArrayList pieces;
    int start = 0;
    while (start < kept.size()) {
        const int end = kept.indexOf('\n', start);
        const int next = end < 0 ? kept.size() : end + 1;
        const QByteArray piece = kept.mid(start, next - start);
        // A line end alone (or with white space) shows nothing: it ends the line before it, the
        // last piece or one shown before these bytes came, and is no piece of its own.
        if (!piece.trimmed().isEmpty())
            pieces.append(piece);
        else if (!pieces.isEmpty())
            pieces.last() += piece;
        start = next;
    }
    return pieces;
}

bool settleLine(const std::function<QByteArray(int msecs)> &take, LateBytes *late,
                const std::function<bool()> &stopped)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastBytes = 0;
    for (;;) {
        if (stopped && stopped())
            return false;
        const qint64 now = clock.elapsed();
        const qint64 left = settleLimitMsecs - now;
        const qint64 quietLeft = settleQuietMsecs - (now - lastBytes);
        if (left <= 0 || quietLeft <= 0)
            return true;
        // Without a stop to heed, one wait for the whole quiet time.
        const qint64 slice = stopped ? qMin(qint64(stopSliceMsecs), quietLeft) : quietLeft;
        const qint64 sliceStart = clock.elapsed();
        const QByteArray bytes = take(int(qMin(slice, left)));
        if (bytes.isEmpty()) {
            // Quiet; or a take that did not wait: the link has gone, nothing more will come.
            if (!stopped || clock.elapsed() - sliceStart < qMin(slice, left) / 2)
                return true;
            continue;
        }
        lastBytes = clock.elapsed();
        late->add(bytes);
        if (clock.elapsed() >= settleLineEndMsecs && !late->partialLine())
            return true;
    }
}
