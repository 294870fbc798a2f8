// SPDX-License-Identifier: GPL-3.0-or-later
// The plot window as the operator uses it, fed by a script run against the simulator and by
// interactive answers; offscreen.

#include "plot/plotmodel.h"
#include "plot/plotwindow.h"
#include "script/scriptthread.h"
#include "simulator.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>

#ifdef QT_CHARTS_USE_NAMESPACE
// Exercises PlotWindow from outside: commands and answers go in through its public calls, its
// input widgets or a running ScriptThread, and results are read back from the chart, the legend,
// the labels and the model. A new window is built by init() before a test function and deleted by
// cleanup() after it, so no plot data passes from one test to the next. The small helpers turn the
// chart's objects into names, point counts and pixel positions. The chart follows new answers with
// a delay, so tests wait with the QTRY macros for a drawing before they read it; reactions to a
// click or a changed setting are compared at once.
QT_CHARTS_USE_NAMESPACE
#endif

namespace {

// At file scope because a Qt message handler is a plain function and gets no pointer to the test
// object. It outlives a single test, so init() has to empty it.
QStringList connectWarnings;

// While installed, this replaces the handler that was active before and does not pass messages on,
// so what it does not collect is lost for that time.
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("connectSlotsByName")) || type == QtFatalMsg)
        connectWarnings << message;
}

// One fixed start for all hand-fed answers; tests add seconds to it, which puts the points at
// known x positions. Expected readout times are formatted from the same value, so they hold in any
// time zone.
const QDateTime at = QDateTime::fromMSecsSinceEpoch(1714557600000);

} // namespace

// Qt Test runs the private slots in the order declared, except init() and cleanup(), which it runs
// around them, and the _data slot, which supplies rows to its namesake. The helpers below are not
// slots and so are not taken for tests.
class TestPlotWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionConnectsEverySlotByName();
    void scriptFeedsOneSeriesPerValuePosition();
    void fixedValueRange();
    void pauseFreezesTheDrawingOnly();
    void clearEmptiesThePlot();
    void readoutShowsTheNearestPoint();
    void exportFromTheWindow();
    void specialValuesAreGapsAndMarked();
    void eachUnitHasItsScale_data();
    void eachUnitHasItsScale();
    void logarithmicAxisTakesZeroAndBelowAsGaps();
    void legendFor32Series();
    void zoomMoveFollowAndReset();

private:
    template<typename T>
    T *child(const char *name)
    {
        // Looks through all levels of children for this type and object name together. The object
        // names are therefore an interface between window and tests: renaming a widget breaks the
        // tests that ask for it. A miss gives null and a warning with the name.
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no child %s", name);
        return found;
    }
    // Asked for anew on each call, so no test holds on to a chart the view might have exchanged.
    QChart *chart() { return child<QChartView>("chartView")->chart(); }
    // The series' names in the order drawn; a series cut by gaps is drawn as several lines.
    QStringList lines();
    int drawnPoints(const QString &name);
    QList<QLineSeries *> segments(const QString &name);
    QScatterSeries *marks(const QString &name);
    QValueAxis *valueAxis();
    QCategoryAxis *axisTitled(const QString &title);
    QDateTimeAxis *timeAxis();
    QPoint viewPoint(const QPointF &value, QAbstractSeries *series);
    void sendMouse(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons);
    void nameCommand(const QString &command);

    PlotWindow *window = nullptr;
};

// Builds and shows the window for the next test. A failed check in here makes Qt Test skip the
// test function.
void TestPlotWindow::init()
{
    connectWarnings.clear();
    // The handler is in place for the constructor alone, since that is when slots are connected by
    // name. Putting the previous one back straight away keeps later warnings in the test's output.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    window = new PlotWindow;
    qInstallMessageHandler(previous);
    window->show();
    // Mouse tests compute pixel positions from the laid-out chart, which needs a window that is
    // really on display.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Also runs after a failed check, which leaves the test function early; deleting the window here
// rather than at the end of the tests therefore covers both ways out.
void TestPlotWindow::cleanup()
{
    delete window;
    window = nullptr;
}

QStringList TestPlotWindow::lines()
{
    QStringList found;
    for (QAbstractSeries *series : chart()->series()) {
        // Scatter series are no QLineSeries, so the marks for special values drop out here. A
        // series drawn as three lines because of two gaps still gives one name, at the place of
        // its first line.
        if (qobject_cast<QLineSeries *>(series) && !found.contains(series->name()))
            found << series->name();
    }
    return found;
}

// The lines come in chart order, and lines without points are included; a caller that counts runs
// has to leave those out.
QList<QLineSeries *> TestPlotWindow::segments(const QString &name)
{
    QList<QLineSeries *> found;
    for (QAbstractSeries *series : chart()->series()) {
        if (auto *line = qobject_cast<QLineSeries *>(series); line && line->name() == name)
            found << line;
    }
    return found;
}

// Adds up the points of all lines of one name: two runs of 3 and 1 points give 4. Marks for
// special values do not count, and a name that is not drawn gives 0.
int TestPlotWindow::drawnPoints(const QString &name)
{
    int count = 0;
    for (QLineSeries *line : segments(name))
        count += line->count();
    return count;
}

// The marks carry the same name as the lines of their series, so the type tells them apart. Null
// when the series has no marks.
QScatterSeries *TestPlotWindow::marks(const QString &name)
{
    for (QAbstractSeries *series : chart()->series()) {
        if (auto *scatter = qobject_cast<QScatterSeries *>(series); scatter && scatter->name() == name)
            return scatter;
    }
    return nullptr;
}

QCategoryAxis *TestPlotWindow::axisTitled(const QString &title)
{
    for (QAbstractAxis *axis : chart()->axes(Qt::Vertical)) {
        // Titles tell the axes apart when several units are shown, as their order is not relied on
        // here. The result is null if no axis has the title or if the one that has it is no
        // category axis.
        if (axis->titleText() == title)
            return qobject_cast<QCategoryAxis *>(axis);
    }
    return nullptr;
}

QDateTimeAxis *TestPlotWindow::timeAxis()
{
    // value(0) gives null on an empty list where first() would not be allowed, and the cast passes
    // null through.
    return qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0));
}

// Goes from data values to chart, scene and view coordinates in turn. The series must be given
// because the vertical position depends on its own axis: with volts and amperes side by side, the
// same y lies at different heights.
QPoint TestPlotWindow::viewPoint(const QPointF &value, QAbstractSeries *series)
{
    auto *view = child<QChartView>("chartView");
    return view->mapFromScene(chart()->mapToScene(chart()->mapToPosition(value, series)));
}

// Sends to the viewport, where a scroll area receives its mouse events, and returns after the
// event was handled, so results can be compared directly. The first button is the one that
// changed, the second set holds those that are down: a move while dragging has NoButton and
// LeftButton.
void TestPlotWindow::sendMouse(QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget *viewport = child<QChartView>("chartView")->viewport();
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

QValueAxis *TestPlotWindow::valueAxis()
{
    const QList<QAbstractAxis *> axes = chart()->axes(Qt::Vertical);
    // A QCategoryAxis is a QValueAxis too, so the cast accepts the axes that axisTitled() finds as
    // well. It takes the first vertical axis and so suits tests with a single unit.
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

// Enters a command as the operator does. The Return key matters: setText() alone does not make the
// line edit report a finished entry.
void TestPlotWindow::nameCommand(const QString &command)
{
    auto *edit = child<QLineEdit>("commandEdit");
    edit->setText(command);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The evidence was gathered in init(), while the window was built. Qt warns there about a slot
// named after an object or signal it cannot find, and such a slot would otherwise just never run.
void TestPlotWindow::constructionConnectsEverySlotByName()
{
    QVERIFY2(connectWarnings.isEmpty(), qPrintable(connectWarnings.join('\n')));
}

void TestPlotWindow::scriptFeedsOneSeriesPerValuePosition()
{
    Simulator simulator;
    QVERIFY2(simulator.start({"--tcp", "0", "--answer", "12.50 V"}), "ovra-sim did not start");

    // Surrounding spaces are dropped but the letter case stays as typed, and that spelling later
    // names the series.
    nameCommand(QStringLiteral(" :meas:all? "));
    nameCommand(QStringLiteral(":MEAS:VOLT?"));
    nameCommand(QStringLiteral(":SYS:ERR?"));
    QCOMPARE(window->commands(), (QStringList{":meas:all?", ":MEAS:VOLT?", ":SYS:ERR?"}));

    ScriptThread thread;
    // The answers come from the running thread while the window lives in this one, so they are
    // queued and reach addAnswerNow() when this thread handles events.
    connect(&thread, &ScriptThread::answerReceived, window, &PlotWindow::addAnswerNow);
    thread.setPeerName(simulator.tcpAddress());
    // *IDN? is not named; :SYS:ERR? is named, but "STOP" ends the run before it.
    thread.setCommands({":MEAS:ALL?", "*IDN?", ":MEAS:VOLT?", ":meas:all?", "STOP", ":SYS:ERR?"});
    QSignalSpy ended(&thread, &QThread::finished);
    thread.start();
    QVERIFY(ended.wait(20000));
    QCoreApplication::processEvents(); // the answers emitted last

    const PlotModel *model = window->model();
    const QStringList names{":meas:all? value 1", ":meas:all? value 2", ":meas:all? value 3", ":MEAS:VOLT? value 1"};
    // One inner list per series, in the order of names. The simulator's answer to :MEAS:ALL? has
    // three values; it is asked for twice in different case, and both answers land in the same
    // three series, hence two points in each.
    const QList<QList<double>> values{{1250, 1250}, {0.5, 0.5}, {12, 12}, {12.5}};
    QCOMPARE(model->seriesCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(model->seriesName(i), names.at(i));
        QList<double> shown;
        for (const QPointF &point : model->series(i).points())
            shown << point.y();
        QCOMPARE(shown, values.at(i));
    }
    // A row stands for an answer, not for a value: two answers to :MEAS:ALL? and one to
    // :MEAS:VOLT? make 3. The answer to *IDN? leaves no row.
    QCOMPARE(model->record().rowCount(), qint64(3));

    // The chart draws them, with the legend naming command and position; "12.50 V" has a unit
    // and its axis of its own.
    QTRY_COMPARE(lines(), names);
    for (int i = 0; i < names.size(); ++i)
        QTRY_COMPARE(drawnPoints(names.at(i)), values.at(i).size());
    auto *legend = child<QListWidget>("legend");
    QCOMPARE(legend->count(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(legend->item(i)->text(), names.at(i));
    QVERIFY(axisTitled(QStringLiteral("V")));
    // The values without a unit share an axis with this title.
    QVERIFY(axisTitled(QStringLiteral("Value")));
    QVERIFY(axisTitled(QStringLiteral("V"))->categoriesLabels().constLast().endsWith(QLatin1String(" V")));
}

void TestPlotWindow::fixedValueRange()
{
    window->setCommands({":MEAS:VOLT?"});
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("10"), at);
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("20"), at.addSecs(1));
    // The upper limit of 100 leaves room for some margin around 10 to 20 but fails a range that
    // has nothing to do with the values.
    QTRY_VERIFY(valueAxis()->min() <= 10 && valueAxis()->max() >= 20 && valueAxis()->max() < 100);

    auto *fixed = child<QCheckBox>("fixedRange");
    auto *low = child<QLineEdit>("rangeLow");
    auto *high = child<QLineEdit>("rangeHigh");
    fixed->setChecked(true);
    low->setText(QStringLiteral("-5"));
    high->setText(QStringLiteral("5E+00"));
    // setText() does not emit editingFinished, so the signal is raised by hand. Doing it for one
    // field is enough: both limits are in effect right after it.
    QMetaObject::invokeMethod(high, "editingFinished");
    QCOMPARE(valueAxis()->min(), -5.0);
    QCOMPARE(valueAxis()->max(), 5.0);

    // New values beyond the range leave it alone.
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("500"), at.addSecs(2));
    // Waiting for the third point makes sure a redraw with the new value has taken place;
    // otherwise an unchanged maximum would prove nothing.
    QTRY_COMPARE(drawnPoints(lines().first()), 3);
    QCOMPARE(valueAxis()->max(), 5.0);

    // A range that is no range is refused with a message; the values decide meanwhile.
    low->setText(QStringLiteral("7"));
    QMetaObject::invokeMethod(low, "editingFinished");
    QVERIFY(child<QLabel>("message")->text().startsWith(QLatin1String("A fixed range needs a lowest value below the highest value")));
    fixed->setChecked(false);
    // With the fixed range off, the 500 that was held back from the axis counts at once.
    QVERIFY(valueAxis()->max() >= 500);
}

void TestPlotWindow::pauseFreezesTheDrawingOnly()
{
    window->setCommands({":MEAS:VOLT?"});
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("1"), at);
    QTRY_COMPARE(lines().size(), 1);
    // One point has to be on the chart before the pause, as the later comparison expects exactly
    // that one to remain.
    QTRY_COMPARE(drawnPoints(lines().first()), 1);

    auto *pause = child<QPushButton>("pause");
    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("Resume"));
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("2"), at.addSecs(1));
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("3"), at.addSecs(2));
    // The wait must span more than one refresh, or the old drawing would still be there even
    // without a pause.
    QTest::qWait(600); // three refresh periods
    QCOMPARE(drawnPoints(lines().first()), 1);
    // Answers go on being recorded during the pause: the model has 3 while the chart shows 1.
    QCOMPARE(window->model()->series(0).appendedCount(), qint64(3));

    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("Pause"));
    // Compared without waiting: resuming draws the two missed points at once rather than on the
    // next refresh.
    QCOMPARE(drawnPoints(lines().first()), 3);
}

void TestPlotWindow::clearEmptiesThePlot()
{
    window->setCommands({":MEAS:ALL?"});
    window->addAnswer(QStringLiteral(":MEAS:ALL?"), QStringLiteral("1,2,3"), at);
    QTRY_COMPARE(lines().size(), 3);

    child<QPushButton>("clear")->click();
    QCOMPARE(window->model()->seriesCount(), 0);
    QCOMPARE(window->model()->record().rowCount(), qint64(0));
    QCOMPARE(lines().size(), 0);
    QCOMPARE(child<QListWidget>("legend")->count(), 0);
    // Clearing removes the data but keeps the named commands, which is why the next answer is
    // plotted without naming its command again.
    QCOMPARE(window->commands(), QStringList{":MEAS:ALL?"});

    window->addAnswer(QStringLiteral(":MEAS:ALL?"), QStringLiteral("4"), at.addSecs(1));
    // Series arise from the values that arrive: after the clear, an answer with one value makes
    // one series, not the three there were before.
    QTRY_COMPARE(lines().size(), 1);
    QTRY_COMPARE(drawnPoints(lines().first()), 1);
}

void TestPlotWindow::readoutShowsTheNearestPoint()
{
    window->setCommands({":MEAS:VOLT?", ":MEAS:CURR?"});
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("100 mV"), at);
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("200 mV"), at.addSecs(10));
    // The ampere point lies halfway in time between the two volt points and on an axis of its own,
    // so finding it needs the right axis as well as the right time.
    window->addAnswer(QStringLiteral(":MEAS:CURR?"), QStringLiteral("3.2E-12 A"), at.addSecs(5));
    QTRY_COMPARE(drawnPoints(QStringLiteral(":MEAS:VOLT? value 1")), 2);
    QTRY_COMPARE(drawnPoints(QStringLiteral(":MEAS:CURR? value 1")), 1);

    // A few pixels beside each point, the readout names that point: time, series, value with unit.
    QLineSeries *volts = segments(QStringLiteral(":MEAS:VOLT? value 1")).first();
    QLineSeries *amperes = segments(QStringLiteral(":MEAS:CURR? value 1")).first();
    const QString second = at.addSecs(10).toString(QStringLiteral("hh:mm:ss.zzz"));
    const QString middle = at.addSecs(5).toString(QStringLiteral("hh:mm:ss.zzz"));
    // The chart lays out a new axis on its next turn.
    QTRY_VERIFY(chart()->mapToPosition(amperes->at(0), amperes) != chart()->plotArea().topLeft());
    // The position is taken from the drawn point itself, so the test need not know in which prefix
    // the chart keeps its values.
    sendMouse(QEvent::MouseMove, viewPoint(volts->at(1), volts) + QPoint(-3, 2), Qt::NoButton, Qt::NoButton);
    QCOMPARE(child<QLabel>("cursorValue")->text(), second + QStringLiteral("  :MEAS:VOLT? value 1: 200 mV"));
    sendMouse(QEvent::MouseMove, viewPoint(amperes->at(0), amperes) + QPoint(2, -3), Qt::NoButton, Qt::NoButton);
    // The readout picks its own prefix: 3.2E-12 A as answered becomes 3.2 pA.
    QCOMPARE(child<QLabel>("cursorValue")->text(), middle + QStringLiteral("  :MEAS:CURR? value 1: 3.2 pA"));

    // Leaving the chart has to empty the readout, or it would go on naming a point the mouse no
    // longer shows.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(child<QChartView>("chartView")->viewport(), &leave);
    QVERIFY(child<QLabel>("cursorValue")->text().isEmpty());
}

void TestPlotWindow::exportFromTheWindow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("plot.csv"));

    window->setCommands({":MEAS:ALL?"});
    for (int i = 0; i < 1000; ++i)
        window->addAnswer(QStringLiteral(":meas:all?"), QStringLiteral("%1,%2").arg(i).arg(-i), at.addMSecs(100 * i));

    QSignalSpy finished(window, &PlotWindow::exportFinished);
    window->exportCsv(fileName);
    // The export may have ended before this line. wait() looks for a further signal, so the count
    // has to be checked first.
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QString message = QStringLiteral("Exported 1000 row(s) to '%1'.").arg(QDir::toNativeSeparators(fileName));
    QCOMPARE(finished.at(0).at(1).toString(), message);
    QCOMPARE(child<QLabel>("message")->text(), message);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    QCOMPARE(rows.size(), 1002); // the header, 1000 rows and what follows the last line end
    // Splitting at the line feed leaves the carriage return on each line, so the lines end in CR
    // LF. The names again carry the position of the value in the answer.
    QCOMPARE(rows.at(0), QByteArray("time,:MEAS:ALL? value 1,:MEAS:ALL? value 2\r"));
    // Row 0 is the header, so the answer with i = 999 stands in row 1000.
    QVERIFY(rows.at(1000).endsWith(",999,-999\r"));

    // A folder that is not there: a clear message, in red.
    window->exportCsv(folder.filePath(QStringLiteral("missing/plot.csv")));
    QVERIFY(finished.count() == 2 || finished.wait(20000));
    // The spy keeps both exports; index 1 is the second, which failed.
    QCOMPARE(finished.at(1).at(0).toBool(), false);
    QVERIFY(child<QLabel>("message")->text().startsWith(QLatin1String("Could not export to '")));
}

// Special values in a series beside a series of readings around 1e-12: gaps in the line, marks at
// the axis edge, no part in the range, and the readout tells them by their text.
void TestPlotWindow::specialValuesAreGapsAndMarked()
{
    window->setCommands({":MEAS:VOLT?", ":MEAS:CURR?"});
    // The odd places and the last hold the special values: indices 1, 3, 5, 6 and 8. Some lack the
    // unit, yet they belong to the volt series, for a series is set by command and position.
    const QStringList answers{"1 V", "9.91E+37", "2 V", "+9.9E+37", "3 V", "-9.9E+37 V", "NAN", "4 V", "inf"};
    for (int i = 0; i < answers.size(); ++i) {
        window->addAnswer(QStringLiteral(":MEAS:VOLT?"), answers.at(i), at.addSecs(i));
        // Gives 1 to 1.8 picoamperes, a reading at each of the same times, so this line has no
        // gap.
        window->addAnswer(QStringLiteral(":MEAS:CURR?"), QStringLiteral("%1E-12 A").arg(1 + i * 0.1), at.addSecs(i));
    }
    const QString volts = QStringLiteral(":MEAS:VOLT? value 1");
    QTRY_COMPARE(drawnPoints(volts), 4);
    QCOMPARE(drawnPoints(QStringLiteral(":MEAS:CURR? value 1")), answers.size());

    // Four readings in three runs: "1 V" | "2 V" | "3 V" | "4 V" with gaps between.
    int runs = 0;
    for (QLineSeries *segment : segments(volts))
        runs += segment->count() > 0 ? 1 : 0;
    QCOMPARE(runs, 4);

    QCategoryAxis *voltAxis = axisTitled(QStringLiteral("V"));
    QCategoryAxis *ampereAxis = axisTitled(QStringLiteral("A"));
    QVERIFY(voltAxis && ampereAxis);
    // One 9.9E+37 taken into the range would push the maximum far beyond 5 and flatten the
    // readings to a line.
    QVERIFY2(voltAxis->min() > 0.5 && voltAxis->max() < 5, qPrintable(QString::number(voltAxis->max())));
    // The axis measures in picoamperes: Qt Charts draws nothing on a range below 1e-12.
    QVERIFY(ampereAxis->min() > 0.5 && ampereAxis->max() < 2.5);
    for (const QString &label : ampereAxis->categoriesLabels())
        QVERIFY2(label.endsWith(QLatin1String(" pA")) && label.size() < 10, qPrintable(label));
    for (const QString &label : voltAxis->categoriesLabels())
        QVERIFY2(label.endsWith(QLatin1String(" V")) && label.size() < 10, qPrintable(label));

    // Five marks: at the top for "not a number" and upward overflow, at the bottom for downward.
    QScatterSeries *specials = marks(volts);
    QVERIFY(specials);
    QCOMPARE(specials->count(), 5);
    // A mark has the time of its answer but the axis limit as its height, so it stays in view
    // whatever the range is. Mark 0 is the answer at 1 s, mark 2 the one at 5 s.
    QCOMPARE(specials->at(0), QPointF(qreal(at.addSecs(1).toMSecsSinceEpoch()), voltAxis->max()));
    QCOMPARE(specials->at(2), QPointF(qreal(at.addSecs(5).toMSecsSinceEpoch()), voltAxis->min()));

    sendMouse(QEvent::MouseMove, viewPoint(specials->at(0), specials), Qt::NoButton, Qt::NoButton);
    // The readout must tell what was answered, not the height at which the mark is drawn.
    QCOMPARE(child<QLabel>("cursorValue")->text(),
             at.addSecs(1).toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral("  :MEAS:VOLT? value 1: 9.91E+37 (not a number)"));
    sendMouse(QEvent::MouseMove, viewPoint(specials->at(2), specials), Qt::NoButton, Qt::NoButton);
    QVERIFY2(child<QLabel>("cursorValue")->text().endsWith(QLatin1String(": -9.9E+37 (overflow downwards)")),
             qPrintable(child<QLabel>("cursorValue")->text()));
}

// The title is the base unit and the label end the prefixed one. The space at its start matters: a
// label "12.5 mV" ends with "V" but not with " V".
void TestPlotWindow::eachUnitHasItsScale_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("labelEnd");

    QTest::newRow("millivolts") << QStringList{"12.5 mV", "13.5 mV"} << "V" << " mV";
    QTest::newRow("picoamperes without unit prefix written") << QStringList{"3.2E-12 A", "3.4E-12 A"} << "A" << " pA";
    QTest::newRow("gigaohms") << QStringList{"1.1 GOhm", "1.3 GOhm"} << "Ohm" << " GOhm";
    QTest::newRow("femtoamperes") << QStringList{"1e-15 A", "3e-15 A"} << "A" << " fA";
    QTest::newRow("petahertz") << QStringList{"1e15 Hz", "3e15 Hz"} << "Hz" << " PHz";
    QTest::newRow("no unit around 1e-12") << QStringList{"1e-12", "2e-12"} << "Value" << " p";
}

// The automatic range and the tick labels from 1e-15 to 1e+15: every label of the axis in the
// same prefix and unit, none alike.
void TestPlotWindow::eachUnitHasItsScale()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, title);
    QFETCH(QString, labelEnd);

    window->setCommands({":MEAS?"});
    // The answers lie one second apart, so each row draws a line of two points.
    for (int i = 0; i < answers.size(); ++i)
        window->addAnswer(QStringLiteral(":MEAS?"), answers.at(i), at.addSecs(i));
    QTRY_COMPARE(drawnPoints(QStringLiteral(":MEAS? value 1")), answers.size());
    QCategoryAxis *axis = axisTitled(title);
    QVERIFY(axis);
    const QStringList labels = axis->categoriesLabels();
    // With fewer than two labels, the checks that all are alike in unit and differ in number would
    // pass without saying anything.
    QVERIFY2(labels.size() >= 2, qPrintable(labels.join(" | ")));
    for (const QString &label : labels)
        QVERIFY2(label.endsWith(labelEnd) && label.size() <= 12, qPrintable(labels.join(" | ")));
    // A set drops duplicates, so its size falls short if rounding made two ticks read the same,
    // such as two labels "3.2 pA".
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
}

void TestPlotWindow::logarithmicAxisTakesZeroAndBelowAsGaps()
{
    window->setCommands({":MEAS:CURR?"});
    // Readings over 30 decades, with a zero and a negative value between them, neither of which
    // has a logarithm.
    const QStringList answers{"1e-15 A", "1e-9 A", "0 A", "1e-3 A", "-5 A", "1e15 A"};
    for (int i = 0; i < answers.size(); ++i)
        window->addAnswer(QStringLiteral(":MEAS:CURR?"), answers.at(i), at.addSecs(i));
    const QString name = QStringLiteral(":MEAS:CURR? value 1");
    QTRY_COMPARE(drawnPoints(name), answers.size());

    child<QCheckBox>("logScale")->setChecked(true);
    // Of the six values, 0 and -5 are gone: 4 remain. The switch redraws at once, so no wait is
    // needed.
    QCOMPARE(drawnPoints(name), 4);
    QCategoryAxis *axis = axisTitled(QStringLiteral("A"));
    const QStringList labels = axis->categoriesLabels();
    // On this scale the labels have different prefixes, unlike on the linear one, since a single
    // prefix could not cover femto to peta readably.
    QVERIFY2(labels.contains(QStringLiteral("1 fA")) && labels.contains(QStringLiteral("1 nA"))
                 && labels.contains(QStringLiteral("1 PA")),
             qPrintable(labels.join(" | ")));

    child<QCheckBox>("logScale")->setChecked(false);
    QCOMPARE(drawnPoints(name), answers.size());
    // The pointer was fetched while the scale was logarithmic, so this relies on the switch
    // keeping the same axis object.
    QVERIFY2(axis->categoriesLabels().constLast().endsWith(QLatin1String(" PA")), qPrintable(axis->categoriesLabels().join(" | ")));
}

// 32 values in one answer: 32 entries in a legend that scrolls, 32 colours, and a click on an
// entry hides its series (and its values leave the range) until the next click.
void TestPlotWindow::legendFor32Series()
{
    window->setCommands({":MEAS:ALL?"});
    QStringList values;
    for (int i = 1; i <= 32; ++i)
        values << QString::number(i);
    // Lifts the last value far above the other 31, so that hiding its series shows in the range.
    values[31] = QStringLiteral("100");
    window->addAnswer(QStringLiteral(":MEAS:ALL?"), values.join(QLatin1Char(',')), at);
    window->addAnswer(QStringLiteral(":MEAS:ALL?"), values.join(QLatin1Char(',')), at.addSecs(1));
    QTRY_COMPARE(lines().size(), 32);

    auto *legend = child<QListWidget>("legend");
    QCOMPARE(legend->count(), 32);
    QTRY_VERIFY2(legend->verticalScrollBar()->maximum() > 0, "the legend scrolls");
    QSet<QRgb> colours;
    // Compares the colours really drawn, and 32 different ones are needed to tell the lines apart.
    for (const QString &name : lines())
        colours.insert(segments(name).first()->pen().color().rgb());
    QCOMPARE(colours.size(), 32);

    QListWidgetItem *last = legend->item(31);
    QCOMPARE(last->text(), QStringLiteral(":MEAS:ALL? value 32"));
    QTRY_VERIFY(valueAxis()->max() >= 100);
    // The click position is the entry's place in the viewport; without scrolling, the last entry
    // would lie outside the visible part.
    legend->scrollToItem(last);
    QTest::mouseClick(legend->viewport(), Qt::LeftButton, Qt::NoModifier, legend->visualItemRect(last).center());
    QCOMPARE(last->checkState(), Qt::Unchecked);
    QVERIFY(!segments(last->text()).first()->isVisible());
    // Without the 100 the largest value is 31, and 40 leaves room for a margin.
    QVERIFY2(valueAxis()->max() < 40, qPrintable(QString::number(valueAxis()->max())));

    QTest::mouseClick(legend->viewport(), Qt::LeftButton, Qt::NoModifier, legend->visualItemRect(last).center());
    QCOMPARE(last->checkState(), Qt::Checked);
    QVERIFY(segments(last->text()).first()->isVisible());
    QVERIFY(valueAxis()->max() >= 100);
}

// A rectangle zooms in, the wheel zooms, the middle button moves; new values leave the view
// alone until "Reset view"; "Follow the last" shows only the last minutes.
void TestPlotWindow::zoomMoveFollowAndReset()
{
    window->setCommands({":MEAS:VOLT?"});
    for (int i = 0; i <= 180; ++i)
        window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("%1 V").arg(i), at.addSecs(i));
    QTRY_COMPARE(drawnPoints(QStringLiteral(":MEAS:VOLT? value 1")), 181);
    const qint64 first = at.toMSecsSinceEpoch();
    const qint64 last = at.addSecs(180).toMSecsSinceEpoch();
    // The time axis runs exactly from the first point to the last, with no margin, which the
    // comparisons of spans below build on.
    QCOMPARE(timeAxis()->min().toMSecsSinceEpoch(), first);
    QCOMPARE(timeAxis()->max().toMSecsSinceEpoch(), last);

    auto *view = child<QChartView>("chartView");
    const QRectF area = chart()->plotArea();
    // Takes fractions of the plot area, so 0.5, 0.5 is its middle whatever the window size. The
    // area was read once, before any zoom.
    auto viewAt = [&](double fx, double fy) {
        return view->mapFromScene(chart()->mapToScene(QPointF(area.left() + fx * area.width(), area.top() + fy * area.height())));
    };
    // A drag from a quarter to three quarters in both directions covers half of each axis.
    sendMouse(QEvent::MouseButtonPress, viewAt(0.25, 0.25), Qt::LeftButton, Qt::LeftButton);
    sendMouse(QEvent::MouseMove, viewAt(0.5, 0.5), Qt::NoButton, Qt::LeftButton);
    sendMouse(QEvent::MouseMove, viewAt(0.75, 0.75), Qt::NoButton, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, viewAt(0.75, 0.75), Qt::LeftButton, Qt::NoButton);
    const qint64 zoomedSpan = timeAxis()->max().toMSecsSinceEpoch() - timeAxis()->min().toMSecsSinceEpoch();
    // Half of 180 s is 90 s; 5 s are allowed because pixels are coarser than milliseconds.
    QVERIFY2(qAbs(zoomedSpan - (last - first) / 2) < 5000, qPrintable(QString::number(zoomedSpan)));
    QVERIFY2(valueAxis()->max() - valueAxis()->min() < 110, qPrintable(QString::number(valueAxis()->max())));
    for (const QString &label : axisTitled(QStringLiteral("V"))->categoriesLabels()) {
        // Takes the number before the space, "60 V" giving 60. It can be compared with the axis
        // directly as long as the labels have no prefix, which holds for these values.
        const double tick = label.section(QLatin1Char(' '), 0, 0).toDouble();
        QVERIFY2(tick >= valueAxis()->min() && tick <= valueAxis()->max(), qPrintable(label));
    }

    // New values and a redraw keep the zoomed view.
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("500 V"), at.addSecs(181));
    QTRY_COMPARE(drawnPoints(QStringLiteral(":MEAS:VOLT? value 1")), 182);
    QCOMPARE(timeAxis()->max().toMSecsSinceEpoch() - timeAxis()->min().toMSecsSinceEpoch(), zoomedSpan);

    // The wheel zooms in further; the middle button moves the view.
    QWheelEvent wheel(QPointF(viewAt(0.5, 0.5)), QPointF(view->viewport()->mapToGlobal(viewAt(0.5, 0.5))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    const qint64 wheelSpan = timeAxis()->max().toMSecsSinceEpoch() - timeAxis()->min().toMSecsSinceEpoch();
    QVERIFY2(wheelSpan < zoomedSpan * 0.9, qPrintable(QString::number(wheelSpan)));
    const qint64 before = timeAxis()->min().toMSecsSinceEpoch();
    sendMouse(QEvent::MouseButtonPress, viewAt(0.5, 0.5), Qt::MiddleButton, Qt::MiddleButton);
    // Drags by a fifth of the width to the left.
    sendMouse(QEvent::MouseMove, viewAt(0.3, 0.5), Qt::NoButton, Qt::MiddleButton);
    sendMouse(QEvent::MouseButtonRelease, viewAt(0.3, 0.5), Qt::MiddleButton, Qt::NoButton);
    QVERIFY2(timeAxis()->min().toMSecsSinceEpoch() > before, "dragged to the left, the view shows later times");

    child<QPushButton>("resetView")->click();
    QCOMPARE(timeAxis()->min().toMSecsSinceEpoch(), first);
    // The reset takes in the answer added while zoomed, so the end is one second later than at the
    // start.
    QCOMPARE(timeAxis()->max().toMSecsSinceEpoch(), last + 1000);
    QVERIFY(valueAxis()->max() >= 500);

    // The last minute: from 2:01 to 3:01, values 121 to 181 and the 500.
    child<QSpinBox>("followMinutes")->setValue(1);
    QCOMPARE(timeAxis()->min().toMSecsSinceEpoch(), last + 1000 - 60000);
    QCOMPARE(timeAxis()->max().toMSecsSinceEpoch(), last + 1000);
    // The values before 2:01 must not count in the range: with them, the minimum would be near 0
    // instead of near 121.
    QVERIFY2(valueAxis()->min() > 100, qPrintable(QString::number(valueAxis()->min())));
}

// Widgets need a QApplication, which this macro creates. The moc file is included after it because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestPlotWindow)
#include "tst_plotwindow.moc"
