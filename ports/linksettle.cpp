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
        pieces.append(kept.mid(start, next - start));
        start = next;
    }
    return pieces;
}

void settleLine(const std::function<QByteArray(int msecs)> &take, LateBytes *late)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = settleLimitMsecs - clock.elapsed();
        if (left <= 0)
            return;
        const QByteArray bytes = take(int(qMin<qint64>(settleQuietMsecs, left)));
        if (bytes.isEmpty())
            return; // quiet
        late->add(bytes);
        if (clock.elapsed() >= settleLineEndMsecs && !late->partialLine())
            return;
    }
}
