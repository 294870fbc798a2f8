// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotwindow.h"
#include "ui_plotwindow.h"

#include "csvwriter.h"
#include "engineering.h"
#include "plotmodel.h"
#include "plotrecord.h"

#include <QDateTime>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <algorithm>
#include <cmath>
#include <limits>

#ifdef QT_CHARTS_USE_NAMESPACE
// Shows the series of a PlotModel as a live chart with a clickable legend, zooming and panning,
// and exports the record in a thread of its own. Answers go into the model, whose signals add
// lines and start a short timer; refresh() then redraws the lines whose revision changed and fits
// the axes. lines and drawnRevisions run parallel to the model's series, index for index.
// settingRanges marks range changes made by the code; other changes set viewMoved, which stops the
// automatic fitting until something resets it.
QT_CHARTS_USE_NAMESPACE
#endif

namespace {

const int refreshMsecs = 200;
// The product is computed as int before it is widened: 86,400,000 fits, but the same expression
// for 25 days would overflow.
const qint64 dayMsecs = 24 * 3600 * 1000;
// Runs between gaps drawn as lines of their own; beyond this the rest of a series is one run.
const int maxSegments = 200;
// Zooming out uses the reciprocal, 0.8, so one step out undoes one step in.
const double wheelZoomStep = 1.25;

// 32 colours told apart on a white ground, in an order that keeps neighbours unlike.
const char *const seriesColours[] = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
    "#bcbd22", "#17becf", "#393b79", "#e6550d", "#31a354", "#843c39", "#7b4173", "#636363",
    "#aec7e8", "#ffbb78", "#98df8a", "#ff9896", "#c5b0d5", "#c49c94", "#f7b6d2", "#000000",
    "#dbdb8d", "#9edae5", "#637939", "#8c6d31", "#3182bd", "#756bb1", "#b15928", "#00a087"};
const int paletteSize = int(sizeof seriesColours / sizeof seriesColours[0]);

QString timeText(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("hh:mm:ss.zzz"));
}

// Reads with a decimal point whatever the system's locale, as the validator of the limit fields
// does. Infinities and NaN are refused even where they parse, since an axis cannot span them.
bool readLimit(const QString &text, double *value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*value);
}

// Meant for values that are not finite; the sign of an infinity tells the direction of the
// overflow.
QString specialName(double value)
{
    if (std::isnan(value))
        return QCoreApplication::translate("PlotWindow", "not a number");
    return value > 0 ? QCoreApplication::translate("PlotWindow", "overflow upwards")
                     : QCoreApplication::translate("PlotWindow", "overflow downwards");
}

// The count that picks a plural form in tr(); a record never holds more rows than an int counts.
int pluralCount(qint64 count)
{
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
}

} // namespace

// One export: runs in the export thread, read by the window once that thread has ended.
struct PlotWindow::ExportJob
{
    explicit ExportJob(const QVector<CsvWriter::Column> &columns) : writer(columns) {}

    // Opened in the window's thread before the export starts, then read by the export thread.
    std::unique_ptr<PlotRecordReader> rows;
    CsvWriter writer;
    QString fileName;
    // Written by the export thread and read after wait(), so it needs no lock.
    bool ok = false;
};

PlotWindow::PlotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(new Ui_PlotWindow)
    , plotModel(new PlotModel(this))
    , chart(new QChart)
    , chartView(nullptr)
    , timeAxis(new QDateTimeAxis)
    , refreshTimer(new QTimer(this))
{
    // This has to come first: axisFor() below reads the logarithmic box through labelAxis(), and
    // the chart view is created inside chartPlace.
    ui->setupUi(this);

    // The list beside the chart is the legend: it scrolls, and a click hides a series.
    chart->legend()->hide();
    timeAxis->setTitleText(tr("Time of day"));
    timeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    chart->addAxis(timeAxis, Qt::AlignBottom);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now), QDateTime::fromMSecsSinceEpoch(now + 60000));
    // Connected after the first setRange(), so the starting range of one minute does not count as
    // a move by the operator.
    connect(timeAxis, &QDateTimeAxis::rangeChanged, this, [this] {
        if (!settingRanges)
            viewMoved = true;
    });
    axisFor(QString());

    // The view takes ownership of the chart, and the chart owns the axes and series added to it.
    chartView = new QChartView(chart, ui->chartPlace);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing, false);
    chartView->setRubberBand(QChartView::RectangleRubberBand);
    chartView->setFocusPolicy(Qt::StrongFocus);
    chartView->setMouseTracking(true);
    // Two filters are needed: key presses go to the view, which has the focus, while mouse and
    // wheel events go to its viewport.
    chartView->installEventFilter(this);
    chartView->viewport()->installEventFilter(this);
    ui->chartLayout->addWidget(chartView);

    auto *limitValidator = new QDoubleValidator(this);
    limitValidator->setLocale(QLocale::c());
    ui->rangeLow->setValidator(limitValidator);
    ui->rangeHigh->setValidator(limitValidator);
    ui->rangeLow->setEnabled(false);
    ui->rangeHigh->setEnabled(false);

    refreshTimer->setSingleShot(true);
    refreshTimer->setInterval(refreshMsecs);
    connect(refreshTimer, &QTimer::timeout, this, &PlotWindow::refresh);
    connect(plotModel, &PlotModel::seriesAdded, this, &PlotWindow::addSeries);
    connect(plotModel, &PlotModel::pointsAdded, this, &PlotWindow::scheduleRefresh);
    connect(plotModel, &PlotModel::cleared, this, &PlotWindow::removeAllSeries);
    connect(plotModel, &PlotModel::warning, this, [this](const QString &text) { showMessage(text, true); });
}

PlotWindow::~PlotWindow()
{
    // A QThread must not be destroyed while it runs, so the export is cancelled and waited for.
    // exportJob is set whenever exportThread is: exportCsv() sets both and exportEnded() gives
    // both up.
    if (exportThread) {
        exportJob->writer.cancel();
        exportThread->wait();
        delete exportThread;
    }
    delete ui;
}

QStringList PlotWindow::commands() const
{
    return plotModel->commands();
}

// The list is filled from the model and not from the argument, so it shows the names as the model
// holds them.
void PlotWindow::setCommands(const QStringList &commands)
{
    plotModel->setCommands(commands);
    fillCommandList();
}

void PlotWindow::fillCommandList()
{
    ui->commandList->clear();
    ui->commandList->addItems(plotModel->commands());
}

void PlotWindow::addAnswer(const QString &command, const QString &answer, const QDateTime &time)
{
    // An invalid time is replaced by the current one, so the values still get a place on the time
    // axis.
    plotModel->addAnswer(command, answer,
                         time.isValid() ? time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch());
}

void PlotWindow::addAnswerNow(const QString &command, const QString &answer)
{
    plotModel->addAnswer(command, answer, QDateTime::currentMSecsSinceEpoch());
}

void PlotWindow::on_addCommand_clicked()
{
    const QString command = ui->commandEdit->text().trimmed();
    if (command.isEmpty())
        return;
    // An empty command has been turned away above, so a refusal here means that the command is
    // named already.
    if (!plotModel->addCommand(command)) {
        showMessage(tr("'%1' is plotted already.").arg(command));
        return;
    }
    fillCommandList();
    ui->commandEdit->clear();
    showMessage(tr("Answers to '%1' are plotted from now on.").arg(command));
}

void PlotWindow::on_commandEdit_returnPressed()
{
    on_addCommand_clicked();
}

void PlotWindow::on_removeCommand_clicked()
{
    const QList<QListWidgetItem *> selected = ui->commandList->selectedItems();
    for (const QListWidgetItem *item : selected)
        plotModel->removeCommand(item->text());
    // Refilling deletes the list's items, so it has to wait until the loop is done with the
    // selected ones.
    fillCommandList();
}

// Returns the value axis of a unit and creates it at the first request, so series with the same
// unit share one. New axes alternate between the sides by the number already there: the first goes
// left, the second right, the third left again.
QCategoryAxis *PlotWindow::axisFor(const QString &unit)
{
    QCategoryAxis *axis = valueAxes.value(unit);
    if (axis)
        return axis;
    axis = new QCategoryAxis;
    // With its label on the value, the end of a category serves as a tick: the text stands at that
    // value and not in the middle of the interval.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setTitleText(unit.isEmpty() ? tr("Value") : unit);
    chart->addAxis(axis, valueAxes.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    // Inserted before labelAxis() is called, which finds the unit by looking the axis up in
    // valueAxes.
    valueAxes.insert(unit, axis);
    settingRanges = true;
    axis->setRange(0, 1);
    settingRanges = false;
    labelAxis(axis);
    connect(axis, &QValueAxis::rangeChanged, this, [this, axis] {
        if (settingRanges)
            return;
        // Zoomed or moved by the operator: new labels for the new range.
        viewMoved = true;
        labelAxis(axis);
        placeMarks();
    });
    return axis;
}

QLineSeries *PlotWindow::newSegment(const Line &line)
{
    auto *segment = new QLineSeries(chart);
    segment->setName(line.legendItem ? line.legendItem->text() : QString());
    // The series must belong to the chart before axes can be attached to it.
    chart->addSeries(segment);
    // One pixel wide: wider lines go through the painter's slow stroker, which made each redraw
    // of a long run cost ten milliseconds.
    QPen pen(line.colour);
    pen.setWidth(1);
    segment->setPen(pen);
    segment->attachAxis(timeAxis);
    if (line.axis)
        segment->attachAxis(line.axis);
    // A segment may be added while its line is hidden, so it takes over the line's state.
    segment->setVisible(line.visible);
    return segment;
}

void PlotWindow::addSeries(int index)
{
    // Both vectors grow together; refresh() indexes them with the same number.
    if (lines.size() <= index) {
        lines.resize(index + 1);
        drawnRevisions.resize(index + 1);
    }
    Line &line = lines[index];
    // Colours repeat after the palette's end: index 32 gets the colour of index 0.
    line.colour = QColor(QLatin1String(seriesColours[index % paletteSize]));
    line.unit = plotModel->series(index).unit();
    // The unit may still be empty here. refresh() moves the line to another axis once the series
    // has its unit.
    line.axis = axisFor(line.unit);

    QPixmap swatch(12, 12);
    swatch.fill(line.colour);
    line.legendItem = new QListWidgetItem(QIcon(swatch), plotModel->seriesName(index), ui->legend);
    // Not user-checkable: a click anywhere on the entry toggles it (on_legend_itemClicked).
    line.legendItem->setFlags(Qt::ItemIsEnabled);
    line.legendItem->setCheckState(Qt::Checked);
    line.legendItem->setData(Qt::UserRole, index);

    // The legend entry has to exist by now, since the segment takes its name from it. This first
    // segment stays as long as the line does, and showNearest() relies on it to map coordinates.
    line.segments.append(newSegment(line));
    line.marks = new QScatterSeries(chart);
    line.marks->setName(line.legendItem->text());
    line.marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    line.marks->setMarkerSize(9);
    line.marks->setColor(line.colour);
    line.marks->setBorderColor(line.colour);
    chart->addSeries(line.marks);
    line.marks->attachAxis(timeAxis);
    line.marks->attachAxis(line.axis);
    // Revisions count up from 0, so the largest number stands for "not drawn" and makes the next
    // refresh() draw the line. Other methods use the same value to force a redraw.
    drawnRevisions[index] = std::numeric_limits<quint64>::max();
}

void PlotWindow::removeAllSeries()
{
    // This deletes the chart's series objects, so the pointers kept in lines are dropped right
    // after it.
    chart->removeAllSeries();
    lines.clear();
    drawnRevisions.clear();
    ui->legend->clear();
    ui->cursorValue->clear();
    // Runs after lines is empty, as an axis counts as used while a line refers to it. The axis
    // without unit is kept, and clearing axisScales returns it to a scale of 1.
    removeUnusedAxes();
    axisScales.clear();
    viewMoved = false;
    scheduleRefresh();
}

// Moves a line's segments and marks to another value axis. The old axis is detached first, so that
// the series are measured against one value axis and not two.
void PlotWindow::attachTo(Line *line, QCategoryAxis *axis)
{
    if (line->axis == axis)
        return;
    for (QLineSeries *segment : qAsConst(line->segments)) {
        segment->detachAxis(line->axis);
        segment->attachAxis(axis);
    }
    line->marks->detachAxis(line->axis);
    line->marks->attachAxis(axis);
    line->axis = axis;
}

void PlotWindow::removeUnusedAxes()
{
    for (auto it = valueAxes.begin(); it != valueAxes.end();) {
        const QCategoryAxis *axis = it.value();
        const bool used = std::any_of(lines.cbegin(), lines.cend(), [axis](const Line &line) { return line.axis == axis; });
        // The axis without unit stays while nothing is plotted, so the chart has a value axis.
        if (used || (lines.isEmpty() && it.key().isEmpty())) {
            ++it;
            continue;
        }
        // removeAxis() hands ownership back, so the axis is deleted here. Its scale goes first:
        // the table is keyed by address, and a later axis at the same address would inherit it.
        chart->removeAxis(it.value());
        axisScales.remove(it.value());
        delete it.value();
        it = valueAxes.erase(it);
    }
}

void PlotWindow::scheduleRefresh()
{
    // A running timer is left alone. Restarting it with each answer would put the redraw off for
    // as long as answers come faster than the interval.
    if (!refreshTimer->isActive())
        refreshTimer->start();
}

void PlotWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // refresh() does nothing while the window is hidden, so what arrived meanwhile is drawn now.
    refresh();
}

void PlotWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The lines were reduced for the old width.
    drawnRevisions.fill(std::numeric_limits<quint64>::max());
    scheduleRefresh();
}

// Converts a value in the plain unit to the axis's measure. Linear axes divide by their scale:
// 0.0125 at a scale of 0.001 is plotted at 12.5. Logarithmic axes plot the exponent: 1000 lies at
// 3. Zero and negative values have no logarithm and become NaN, which the callers treat as a gap;
// a NaN stays NaN in both cases.
double PlotWindow::plotted(double value, const QCategoryAxis *axis) const
{
    if (!ui->logScale->isChecked())
        return value / axisScales.value(axis, 1.0);
    return value > 0 ? std::log10(value) : std::numeric_limits<double>::quiet_NaN();
}

// The inverse of plotted(): 12.5 at a scale of 0.001 gives 0.0125, and 3 on a logarithmic axis
// gives 1000.
double PlotWindow::unplotted(double value, const QCategoryAxis *axis) const
{
    return ui->logScale->isChecked() ? std::pow(10.0, value) : value * axisScales.value(axis, 1.0);
}

void PlotWindow::updateScales()
{
    // Each axis measures in the prefix of the largest reading on it.
    QHash<const QCategoryAxis *, double> largest;
    for (int i = 0; i < lines.size(); ++i) {
        const PlotSeries &data = plotModel->series(i);
        if (data.readingCount() == 0)
            continue;
        // A new entry starts at 0 and grows over the axis's series, hidden ones included. Readings
        // from -3 to 2 count as 3. An axis without readings gets no entry and keeps its scale.
        double &size = largest[lines.at(i).axis];
        size = qMax(size, qMax(std::abs(data.minimum()), std::abs(data.maximum())));
    }
    for (auto it = largest.cbegin(); it != largest.cend(); ++it) {
        const double scale = Engineering::prefixScale(it.value());
        if (axisScales.value(it.key(), 1.0) == scale)
            continue;
        axisScales.insert(it.key(), scale);
        // The points already drawn were divided by the old scale, so the lines on this axis need
        // drawing again even without new values.
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).axis == it.key())
                drawnRevisions[i] = std::numeric_limits<quint64>::max();
        }
    }
}

void PlotWindow::refresh()
{
    // The drawn revisions stay behind while nothing is drawn, so the first refresh() after a pause
    // or on showing the window catches up by itself.
    if (!isVisible() || ui->pause->isChecked())
        return;
    // About two points per pixel column: more cannot be seen, and drawing costs per point.
    const int columns = qMax(100, int(chart->plotArea().width()));
    bool unitsChanged = false;
    for (int i = 0; i < lines.size(); ++i) {
        const PlotSeries &data = plotModel->series(i);
        Line &line = lines[i];
        if (line.unit != data.unit()) {
            // The first values had no unit: the series moves to its unit's axis.
            line.unit = data.unit();
            attachTo(&line, axisFor(line.unit));
            unitsChanged = true;
        }
    }
    // Removal waits until the loop has moved every line concerned, as several may leave the same
    // axis.
    if (unitsChanged)
        removeUnusedAxes();
    // Scales are settled before the drawing, because drawLine() divides by them, and after the
    // units, because they belong to the axes.
    updateScales();
    for (int i = 0; i < lines.size(); ++i) {
        if (drawnRevisions.at(i) != plotModel->series(i).revision()) {
            drawLine(i, columns);
            drawnRevisions[i] = plotModel->series(i).revision();
        }
    }
    updateAxes();
}

void PlotWindow::drawLine(int index, int columns)
{
    Line &line = lines[index];
    line.shown = plotModel->series(index).pointsForWidth(columns);

    // The runs between gaps, in the axis's measure; a value a logarithmic axis cannot show is a gap.
    QVector<QVector<QPointF>> runs(1);
    for (const QPointF &point : qAsConst(line.shown)) {
        const double y = plotted(point.y(), line.axis);
        if (std::isnan(y)) {
            // Gaps in a row start one new run, not several: 1, NaN, NaN, 2, 3 gives the runs {1}
            // and {2, 3}. Once maxSegments runs exist, later gaps are skipped and the line is
            // drawn across them.
            if (!runs.last().isEmpty() && runs.size() < maxSegments)
                runs.append(QVector<QPointF>());
            continue;
        }
        runs.last().append(QPointF(point.x(), y));
    }
    // Segments are added but not taken away; those beyond the current runs are emptied below and
    // can be used again.
    while (line.segments.size() < runs.size())
        line.segments.append(newSegment(line));
    for (int i = 0; i < line.segments.size(); ++i) {
        QLineSeries *segment = line.segments.at(i);
        const QVector<QPointF> run = i < runs.size() ? runs.at(i) : QVector<QPointF>();
        // A reading alone between two gaps is a dot.
        segment->setPointsVisible(run.size() == 1);
        segment->replace(run);
    }
}

void PlotWindow::updateAxes()
{
    // Done even when the operator has moved the view, since new special values need their marks
    // there too.
    placeMarks();
    if (viewMoved)
        return;

    bool any = false;
    qint64 first = 0;
    qint64 last = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const PlotSeries &data = plotModel->series(i);
        // Hidden lines do not stretch the time axis, though their values are still recorded.
        if (!lines.at(i).visible || data.appendedCount() == 0)
            continue;
        first = any ? qMin(first, data.firstTime()) : data.firstTime();
        last = any ? qMax(last, data.lastTime()) : data.lastTime();
        any = true;
    }
    if (!any)
        return;
    const int follow = ui->followMinutes->value();
    // Follows the newest values: with 5 minutes and data from minute 0 to 20, the axis starts at
    // 15. It does not start before the data, and 0 shows the whole time span.
    if (follow > 0)
        first = qMax(first, last - qint64(follow) * 60000);
    // A single point, or points close together, would leave the axis with hardly any width, so it
    // spans at least one second.
    if (last - first < 1000)
        last = first + 1000;

    // Without the flag, the rangeChanged handler would take this for a move by the operator and
    // stop the fitting.
    settingRanges = true;
    timeAxis->setFormat(last - first > dayMsecs ? QStringLiteral("dd.MM. hh:mm") : QStringLiteral("hh:mm:ss"));
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    settingRanges = false;

    // With unusable limits applyValueRange() returns false, and the axes are fitted to the values
    // as if no range were fixed.
    if (ui->fixedRange->isChecked() && applyValueRange())
        return;

    // Each axis spans the readings shown on it in the time shown; gaps and marks take no part.
    for (QCategoryAxis *axis : qAsConst(valueAxes)) {
        bool found = false;
        double lowest = 0;
        double highest = 0;
        for (const Line &line : qAsConst(lines)) {
            if (line.axis != axis || !line.visible)
                continue;
            // The reduced points are enough here, because thinning keeps the extremes.
            for (const QPointF &point : line.shown) {
                const double y = plotted(point.y(), axis);
                if (std::isnan(y) || point.x() < first || point.x() > last)
                    continue;
                lowest = found ? qMin(lowest, y) : y;
                highest = found ? qMax(highest, y) : y;
                found = true;
            }
        }
        // An axis with nothing to show in this time keeps the range it has.
        if (!found)
            continue;
        // Five percent of air on both sides: 10 to 20 becomes 9.5 to 20.5. Equal values would give
        // an empty range, so 5 alone becomes 4.75 to 5.25, and 0 becomes -1 to 1.
        double margin = (highest - lowest) * 0.05;
        if (!(margin > 0))
            margin = lowest != 0 ? std::abs(lowest) * 0.05 : 1.0;
        setValueRange(axis, lowest - margin, highest + margin);
    }
    // The marks sit at the ends of the ranges, which have just changed.
    placeMarks();
}

void PlotWindow::setValueRange(QCategoryAxis *axis, double low, double high)
{
    settingRanges = true;
    axis->setRange(low, high);
    settingRanges = false;
    // Called by hand, since the rangeChanged handler returns early while settingRanges is true. It
    // follows setRange() because the ticks are computed from the new ends.
    labelAxis(axis);
}

void PlotWindow::labelAxis(QCategoryAxis *axis)
{
    const QString unit = valueAxes.key(axis);
    const bool logarithmic = ui->logScale->isChecked();
    // About one tick per 50 pixels of height, from 2 to 10: a plot 400 pixels high asks for 8.
    const int count = qBound(2, int(chart->plotArea().height() / 50), 10);
    const QVector<double> ticks = logarithmic ? Engineering::logTicks(axis->min(), axis->max())
                                              : Engineering::linearTicks(axis->min(), axis->max(), count);
    QStringList labels;
    if (logarithmic) {
        // Logarithmic ticks are exponents, so a tick at 3 is labelled as 1000. Linear ticks are
        // turned back into the plain unit before they are labelled.
        for (const double tick : ticks)
            labels.append(Engineering::format(std::pow(10.0, tick), unit, 3));
    } else {
        QVector<double> values;
        for (const double tick : ticks)
            values.append(unplotted(tick, axis));
        labels = Engineering::linearLabels(values, unit);
    }
    // The old categories go first, as the labels and ends of the new ones would clash with them.
    const QStringList old = axis->categoriesLabels();
    for (const QString &label : old)
        axis->remove(label);
    axis->setStartValue(axis->min());
    double previous = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < ticks.size(); ++i) {
        // A category needs an end above the one before and a label of its own.
        if (ticks.at(i) > previous && ticks.at(i) >= axis->min() && ticks.at(i) <= axis->max()
            && !axis->categoriesLabels().contains(labels.at(i))) {
            axis->append(labels.at(i), ticks.at(i));
            previous = ticks.at(i);
        }
    }
}

// Special values have no place on the scale, so their marks sit on the edge of the plot: an
// overflow downwards at the bottom, an overflow upwards or NaN at the top, since NaN < 0 is false.
// They must be placed again whenever a range changes or marks are added.
void PlotWindow::placeMarks()
{
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        QVector<QPointF> points;
        for (const PlotSeries::Mark &mark : plotModel->series(i).marks()) {
            const bool below = mark.value < 0;
            points.append(QPointF(qreal(mark.time), below ? line.axis->min() : line.axis->max()));
        }
        line.marks->replace(points);
    }
}

// Sets the typed limits on every value axis, or returns false and leaves the ranges alone. The
// limits are in the plain unit and are converted for each axis: 0.005 to 0.02 becomes 5 to 20 at a
// scale of 0.001.
bool PlotWindow::applyValueRange()
{
    double low = 0;
    double high = 0;
    if (!readLimit(ui->rangeLow->text(), &low) || !readLimit(ui->rangeHigh->text(), &high) || !(low < high)) {
        showMessage(tr("A fixed range needs a lowest value below the highest value; the range follows the values meanwhile."), true);
        return false;
    }
    // plotted() gives NaN for zero and below, which cannot be the end of a range.
    if (ui->logScale->isChecked() && !(low > 0)) {
        showMessage(tr("A logarithmic axis needs a fixed range above zero; the range follows the values meanwhile."), true);
        return false;
    }
    for (QCategoryAxis *axis : qAsConst(valueAxes))
        setValueRange(axis, plotted(low, axis), plotted(high, axis));
    placeMarks();
    return true;
}

void PlotWindow::on_fixedRange_toggled(bool checked)
{
    ui->rangeLow->setEnabled(checked);
    ui->rangeHigh->setEnabled(checked);
    viewMoved = false;
    if (checked) {
        // Start from what is shown, so the operator only adjusts.
        const QCategoryAxis *axis = valueAxes.isEmpty() ? nullptr : lines.isEmpty() ? valueAxes.value(QString()) : lines.first().axis;
        // The limits are shown in the plain unit, as applyValueRange() expects them, and not in
        // the axis's measure. Text already in a field is kept.
        auto shown = [this, axis](double value) { return QString::number(unplotted(value, axis), 'g', 6); };
        if (axis && ui->rangeLow->text().isEmpty())
            ui->rangeLow->setText(shown(axis->min()));
        if (axis && ui->rangeHigh->text().isEmpty())
            ui->rangeHigh->setText(shown(axis->max()));
        applyValueRange();
    } else {
        showMessage(QString());
        updateAxes();
    }
}

void PlotWindow::on_rangeLow_editingFinished()
{
    if (ui->fixedRange->isChecked())
        applyValueRange();
}

void PlotWindow::on_rangeHigh_editingFinished()
{
    if (ui->fixedRange->isChecked())
        applyValueRange();
}

void PlotWindow::on_logScale_toggled(bool)
{
    // A zoomed range belongs to the old measure and means nothing in the new one, so the view is
    // fitted again.
    viewMoved = false;
    // Cleared before the refresh, so that an error about the fixed range raised by it stays
    // visible.
    showMessage(QString());
    drawnRevisions.fill(std::numeric_limits<quint64>::max());
    refresh();
    // Also while paused or hidden the axes change their measure at once.
    for (QCategoryAxis *axis : qAsConst(valueAxes))
        labelAxis(axis);
}

void PlotWindow::on_followMinutes_valueChanged(int)
{
    // Without this, updateAxes() would return before it applies the new time span to a zoomed
    // view.
    viewMoved = false;
    updateAxes();
}

void PlotWindow::on_resetView_clicked()
{
    viewMoved = false;
    updateAxes();
}

void PlotWindow::on_legend_itemClicked(QListWidgetItem *item)
{
    const int index = item->data(Qt::UserRole).toInt();
    // The click itself does not change the check mark, so the state read here is the old one and
    // the line gets the opposite.
    setLineVisible(index, item->checkState() != Qt::Checked);
}

void PlotWindow::setLineVisible(int index, bool visible)
{
    Line &line = lines[index];
    // Kept in the line as well, for segments created later and for the axis fitting, which passes
    // hidden lines over.
    line.visible = visible;
    line.legendItem->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    for (QLineSeries *segment : qAsConst(line.segments))
        segment->setVisible(visible);
    line.marks->setVisible(visible);
    updateAxes();
}

void PlotWindow::on_pause_toggled(bool checked)
{
    ui->pause->setText(checked ? tr("Resume") : tr("Pause"));
    if (checked) {
        showMessage(tr("Paused: answers are still taken and shown on Resume."));
    } else {
        showMessage(QString());
        refresh();
    }
}

void PlotWindow::on_clear_clicked()
{
    // The chart is emptied through the model's cleared() signal, which leads to removeAllSeries().
    plotModel->clear();
    showMessage(QString());
}

// Zooms so that the point under centre stays where it is. With a plot from 0 to 800, a centre at
// 600 and a factor of 1.25, the new part is 640 wide around 440, so from 120 to 760; 600 lies at
// three quarters of both. A factor below 1 gives a larger rectangle, and zoomIn() then zooms out.
void PlotWindow::zoomAround(const QPointF &centre, double factor)
{
    const QRectF area = chart->plotArea();
    QRectF zoomed(0, 0, area.width() / factor, area.height() / factor);
    zoomed.moveCenter(centre + (area.center() - centre) / factor);
    chart->zoomIn(zoomed);
}

bool PlotWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chartView && event->type() == QEvent::KeyPress) {
        // The arrow keys move the view by a tenth of the plot.
        const QRectF area = chart->plotArea();
        const auto *key = static_cast<QKeyEvent *>(event);
        const qreal dx = area.width() / 10;
        const qreal dy = area.height() / 10;
        switch (key->key()) {
        case Qt::Key_Left: chart->scroll(-dx, 0); return true;
        case Qt::Key_Right: chart->scroll(dx, 0); return true;
        case Qt::Key_Up: chart->scroll(0, dy); return true;
        case Qt::Key_Down: chart->scroll(0, -dy); return true;
        case Qt::Key_Plus: zoomAround(area.center(), wheelZoomStep); return true;
        case Qt::Key_Minus: zoomAround(area.center(), 1 / wheelZoomStep); return true;
        default: break;
        }
    }
    if (watched == chartView->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The middle button pans, as the left one draws the zoom rectangle. Other presses go
            // on to the view.
            if (mouse->button() == Qt::MiddleButton) {
                panning = true;
                panFrom = mouse->pos();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (panning) {
                // The start moves along with the pointer, so each event scrolls by the distance
                // since the last one. The signs differ because y grows downwards on the screen and
                // upwards on the axis.
                const QPoint moved = mouse->pos() - panFrom;
                panFrom = mouse->pos();
                chart->scroll(-moved.x(), moved.y());
                return true;
            }
            showNearest(mouse->pos());
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton && panning) {
                panning = false;
                return true;
            }
            break;
        case QEvent::Wheel: {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            const int steps = wheel->angleDelta().y();
            // A purely sideways turn has no vertical part and does not zoom, but it is consumed
            // like the others.
            if (steps != 0) {
                const QPointF at = wheel->position();
                const QPointF inChart = chart->mapFromScene(chartView->mapToScene(at.toPoint()));
                zoomAround(inChart, steps > 0 ? wheelZoomStep : 1 / wheelZoomStep);
            }
            return true;
        }
        case QEvent::Leave:
            ui->cursorValue->clear();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlotWindow::showNearest(const QPoint &viewPosition)
{
    const QPointF inChart = chart->mapFromScene(chartView->mapToScene(viewPosition));
    if (lines.isEmpty() || !chart->plotArea().contains(inChart)) {
        ui->cursorValue->clear();
        return;
    }
    // The measured point nearest to the pointer on the screen: per series the points around the
    // pointer's time, and the marks of special values.
    double best = std::numeric_limits<double>::infinity();
    QString text;
    bool onMark = false;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        if (!line.visible)
            continue;
        // Used for mapping coordinates alone: the segments of a line share their axes, so the
        // first serves for all of them.
        QLineSeries *reference = line.segments.first();
        const double time = chart->mapToValue(inChart, reference).x();
        // The binary search needs the points in time order, which is how the series returns them
        // when answers are added in that order.
        const auto near = std::lower_bound(line.shown.cbegin(), line.shown.cend(), time,
                                           [](const QPointF &point, double t) { return point.x() < t; });
        const int centre = int(near - line.shown.cbegin());
        // Looks at up to 20 points on either side, as a point a little further off in time may be
        // nearer on the screen. With centre at 5 the range is 0 to 24.
        for (int k = qMax(0, centre - 20); k < qMin(line.shown.size(), centre + 20); ++k) {
            const QPointF &point = line.shown.at(k);
            const double y = plotted(point.y(), line.axis);
            if (std::isnan(y))
                continue;
            // Distances are taken in pixels, since time and value have no common measure.
            const QPointF at = chart->mapToPosition(QPointF(point.x(), y), reference);
            const double distance = std::hypot(at.x() - inChart.x(), at.y() - inChart.y());
            if (distance < best) {
                best = distance;
                onMark = false;
                text = tr("%1  %2: %3")
                           .arg(timeText(qint64(point.x())), plotModel->seriesName(i),
                                Engineering::format(point.y(), line.unit, 6));
            }
        }
        for (const PlotSeries::Mark &mark : plotModel->series(i).marks()) {
            const QPointF value(qreal(mark.time), mark.value < 0 ? line.axis->min() : line.axis->max());
            const QPointF at = chart->mapToPosition(value, reference);
            const double distance = std::hypot(at.x() - inChart.x(), at.y() - inChart.y());
            if (distance < best) {
                best = distance;
                onMark = true;
                text = tr("%1  %2: %3 (%4)")
                           .arg(timeText(mark.time), plotModel->seriesName(i), mark.text, specialName(mark.value));
            }
        }
    }
    // With every line hidden nothing was found, and the empty text clears the field.
    ui->cursorValue->setText(text);
    // The tooltip appears when a mark is the nearest point and less than 8 pixels away.
    if (onMark && best < 8)
        QToolTip::showText(chartView->viewport()->mapToGlobal(viewPosition), text, chartView);
    else
        QToolTip::hideText();
}

// An empty text clears the line; the colour is set each time, so an earlier error does not leave
// its red behind.
void PlotWindow::showMessage(const QString &text, bool error)
{
    ui->message->setStyleSheet(error ? QStringLiteral("color: red") : QString());
    ui->message->setText(text);
}

void PlotWindow::on_exportCsv_clicked()
{
    if (plotModel->record().rowCount() == 0) {
        showMessage(tr("Nothing to export yet."));
        return;
    }
    const QString suggested = QDir::current().filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'plot-'yyyyMMdd-hhmmss'.csv'")));
    QFileDialog dialog(this, tr("Export CSV"), suggested, tr("CSV files (*.csv);;All files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportCsv(dialog.selectedFiles().constFirst());
}

void PlotWindow::exportCsv(const QString &fileName)
{
    // One export at a time, since the window holds a single job and thread. Refusals are signalled
    // too, so whoever waits for exportFinished() gets an answer.
    if (exportThread) {
        const QString text = tr("An export is still running.");
        showMessage(text, true);
        emit exportFinished(false, text);
        return;
    }
    // Columns and rows are taken together in the window's thread, so they match; answers that
    // arrive during the export do not change them.
    auto job = std::make_shared<ExportJob>(plotModel->exportColumns());
    job->rows = plotModel->record().openReader();
    job->fileName = fileName;
    if (!job->rows) {
        // Both texts go into one arg() call, so a "%2" within the file name is not taken for the
        // place of the error.
        const QString text = tr("Could not export to '%1': %2")
                                 .arg(QDir::toNativeSeparators(fileName), plotModel->record().errorString());
        showMessage(text, true);
        emit exportFinished(false, text);
        return;
    }
    exportJob = job;
    // The thread's function holds its own reference to the job, so the job lives at least as long
    // as the function does.
    exportThread = QThread::create([job] { job->ok = job->writer.writeFile(job->rows.get(), job->fileName); });
    connect(exportThread, &QThread::finished, this, &PlotWindow::exportEnded);
    ui->exportCsv->setEnabled(false);
    // The row count is read before the thread starts, while the reader is not yet in use there.
    showMessage(tr("Exporting %n row(s)...", nullptr, pluralCount(job->rows->rowCount())));
    exportThread->start(QThread::LowPriority);
}

void PlotWindow::exportEnded()
{
    // finished() is sent from the thread just before it ends, so wait() covers the last moment
    // before the deletion.
    exportThread->wait();
    delete exportThread;
    exportThread = nullptr;
    // The job moves into a local variable and the thread pointer is cleared before the signal
    // below, so a receiver may start the next export at once.
    const std::shared_ptr<ExportJob> job = std::move(exportJob);
    ui->exportCsv->setEnabled(true);

    const QString shownName = QDir::toNativeSeparators(job->fileName);
    QString text;
    if (job->ok)
        text = tr("Exported %n row(s) to '%1'.", nullptr, pluralCount(job->writer.rowsWritten())).arg(shownName);
    else
        text = tr("Could not export to '%1': %2").arg(shownName, job->writer.errorString());
    showMessage(text, !job->ok);
    emit exportFinished(job->ok, text);
}
