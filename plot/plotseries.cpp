#include "plotseries.h"

PlotSeries::PlotSeries(const QString &command, int position, int fullPoints, int thinnedBuckets)
    : commandName(command)
    , valuePosition(position)
    , fullPoints(qMax(4, fullPoints))
    , thinnedBuckets(qMax(2, thinnedBuckets))
    , bucketSize(1)
{
}

void PlotSeries::append(qint64 msecsSinceEpoch, double value)
{
    if (appended == 0) {
        lowest = highest = value;
        first = msecsSinceEpoch;
    } else {
        lowest = qMin(lowest, value);
        highest = qMax(highest, value);
    }
    last = msecsSinceEpoch;
    ++appended;
    ++changes;

    recent.append(QPointF(qreal(msecsSinceEpoch), value));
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
    appended = 0;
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
    if (bucket->count == 0) {
        bucket->low = bucket->high = point;
    } else {
        if (point.y() < bucket->low.y())
            bucket->low = point;
        if (point.y() > bucket->high.y())
            bucket->high = point;
    }
    ++bucket->count;
}

void PlotSeries::mergeBuckets()
{
    size_t kept = 0;
    for (size_t i = 0; i < buckets.size(); i += 2) {
        Bucket merged = buckets[i];
        if (i + 1 < buckets.size()) {
            const Bucket &next = buckets[i + 1];
            if (next.low.y() < merged.low.y())
                merged.low = next.low;
            if (next.high.y() > merged.high.y())
                merged.high = next.high;
            merged.count += next.count;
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
    if (bucket.count > 0)
        appendLowAndHigh(points, bucket.low, bucket.high);
}

QVector<QPointF> PlotSeries::points() const
{
    QVector<QPointF> result;
    result.reserve(int(2 * (buckets.size() + 1)) + recent.size());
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
    drawn.reserve(2 * columns + 2);
    int column = -1;
    QPointF low;
    QPointF high;
    for (const QPointF &point : kept) {
        const int at = width > 0 ? qBound(0, int((point.x() - from) / width), columns - 1) : 0;
        if (at != column) {
            if (column >= 0)
                appendLowAndHigh(&drawn, low, high);
            column = at;
            low = high = point;
        } else if (point.y() < low.y()) {
            low = point;
        } else if (point.y() > high.y()) {
            high = point;
        }
    }
    appendLowAndHigh(&drawn, low, high);
    return drawn;
}
