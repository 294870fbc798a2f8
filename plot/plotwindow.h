// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef PLOTWINDOW_H
#define PLOTWINDOW_H

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QtCharts/qchartglobal.h>
#include <QVector>
#include <QWidget>

#include <memory>

class PlotModel;
class QDateTime;
class QListWidgetItem;
class QThread;
class QTimer;
class Ui_PlotWindow;
// Qt 5 keeps the chart classes in a namespace of their own (with these macros), Qt 6 does not.
#ifdef QT_CHARTS_BEGIN_NAMESPACE
QT_CHARTS_BEGIN_NAMESPACE
#endif
class QCategoryAxis;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
#ifdef QT_CHARTS_END_NAMESPACE
QT_CHARTS_END_NAMESPACE
QT_CHARTS_USE_NAMESPACE
#endif

// The live plot of measured values: a window of its own (not modal) in which the operator names
// commands; from then on every answer to a named command whose text holds numbers is plotted
// against the time of day, one line per command and value position (see PlotModel). The
// operator can fix the value range, pause the drawing, clear, read the nearest measured point
// and export every value as CSV.
//
// Each unit has a value axis of its own (left and right in turn; values without a unit share
// one titled "Value"), with tick labels in engineering notation ("12.5 mV"); on request the axes
// are logarithmic, and values of zero or below are then gaps. The range follows the shown
// values, special values excluded; they are gaps in the line, marked at the axis edge (top for
// "not a number" and upward overflow, bottom for downward overflow) with their text in the
// readout. Zoom with a rectangle dragged with the left button or with the wheel, move with the
// middle button or the arrow keys; "Reset view" returns to every value, "Follow the last"
// shows only the last minutes. The legend lists each series in its own colour (32 colours,
// then again); a click on an entry hides or shows its series.
//
// The window filters nothing itself: hand it every answer, interactive or from a script, through
// addAnswer() or addAnswerNow(). Answers are taken while the window is hidden or paused, too;
// drawing happens only while it is shown and not paused, at most five times a second.
class PlotWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PlotWindow(QWidget *parent = nullptr);
    // An export still running is cancelled (its file is left as it was) and waited for.
    ~PlotWindow() override;

    // The named commands, as in the window's list.
    QStringList commands() const;
    void setCommands(const QStringList &commands);

    // The plotted data, for reading.
    const PlotModel *model() const { return plotModel; }

public slots:
    // Takes one answer to a command, as sent (letter case and outer blanks do not matter), with
    // the time it came; an invalid time stands for now.
    void addAnswer(const QString &command, const QString &answer, const QDateTime &time);
    // The same, at the current time; fits ScriptThread::answerReceived directly. Cheaper than
    // addAnswer() with a local time, whose conversion asks the time zone every time.
    void addAnswerNow(const QString &command, const QString &answer);
    // Writes every recorded value as CSV to fileName, in a worker thread; the window stays
    // responsive. Ends with exportFinished(), also when refused or failed. "Export CSV..." asks
    // for the file name and calls this.
    void exportCsv(const QString &fileName);

signals:
    void exportFinished(bool ok, const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_addCommand_clicked();
    void on_commandEdit_returnPressed();
    void on_removeCommand_clicked();
    void on_fixedRange_toggled(bool checked);
    void on_rangeLow_editingFinished();
    void on_rangeHigh_editingFinished();
    void on_pause_toggled(bool checked);
    void on_clear_clicked();
    void on_exportCsv_clicked();
    void on_logScale_toggled(bool checked);
    void on_followMinutes_valueChanged(int minutes);
    void on_resetView_clicked();
    void on_legend_itemClicked(QListWidgetItem *item);

private:
    struct ExportJob;
    // What the chart shows of one series of the model.
    struct Line
    {
        QVector<QLineSeries *> segments;  // one per run between gaps; the first always there
        QScatterSeries *marks = nullptr;  // the special values
        QCategoryAxis *axis = nullptr;
        QString unit;
        QColor colour;
        QVector<QPointF> shown;           // the drawn points with their values; NaN for a gap
        QListWidgetItem *legendItem = nullptr;
        bool visible = true;
    };

    void addSeries(int index);
    void removeAllSeries();
    void scheduleRefresh();
    void refresh();
    void drawLine(int index, int columns);
    QLineSeries *newSegment(const Line &line);
    QCategoryAxis *axisFor(const QString &unit);
    void attachTo(Line *line, QCategoryAxis *axis);
    void removeUnusedAxes();
    void updateAxes();
    void setValueRange(QCategoryAxis *axis, double low, double high);
    bool applyValueRange();
    void labelAxis(QCategoryAxis *axis);
    void placeMarks();
    void setLineVisible(int index, bool visible);
    void zoomAround(const QPointF &centre, double factor);
    void showNearest(const QPoint &viewPosition);
    void showMessage(const QString &text, bool error = false);
    void exportEnded();
    void fillCommandList();
    // A value in the measure of its axis: in units of the axis's prefix (Qt Charts draws nothing
    // on a range narrower than 1e-12), or its logarithm; NaN for a gap.
    double plotted(double value, const QCategoryAxis *axis) const;
    double unplotted(double value, const QCategoryAxis *axis) const;
    void updateScales();

    Ui_PlotWindow *ui;
    PlotModel *plotModel;
    QChart *chart;
    QChartView *chartView;
    QDateTimeAxis *timeAxis;
    QHash<QString, QCategoryAxis *> valueAxes;  // by unit
    QHash<const QCategoryAxis *, double> axisScales;  // the prefix's value of each axis's measure
    QVector<Line> lines;                        // by series index of the model
    QVector<quint64> drawnRevisions;            // the revision each line shows
    QTimer *refreshTimer;
    bool settingRanges = false;  // the window itself changes the axes, not the operator
    bool viewMoved = false;      // zoomed or moved: the ranges stay until "Reset view"
    QPoint panFrom;
    bool panning = false;

    QThread *exportThread = nullptr;
    std::shared_ptr<ExportJob> exportJob;
};

#endif // PLOTWINDOW_H
