// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the plot window under a long run. Prints figures; asserts nothing about time.
//   First the lateness of a 10 ms timer in an idle event loop, as the machine allows it. Then
//   points arrive in small batches through addAnswer() as fast as the event loop takes them, with
//   time stamps ten a second apart (10^6 points span more than a day of answers), while the
//   same timer records how late it fires: the lateness the operator would feel. Then every value
//   is exported as CSV in the background, again with the timer running.
// Run: build/tests/plot/bench_plot [points] [values per answer] [answers per batch]
//      (offscreen unless QT_QPA_PLATFORM says otherwise; defaults 1000000 1 100)
#include "plot/plotmodel.h"
#include "plot/plotwindow.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#ifdef QT_CHARTS_USE_NAMESPACE
QT_CHARTS_USE_NAMESPACE
#endif

#include "residentmemory.h"

namespace {

double residentMiB()
{
    const double kb = residentKb();
    return kb < 0 ? -1 : kb / 1024.0;
}

// Lateness of a 10 ms timer, in milliseconds, while it runs.
class LatenessProbe
{
public:
    LatenessProbe()
    {
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                lateness.push_back(std::max(0.0, (now - last) / 1e6 - 10.0));
            last = now;
        });
    }

    void start()
    {
        lateness.clear();
        last = -1;
        clock.start();
        ticker.start();
    }

    void stopAndPrint(const char *what)
    {
        ticker.stop();
        if (lateness.empty()) {
            std::printf("%s: no timer ticks\n", what);
            return;
        }
        std::sort(lateness.begin(), lateness.end());
        auto at = [this](double share) { return lateness[size_t(share * double(lateness.size() - 1))]; };
        std::printf("%s: 10 ms timer late by p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu ticks)\n",
                    what, at(0.5), at(0.99), lateness.back(), lateness.size());
    }

private:
    QTimer ticker;
    QElapsedTimer clock;
    qint64 last = -1;
    std::vector<double> lateness;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qint64 points = arguments.value(1, QStringLiteral("1000000")).toLongLong();
    const int valuesPerAnswer = qBound(1, arguments.value(2, QStringLiteral("1")).toInt(), 32);
    const int batch = qMax(1, arguments.value(3, QStringLiteral("100")).toInt());
    const qint64 answers = (points + valuesPerAnswer - 1) / valuesPerAnswer;

    PlotWindow window;
    window.resize(1280, 720);
    window.show();
    const QString command = QStringLiteral(":MEAS:ALL?");
    window.setCommands({command});
    app.processEvents();

    std::printf("Plot: %lld points as %lld answers of %d value(s), %d answers per batch\n",
                points, answers, valuesPerAnswer, batch);
    std::printf("RSS before: %.1f MiB\n", residentMiB());
    std::fflush(stdout);

    LatenessProbe probe;
    probe.start();
    QTimer::singleShot(3000, &app, &QApplication::quit);
    app.exec();
    probe.stopAndPrint("idle, for comparison");

    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    qint64 addNsecs = 0;
    QElapsedTimer adding;
    QElapsedTimer feeding;
    qint64 sent = 0;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    feeder.setInterval(1);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        for (int i = 0; i < batch && sent < answers; ++i, ++sent) {
            QString answer;
            for (int v = 0; v < valuesPerAnswer; ++v) {
                // A wave with a spike now and then, in the instrument's notation.
                const double value = 1000.0 + 100.0 * std::sin(sent / 3000.0 + v) + (sent % 7919 == 0 ? 500.0 : 0.0);
                if (v > 0)
                    answer += QLatin1Char(',');
                answer += QString::number(value, 'E', 5) + QStringLiteral(" V");
            }
            // In UTC: a local time would add the time zone's cost, which is the caller's.
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(start + sent * 100, Qt::UTC);
            adding.start();
            window.addAnswer(command, answer, time);
            addNsecs += adding.nsecsElapsed();
        }
        if (sent >= answers) {
            feeder.stop();
            app.quit();
        }
    });
    probe.start();
    feeding.start();
    feeder.start();
    app.exec();
    const double seconds = feeding.nsecsElapsed() / 1e9;
    // A last refresh of the drawing, so its cost is in the figures too.
    QTimer::singleShot(300, &app, &QApplication::quit);
    app.exec();
    probe.stopAndPrint("while points arrive");

    const PlotModel *model = window.model();
    std::printf("fed in %.1f s (%.0f answers/s); addAnswer() took %.2f us per answer\n", seconds,
                answers / seconds, addNsecs / 1e3 / double(answers));
    const QList<QAbstractSeries *> lines = window.findChild<QChartView *>()->chart()->series();
    for (int i = 0; i < model->seriesCount(); ++i)
        std::printf("series %d: %lld points appended, %d kept, %d drawn\n", i + 1,
                    model->series(i).appendedCount(), int(model->series(i).points().size()),
                    qobject_cast<QXYSeries *>(lines.value(i))->count());
    std::printf("record: %lld rows\n", model->record().rowCount());
    std::printf("RSS after: %.1f MiB\n", residentMiB());
    std::fflush(stdout);

    QTemporaryDir folder;
    const QString csvFile = folder.filePath(QStringLiteral("plot.csv"));
    QElapsedTimer exporting;
    bool exported = false;
    QObject::connect(&window, &PlotWindow::exportFinished, [&](bool ok, const QString &message) {
        exported = ok;
        if (!ok)
            std::printf("export failed: %s\n", qPrintable(message));
        app.quit();
    });
    probe.start();
    exporting.start();
    window.exportCsv(csvFile);
    app.exec();
    probe.stopAndPrint("while exporting");
    if (exported)
        std::printf("export: %.1f s, %.1f MiB of CSV\n", exporting.nsecsElapsed() / 1e9,
                    QFileInfo(csvFile).size() / 1048576.0);
    return exported ? 0 : 1;
}
