// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef PLOTSERIES_H
#define PLOTSERIES_H

#include <QPointF>
#include <QString>
#include <QVector>

#include <vector>

// The values at one position of one command's answers over time, as the plot draws them.
//
// Points are (time in milliseconds since the epoch, value). Every point is kept up to
// fullPoints points. Beyond that the oldest quarter of them is folded into buckets of equal point
// counts, each keeping only the lowest and the highest point of its interval, so a spike stays
// visible however old; when there are more than thinnedBuckets buckets, neighbouring buckets are
// merged in pairs (the bucket size doubles). So the newest three quarters of fullPoints are always
// at full resolution, older history at an even, coarser resolution, and points() never holds
// more than fullPoints + 3 * (thinnedBuckets + 1) points, however long the run.
//
// A special value (not a number, an overflow) is a gap: a point whose value is NaN, which ends
// the line before it; thinning keeps a gap as one NaN point after the extremes of its interval.
// Special values take no part in the extremes, and the series keeps them, with their text, as
// marks (the newest maxMarks of them).
class PlotSeries
{
public:
    // At 10 answers a second: the last half hour at full resolution, a week in 10,000 points.
    static const int defaultFullPoints = 20000;
    static const int defaultThinnedBuckets = 5000;

    PlotSeries(const QString &command, int position, int fullPoints = defaultFullPoints,
               int thinnedBuckets = defaultThinnedBuckets);

    // The command as the operator named it, and the value position in its answers (0 first).
    QString command() const { return commandName; }
    int position() const { return valuePosition; }

    struct Mark
    {
        qint64 time;
        double value;  // NaN for "not a number", an infinity of its sign for an overflow
        QString text;  // as the answer wrote it
    };
    static const int maxMarks = 10000;

    // A finite value is a reading; any other is a special value with its text.
    void append(qint64 msecsSinceEpoch, double value, const QString &text = QString());
    void clear();

    // The unit of the series' values ("V"), empty when the answers wrote none.
    QString unit() const { return valueUnit; }
    void setUnit(const QString &unit) { valueUnit = unit; }

    // The special values, oldest first.
    const QVector<Mark> &marks() const { return specials; }

    // The points kept, oldest first: thinned history, then the recent points.
    QVector<QPointF> points() const;
    // points() reduced for a plot so many pixel columns wide: the time span cut into that many
    // equal intervals, each drawn by its lowest and highest point, so spikes stay and the cost
    // of drawing does not grow with the points kept. points() itself when it has no more than
    // 2 * columns points. Gaps are NaN points, as in points().
    QVector<QPointF> pointsForWidth(int columns) const;

    // Over everything appended since the last clear(); the extremes are exact, as thinning keeps
    // them, and of the readings only: valid when readingCount() > 0. The times span every value.
    qint64 appendedCount() const { return appended; }
    qint64 readingCount() const { return readings; }
    double minimum() const { return lowest; }
    double maximum() const { return highest; }
    qint64 firstTime() const { return first; }
    qint64 lastTime() const { return last; }

    // Changes with every append() and clear(), so a view can tell whether to redraw.
    quint64 revision() const { return changes; }

private:
    struct Bucket
    {
        QPointF low;
        QPointF high;
        int count = 0;     // points folded in, gaps included
        int readings = 0;  // of them finite
        bool gap = false;
    };

    void foldOldest();
    void addToBucket(Bucket *bucket, const QPointF &point) const;
    void mergeBuckets();
    static void appendBucket(QVector<QPointF> *points, const Bucket &bucket);
    static void appendLowAndHigh(QVector<QPointF> *points, const QPointF &low, const QPointF &high);

    QString commandName;
    int valuePosition;
    int fullPoints;
    int thinnedBuckets;

    QVector<QPointF> recent;
    std::vector<Bucket> buckets;
    Bucket pending;  // the bucket being filled from the oldest recent points
    int bucketSize;  // recent points per full bucket

    QString valueUnit;
    QVector<Mark> specials;
    qint64 appended = 0;
    qint64 readings = 0;
    double lowest = 0;
    double highest = 0;
    qint64 first = 0;
    qint64 last = 0;
    quint64 changes = 0;
};

#endif // PLOTSERIES_H
