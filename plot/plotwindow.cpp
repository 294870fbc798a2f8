#include "plotwindow.h"
#include "ui_plotwindow.h"

#include "csvwriter.h"
#include "plotmodel.h"
#include "plotrecord.h"

#include <QDateTime>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <limits>

#ifdef QT_CHARTS_USE_NAMESPACE
QT_CHARTS_USE_NAMESPACE
#endif

namespace {

const int refreshMsecs = 200;
const qint64 dayMsecs = 24 * 3600 * 1000;

QString valueText(double value)
{
    return QString::number(value, 'g', 6);
}

QString timeText(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("hh:mm:ss.zzz"));
}

bool readLimit(const QString &text, double *value)
{
    bool ok = false;
    *value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*value);
}

} // namespace

// One export: runs in the export thread, read by the window once that thread has ended.
struct PlotWindow::ExportJob
{
    explicit ExportJob(const QVector<CsvWriter::Column> &columns) : writer(columns) {}

    std::unique_ptr<PlotRecordReader> rows;
    CsvWriter writer;
    QString fileName;
    bool ok = false;
};

PlotWindow::PlotWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(new Ui_PlotWindow)
    , plotModel(new PlotModel(this))
    , chart(new QChart)
    , chartView(nullptr)
    , timeAxis(new QDateTimeAxis)
    , valueAxis(new QValueAxis)
    , refreshTimer(new QTimer(this))
{
    ui->setupUi(this);

    chart->legend()->setAlignment(Qt::AlignBottom);
    timeAxis->setTitleText(tr("Time of day"));
    timeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    valueAxis->setTitleText(tr("Value"));
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(now), QDateTime::fromMSecsSinceEpoch(now + 60000));
    valueAxis->setRange(0, 1);

    chartView = new QChartView(chart, ui->chartPlace);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing, false);
    chartView->setMouseTracking(true);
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
    fillCommandList();
}

void PlotWindow::addSeries(int index)
{
    auto *line = new QLineSeries(chart);
    line->setName(plotModel->seriesName(index));
    chart->addSeries(line);
    // One pixel wide (the theme's colour kept): wider lines go through the painter's slow
    // stroker, which made each redraw of a long run cost ten milliseconds.
    QPen pen = line->pen();
    pen.setWidth(1);
    line->setPen(pen);
    line->attachAxis(timeAxis);
    line->attachAxis(valueAxis);
    connect(line, &QLineSeries::hovered, this, [this, index](const QPointF &point, bool state) {
        hoveredLine = state ? index : -1;
        hoveredPoint = point;
    });
    if (lines.size() <= index) {
        lines.resize(index + 1);
        drawnRevisions.resize(index + 1);
    }
    lines[index] = line;
    drawnRevisions[index] = std::numeric_limits<quint64>::max();
}

void PlotWindow::removeAllSeries()
{
    chart->removeAllSeries();
    lines.clear();
    drawnRevisions.clear();
    hoveredLine = -1;
    ui->cursorValue->clear();
    scheduleRefresh();
}

void PlotWindow::scheduleRefresh()
{
    if (!refreshTimer->isActive())
        refreshTimer->start();
}

void PlotWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void PlotWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The lines were reduced for the old width.
    drawnRevisions.fill(std::numeric_limits<quint64>::max());
    scheduleRefresh();
}

void PlotWindow::refresh()
{
    if (!isVisible() || ui->pause->isChecked())
        return;
    // About two points per pixel column: more cannot be seen, and drawing costs per point.
    const int columns = qMax(100, int(chart->plotArea().width()));
    for (int i = 0; i < lines.size(); ++i) {
        const PlotSeries &data = plotModel->series(i);
        if (drawnRevisions.at(i) != data.revision()) {
            lines[i]->replace(data.pointsForWidth(columns));
            drawnRevisions[i] = data.revision();
        }
    }
    updateAxes();
}

void PlotWindow::updateAxes()
{
    bool any = false;
    qint64 first = 0;
    qint64 last = 0;
    double lowest = 0;
    double highest = 0;
    for (int i = 0; i < plotModel->seriesCount(); ++i) {
        const PlotSeries &data = plotModel->series(i);
        if (data.appendedCount() == 0)
            continue;
        if (!any) {
            first = data.firstTime();
            last = data.lastTime();
            lowest = data.minimum();
            highest = data.maximum();
            any = true;
        } else {
            first = qMin(first, data.firstTime());
            last = qMax(last, data.lastTime());
            lowest = qMin(lowest, data.minimum());
            highest = qMax(highest, data.maximum());
        }
    }
    if (!any)
        return;

    if (last - first < 1000)
        last = first + 1000;
    timeAxis->setFormat(last - first > dayMsecs ? QStringLiteral("dd.MM. hh:mm") : QStringLiteral("hh:mm:ss"));
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));

    if (ui->fixedRange->isChecked()) {
        applyValueRange();
        return;
    }
    double margin = (highest - lowest) * 0.05;
    if (!(margin > 0))
        margin = lowest != 0 ? std::abs(lowest) * 0.05 : 1.0;
    valueAxis->setRange(lowest - margin, highest + margin);
}

void PlotWindow::applyValueRange()
{
    double low = 0;
    double high = 0;
    if (!readLimit(ui->rangeLow->text(), &low) || !readLimit(ui->rangeHigh->text(), &high) || !(low < high)) {
        showMessage(tr("A fixed range needs a lowest value below the highest value; the range follows the values meanwhile."), true);
        return;
    }
    valueAxis->setRange(low, high);
}

void PlotWindow::on_fixedRange_toggled(bool checked)
{
    ui->rangeLow->setEnabled(checked);
    ui->rangeHigh->setEnabled(checked);
    if (checked) {
        // Start from what is shown, so the operator only adjusts.
        if (ui->rangeLow->text().isEmpty())
            ui->rangeLow->setText(valueText(valueAxis->min()));
        if (ui->rangeHigh->text().isEmpty())
            ui->rangeHigh->setText(valueText(valueAxis->max()));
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
    plotModel->clear();
    showMessage(QString());
}

bool PlotWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chartView->viewport()) {
        if (event->type() == QEvent::MouseMove)
            showCursor(static_cast<QMouseEvent *>(event)->pos());
        else if (event->type() == QEvent::Leave)
            ui->cursorValue->clear();
    }
    return QWidget::eventFilter(watched, event);
}

void PlotWindow::showCursor(const QPoint &viewPosition)
{
    const QPointF inChart = chart->mapFromScene(chartView->mapToScene(viewPosition));
    if (lines.isEmpty() || !chart->plotArea().contains(inChart)) {
        ui->cursorValue->clear();
        return;
    }
    const QPointF value = chart->mapToValue(inChart, lines.first());
    QString text = tr("Cursor: %1, %2").arg(timeText(qint64(value.x())), valueText(value.y()));
    if (hoveredLine >= 0 && hoveredLine < plotModel->seriesCount()) {
        text += QStringLiteral("   ")
                + tr("%1: %2").arg(plotModel->seriesName(hoveredLine), valueText(hoveredPoint.y()));
    }
    ui->cursorValue->setText(text);
}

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
    if (exportThread) {
        const QString text = tr("An export is still running.");
        showMessage(text, true);
        emit exportFinished(false, text);
        return;
    }
    auto job = std::make_shared<ExportJob>(plotModel->exportColumns());
    job->rows = plotModel->record().openReader();
    job->fileName = fileName;
    if (!job->rows) {
        const QString text = tr("Could not export to '%1': %2")
                                 .arg(QDir::toNativeSeparators(fileName), plotModel->record().errorString());
        showMessage(text, true);
        emit exportFinished(false, text);
        return;
    }
    exportJob = job;
    exportThread = QThread::create([job] { job->ok = job->writer.writeFile(job->rows.get(), job->fileName); });
    connect(exportThread, &QThread::finished, this, &PlotWindow::exportEnded);
    ui->exportCsv->setEnabled(false);
    showMessage(tr("Exporting %1 rows...").arg(job->rows->rowCount()));
    exportThread->start(QThread::LowPriority);
}

void PlotWindow::exportEnded()
{
    exportThread->wait();
    delete exportThread;
    exportThread = nullptr;
    const std::shared_ptr<ExportJob> job = std::move(exportJob);
    ui->exportCsv->setEnabled(true);

    const QString shownName = QDir::toNativeSeparators(job->fileName);
    QString text;
    if (job->ok)
        text = tr("Exported %1 rows to '%2'.").arg(job->writer.rowsWritten()).arg(shownName);
    else
        text = tr("Could not export to '%1': %2").arg(shownName, job->writer.errorString());
    showMessage(text, !job->ok);
    emit exportFinished(job->ok, text);
}
