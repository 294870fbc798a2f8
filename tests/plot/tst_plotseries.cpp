// SPDX-License-Identifier: GPL-3.0-or-later
// A plotted series over a long run: every point up to the bound, then thinning that keeps each
// interval's lowest and highest point, so spikes stay visible; the points drawn stay bounded.

#include "plot/plotseries.h"

#include <QtTest>

#include <algorithm>
#include <algorithm>
#include <cmath>
#include <limits>
#include <limits>

namespace {

const qint64 startTime = 1714557600000; // 2024-05-01 10:00 UTC
const qint64 stepMsecs = 100;           // ten answers a second

// A slow wave with a little noise: a baseline without spikes, every value different.
double baseline(int i)
{
    return 10.0 + std::sin(i / 500.0) + (i % 13) * 0.001;
}

} // namespace

class TestPlotSeries : public QObject
{
    Q_OBJECT

private slots:
    void everyPointUpToTheBound();
    void thinningKeepsSpikes_data();
    void thinningKeepsSpikes();
    void clearStartsOver();
    void specialValuesAreGaps_data();
    void specialValuesAreGaps();
};

void TestPlotSeries::everyPointUpToTheBound()
{
    PlotSeries series(QStringLiteral(":MEAS:VOLT?"), 0, 100, 10);
    QVector<QPointF> fed;
    for (int i = 0; i < 100; ++i) {
        fed << QPointF(qreal(startTime + i * stepMsecs), baseline(i));
        series.append(startTime + i * stepMsecs, baseline(i));
    }
    QCOMPARE(series.points(), fed);

    series.append(startTime + 100 * stepMsecs, baseline(100));
    QVERIFY2(series.points().size() < 101, "the point past the bound thins older points");
}

void TestPlotSeries::thinningKeepsSpikes_data()
{
    QTest::addColumn<int>("fullPoints");
    QTest::addColumn<int>("thinnedBuckets");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("spikes"); // indexes; even entries go up, odd ones down

    // The spikes lie further apart than the largest bucket, so no two share one.
    QList<int> spread;
    for (int i = 0; i < 40; ++i)
        spread << 2500 + i * 5000 + (i * 37) % 400;

    QTest::newRow("one point past the bound") << 200 << 50 << 201 << QList<int>{0, 1};
    QTest::newRow("ten times the bound") << 200 << 50 << 2000 << QList<int>{3, 150, 777, 1001, 1999};
    QTest::newRow("spikes at both ends") << 200 << 100 << 50000 << QList<int>{0, 1, 49998, 49999};
    QTest::newRow("200,000 points, 40 spikes") << 400 << 200 << 200000 << spread;
}

void TestPlotSeries::thinningKeepsSpikes()
{
    QFETCH(int, fullPoints);
    QFETCH(int, thinnedBuckets);
    QFETCH(int, count);
    QFETCH(QList<int>, spikes);

    auto valueAt = [&](int i) {
        const int spike = spikes.indexOf(i);
        if (spike < 0)
            return baseline(i);
        return spike % 2 == 0 ? 1000.0 + i : -1000.0 - i;
    };

    const int bound = fullPoints + 2 * (thinnedBuckets + 1);
    PlotSeries series(QStringLiteral(":MEAS:ALL?"), 2, fullPoints, thinnedBuckets);
    double lowest = valueAt(0);
    double highest = valueAt(0);
    for (int i = 0; i < count; ++i) {
        series.append(startTime + i * stepMsecs, valueAt(i));
        lowest = qMin(lowest, valueAt(i));
        highest = qMax(highest, valueAt(i));
        if (i % 997 == 0)
            QVERIFY2(series.points().size() <= bound, qPrintable(QString::number(i)));
    }

    const QVector<QPointF> points = series.points();
    QVERIFY(points.size() <= bound);
    QCOMPARE(series.appendedCount(), qint64(count));
    QCOMPARE(series.minimum(), lowest);
    QCOMPARE(series.maximum(), highest);
    QCOMPARE(series.firstTime(), startTime);
    QCOMPARE(series.lastTime(), startTime + (count - 1) * stepMsecs);

    // Every point drawn is one that was fed, in time order.
    QVector<int> shown;
    for (const QPointF &point : points) {
        const qint64 offset = qint64(point.x()) - startTime;
        QVERIFY(offset % stepMsecs == 0);
        const int i = int(offset / stepMsecs);
        QVERIFY2(shown.isEmpty() || i > shown.last(), "points are in time order, each once");
        QCOMPARE(point.y(), valueAt(i));
        shown << i;
    }

    // The newest three quarters of the bound are drawn as fed.
    for (int i = count - fullPoints * 3 / 4; i < count; ++i)
        QVERIFY2(shown.contains(i), qPrintable(QStringLiteral("recent point %1 is missing").arg(i)));

    for (int spike : spikes)
        QVERIFY2(shown.contains(spike), qPrintable(QStringLiteral("spike at %1 is gone").arg(spike)));

    // Thinning happened where it had to.
    if (count > bound)
        QVERIFY(points.size() < count);

    // Drawn on 300 pixel columns: at most two points a column, spikes still there, each point
    // one that was fed.
    const QVector<QPointF> drawn = series.pointsForWidth(300);
    QVERIFY(drawn.size() <= 600);
    QVector<int> drawnIndexes;
    for (const QPointF &point : drawn) {
        const int i = int((qint64(point.x()) - startTime) / stepMsecs);
        QVERIFY2(drawnIndexes.isEmpty() || i > drawnIndexes.last(), "drawn points are in time order, each once");
        QCOMPARE(point.y(), valueAt(i));
        drawnIndexes << i;
    }
    QCOMPARE(drawnIndexes.first(), shown.first());
    QCOMPARE(drawnIndexes.last(), shown.last());
    for (int spike : spikes)
        QVERIFY2(drawnIndexes.contains(spike), qPrintable(QStringLiteral("spike at %1 is not drawn").arg(spike)));
}

void TestPlotSeries::clearStartsOver()
{
    PlotSeries series(QStringLiteral(":MEAS:VOLT?"), 0, 100, 10);
    for (int i = 0; i < 1000; ++i)
        series.append(startTime + i * stepMsecs, baseline(i));
    const quint64 before = series.revision();
    series.clear();
    QVERIFY(series.revision() != before);
    QCOMPARE(series.appendedCount(), qint64(0));
    QVERIFY(series.points().isEmpty());

    series.append(startTime, -3);
    QCOMPARE(series.points(), QVector<QPointF>{QPointF(qreal(startTime), -3)});
    QCOMPARE(series.minimum(), -3.0);
    QCOMPARE(series.maximum(), -3.0);
}

namespace {

// The number of NaN points: each ends the line before it.
int gapsIn(const QVector<QPointF> &points)
{
    return int(std::count_if(points.begin(), points.end(), [](const QPointF &p) { return std::isnan(p.y()); }));
}

} // namespace

void TestPlotSeries::specialValuesAreGaps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("drawnColumns");

    QTest::newRow("every point kept") << 100 << 0;
    QTest::newRow("thinned history") << 5000 << 0;
    QTest::newRow("reduced for 50 pixel columns") << 100 << 50;
}

// A special value every 25 answers, the first "not a number", then an overflow upwards and
// downwards in turn: each is a gap in the line, a mark with its text, and no extreme.
void TestPlotSeries::specialValuesAreGaps()
{
    QFETCH(int, count);
    QFETCH(int, drawnColumns);

    PlotSeries series(QStringLiteral(":MEAS:CURR?"), 0, 400, 20);
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf};
    const QString texts[] = {QStringLiteral("9.91E+37"), QStringLiteral("+INF"), QStringLiteral("-9.9E+37")};
    int expectedGaps = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 25 == 12) {
            series.append(startTime + i * stepMsecs, specials[expectedGaps % 3], texts[expectedGaps % 3]);
            ++expectedGaps;
        } else {
            series.append(startTime + i * stepMsecs, 1e-12 * baseline(i));
        }
    }

    QCOMPARE(series.readingCount(), qint64(count - expectedGaps));
    QVERIFY(series.minimum() > 0.8e-11 && series.maximum() < 1.2e-11);
    QCOMPARE(series.marks().size(), expectedGaps);
    QCOMPARE(series.marks().at(1).text, QStringLiteral("+INF"));
    QCOMPARE(series.marks().at(1).time, startTime + 37 * stepMsecs);
    QVERIFY(series.marks().at(2).value < 0);

    const QVector<QPointF> drawn = drawnColumns > 0 ? series.pointsForWidth(drawnColumns) : series.points();
    if (count <= 400 && drawnColumns == 0)
        QCOMPARE(gapsIn(drawn), expectedGaps);
    else
        QVERIFY2(gapsIn(drawn) >= qMin(expectedGaps, 15), "thinned and reduced points keep gaps");
    for (const QPointF &point : drawn)
        QVERIFY(std::isnan(point.y()) || (point.y() > 0.8e-11 && point.y() < 1.2e-11));
}

QTEST_APPLESS_MAIN(TestPlotSeries)
#include "tst_plotseries.moc"
