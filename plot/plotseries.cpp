// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotseries.h"

#include <cmath>
#include <limits>

// Bounds the memory and drawing cost of one series. append() updates the totals and queues the
// point in recent; past fullPoints, foldOldest() moves the oldest quarter through pending into
// buckets, and mergeBuckets() halves their number when they exceed thinnedBuckets. points() reads
// the three back in time order, and pointsForWidth() thins that result again with the same bucket
// code, one bucket per pixel column. The lower bound of 4 on fullPoints makes a quarter at least
// one point, so folding makes progress.
PlotSeries::PlotSeries(const QString &command, int position, int fullPoints, int thinnedBuckets)
    : commandName(command)
    , valuePosition(position)
    , fullPoints(qMax(4, fullPoints))
    , thinnedBuckets(qMax(2, thinnedBuckets))
    , bucketSize(1)
{
}

void PlotSeries::append(qint64 msecsSinceEpoch, double value, const QString &text)
{
    if (appended == 0)
        first = msecsSinceEpoch;
    const bool reading = std::isfinite(value);
    if (reading) {
        if (readings == 0) {
            lowest = highest = value;
        } else {
            lowest = qMin(lowest, value);
            highest = qMax(highest, value);
        }
        ++readings;
    } else {
        // Removing from the front moves the rest, so a quarter goes at once: at 10000 marks the
        // oldest 2500 are dropped, and the next removal comes 2500 marks later.
        if (specials.size() >= maxMarks)
            specials.remove(0, maxMarks / 4);
        specials.append({msecsSinceEpoch, value, text});
    }
    last = msecsSinceEpoch;
    ++appended;
    ++changes;

    // Infinities become NaN here too, so the isnan() test in addToBucket() is enough to keep them
    // out of the extremes.
    recent.append(QPointF(qreal(msecsSinceEpoch), reading ? value : std::numeric_limits<double>::quiet_NaN()));
    if (recent.size() > fullPoints)
        foldOldest();
}

void PlotSeries::clear()
{
    recent.clear();
    recent.squeeze();
    buckets.clear();
    buckets.shrink_to_fit();
    pending = Bucket();
    bucketSize = 1;
    specials.clear();
    specials.squeeze();
    // Zero counts are enough: append() then seeds the times and extremes anew. The revision counts
    // on instead of restarting, as a repeated number could hide the change from a view.
    appended = 0;
    readings = 0;
    ++changes;
}

void PlotSeries::foldOldest()
{
    // A quarter at a time, so removing from the front costs little per point.
    const int folded = fullPoints / 4;
    for (int i = 0; i < folded; ++i) {
        addToBucket(&pending, recent.at(i));
        if (pending.count >= bucketSize) {
            buckets.push_back(pending);
            pending = Bucket();
            if (buckets.size() > size_t(thinnedBuckets))
                mergeBuckets();
        }
    }
    recent.remove(0, folded);
}

void PlotSeries::addToBucket(Bucket *bucket, const QPointF &point) const
{
    ++bucket->count;
    if (std::isnan(point.y())) {
        // Without readings, low and high hold the time of the first gap; the first reading
        // overwrites them.
        if (!bucket->gap && bucket->readings == 0)
            bucket->low = bucket->high = QPointF(point.x(), 0);  // the gap's time
        bucket->gap = true;
        return;
    }
    if (bucket->readings++ == 0) {
        bucket->low = bucket->high = point;
    } else {
        // Strict comparisons keep the earliest of equal points, so a flat run folds to one point.
        if (point.y() < bucket->low.y())
            bucket->low = point;
        if (point.y() > bucket->high.y())
            bucket->high = point;
    }
}

void PlotSeries::mergeBuckets()
{
    // Merging works in place, as kept never passes i. An odd bucket at the end stays alone: 5001
    // buckets become 2501.
    size_t kept = 0;
    for (size_t i = 0; i < buckets.size(); i += 2) {
        Bucket merged = buckets[i];
        if (i + 1 < buckets.size()) {
            const Bucket &next = buckets[i + 1];
            if (merged.readings == 0) {
                merged.low = next.low;
                merged.high = next.high;
            } else if (next.readings > 0) {
                if (next.low.y() < merged.low.y())
                    merged.low = next.low;
                if (next.high.y() > merged.high.y())
                    merged.high = next.high;
            }
            merged.count += next.count;
            merged.readings += next.readings;
            merged.gap = merged.gap || next.gap;
        }
        buckets[kept++] = merged;
    }
    buckets.resize(kept);
    bucketSize *= 2;
}

void PlotSeries::appendLowAndHigh(QVector<QPointF> *points, const QPointF &low, const QPointF &high)
{
    if (low == high) {
        points->append(low);
    } else if (low.x() <= high.x()) {
        points->append(low);
        points->append(high);
    } else {
        points->append(high);
        points->append(low);
    }
}

void PlotSeries::appendBucket(QVector<QPointF> *points, const Bucket &bucket)
{
    if (bucket.readings > 0)
        appendLowAndHigh(points, bucket.low, bucket.high);
    if (bucket.gap) {
        // Beside readings, the gap takes the later extreme's time, which keeps the points in time
        // order.
        const double at = bucket.readings > 0 ? qMax(bucket.low.x(), bucket.high.x()) : bucket.low.x();
        points->append(QPointF(at, std::numeric_limits<double>::quiet_NaN()));
    }
}

QVector<QPointF> PlotSeries::points() const
{
    QVector<QPointF> result;
    result.reserve(int(3 * (buckets.size() + 1)) + recent.size());
    for (const Bucket &bucket : buckets)
        appendBucket(&result, bucket);
    appendBucket(&result, pending);
    result += recent;
    return result;
}

QVector<QPointF> PlotSeries::pointsForWidth(int columns) const
{
    const QVector<QPointF> kept = points();
    if (columns < 1 || kept.size() <= 2 * columns)
        return kept;

    const double from = kept.first().x();
    const double width = (kept.last().x() - from) / columns;
    QVector<QPointF> drawn;
    drawn.reserve(3 * columns + 3);
    Bucket column;
    int columnAt = -1;
    for (const QPointF &point : kept) {
        // The last point lies on the far edge: over 1000 ms in 10 columns it gives 10 and is
        // clamped to 9. Without a time span everything goes to column 0.
        const int at = width > 0 ? qBound(0, int((point.x() - from) / width), columns - 1) : 0;
        if (at != columnAt) {
            if (columnAt >= 0)
                appendBucket(&drawn, column);
            columnAt = at;
            column = Bucket();
        }
        addToBucket(&column, point);
    }
    appendBucket(&drawn, column);
    return drawn;
}
