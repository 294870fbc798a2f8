// The plot window as the operator uses it, fed by a script run against the simulator and by
// interactive answers; offscreen.

#include "plot/plotmodel.h"
#include "plot/plotwindow.h"
#include "script/scriptthread.h"
#include "simulator.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#ifdef QT_CHARTS_USE_NAMESPACE
QT_CHARTS_USE_NAMESPACE
#endif

namespace {

QStringList connectWarnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("connectSlotsByName")) || type == QtFatalMsg)
        connectWarnings << message;
}

const QDateTime at = QDateTime::fromMSecsSinceEpoch(1714557600000);

} // namespace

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
    void cursorValueOnHover();
    void exportFromTheWindow();

private:
    template<typename T>
    T *child(const char *name)
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qWarning("no child %s", name);
        return found;
    }
    QChart *chart() { return child<QChartView>("chartView")->chart(); }
    QList<QLineSeries *> lines();
    QValueAxis *valueAxis();
    void nameCommand(const QString &command);

    PlotWindow *window = nullptr;
};

void TestPlotWindow::init()
{
    connectWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    window = new PlotWindow;
    qInstallMessageHandler(previous);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestPlotWindow::cleanup()
{
    delete window;
    window = nullptr;
}

QList<QLineSeries *> TestPlotWindow::lines()
{
    QList<QLineSeries *> found;
    for (QAbstractSeries *series : chart()->series())
        found << qobject_cast<QLineSeries *>(series);
    return found;
}

QValueAxis *TestPlotWindow::valueAxis()
{
    const QList<QAbstractAxis *> axes = chart()->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis *>(axes.first());
}

void TestPlotWindow::nameCommand(const QString &command)
{
    auto *edit = child<QLineEdit>("commandEdit");
    edit->setText(command);
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestPlotWindow::constructionConnectsEverySlotByName()
{
    QVERIFY2(connectWarnings.isEmpty(), qPrintable(connectWarnings.join('\n')));
}

void TestPlotWindow::scriptFeedsOneSeriesPerValuePosition()
{
    Simulator simulator;
    QVERIFY2(simulator.start({"--tcp", "0", "--answer", "12.50 V"}), "ovra-sim did not start");

    nameCommand(QStringLiteral(" :meas:all? "));
    nameCommand(QStringLiteral(":MEAS:VOLT?"));
    nameCommand(QStringLiteral(":SYS:ERR?"));
    QCOMPARE(window->commands(), (QStringList{":meas:all?", ":MEAS:VOLT?", ":SYS:ERR?"}));

    ScriptThread thread;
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
    const QList<QList<double>> values{{1250, 1250}, {0.5, 0.5}, {12, 12}, {12.5}};
    QCOMPARE(model->seriesCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(model->seriesName(i), names.at(i));
        QList<double> shown;
        for (const QPointF &point : model->series(i).points())
            shown << point.y();
        QCOMPARE(shown, values.at(i));
    }
    QCOMPARE(model->record().rowCount(), qint64(3));

    // The chart draws them, with the legend naming command and position.
    QTRY_COMPARE(lines().size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(lines().at(i)->name(), names.at(i));
        QTRY_COMPARE(lines().at(i)->count(), values.at(i).size());
    }
}

void TestPlotWindow::fixedValueRange()
{
    window->setCommands({":MEAS:VOLT?"});
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("10"), at);
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("20"), at.addSecs(1));
    QTRY_VERIFY(valueAxis()->min() <= 10 && valueAxis()->max() >= 20 && valueAxis()->max() < 100);

    auto *fixed = child<QCheckBox>("fixedRange");
    auto *low = child<QLineEdit>("rangeLow");
    auto *high = child<QLineEdit>("rangeHigh");
    fixed->setChecked(true);
    low->setText(QStringLiteral("-5"));
    high->setText(QStringLiteral("5E+00"));
    QMetaObject::invokeMethod(high, "editingFinished");
    QCOMPARE(valueAxis()->min(), -5.0);
    QCOMPARE(valueAxis()->max(), 5.0);

    // New values beyond the range leave it alone.
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("500"), at.addSecs(2));
    QTRY_COMPARE(lines().first()->count(), 3);
    QCOMPARE(valueAxis()->max(), 5.0);

    // A range that is no range is refused with a message; the values decide meanwhile.
    low->setText(QStringLiteral("7"));
    QMetaObject::invokeMethod(low, "editingFinished");
    QVERIFY(child<QLabel>("message")->text().startsWith(QLatin1String("A fixed range needs a lowest value below the highest value")));
    fixed->setChecked(false);
    QVERIFY(valueAxis()->max() >= 500);
}

void TestPlotWindow::pauseFreezesTheDrawingOnly()
{
    window->setCommands({":MEAS:VOLT?"});
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("1"), at);
    QTRY_COMPARE(lines().size(), 1);
    QTRY_COMPARE(lines().first()->count(), 1);

    auto *pause = child<QPushButton>("pause");
    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("Resume"));
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("2"), at.addSecs(1));
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("3"), at.addSecs(2));
    QTest::qWait(600); // three refresh periods
    QCOMPARE(lines().first()->count(), 1);
    QCOMPARE(window->model()->series(0).appendedCount(), qint64(3));

    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("Pause"));
    QCOMPARE(lines().first()->count(), 3);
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
    QCOMPARE(window->commands(), QStringList{":MEAS:ALL?"});

    window->addAnswer(QStringLiteral(":MEAS:ALL?"), QStringLiteral("4"), at.addSecs(1));
    QTRY_COMPARE(lines().size(), 1);
    QTRY_COMPARE(lines().first()->count(), 1);
}

void TestPlotWindow::cursorValueOnHover()
{
    window->setCommands({":MEAS:VOLT?"});
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("100"), at);
    window->addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("200"), at.addSecs(10));
    QTRY_COMPARE(lines().size(), 1);
    QTRY_COMPARE(lines().first()->count(), 2);

    auto *view = child<QChartView>("chartView");
    const QRectF area = chart()->plotArea();
    const QPoint middle = view->mapFromScene(chart()->mapToScene(area.center()));
    QMouseEvent move(QEvent::MouseMove, middle, view->viewport()->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);

    // "Cursor: <time of day>, <value>", at the middle of both axes.
    const QString text = child<QLabel>("cursorValue")->text();
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(R"(^Cursor: (\d\d:\d\d:\d\d\.\d{3}), (\S+))")).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const double value = match.captured(2).toDouble();
    QVERIFY2(qAbs(value - (valueAxis()->min() + valueAxis()->max()) / 2) < (valueAxis()->max() - valueAxis()->min()) / 20, qPrintable(text));
    const QTime time = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz"));
    QVERIFY2(qAbs(time.msecsTo(at.addSecs(5).time())) < 1000, qPrintable(text));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->viewport(), &leave);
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
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QString message = QStringLiteral("Exported 1000 rows to '%1'.").arg(QDir::toNativeSeparators(fileName));
    QCOMPARE(finished.at(0).at(1).toString(), message);
    QCOMPARE(child<QLabel>("message")->text(), message);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    QCOMPARE(rows.size(), 1002); // the header, 1000 rows and what follows the last line end
    QCOMPARE(rows.at(0), QByteArray("time,:MEAS:ALL? value 1,:MEAS:ALL? value 2\r"));
    QVERIFY(rows.at(1000).endsWith(",999,-999\r"));

    // A folder that is not there: a clear message, in red.
    window->exportCsv(folder.filePath(QStringLiteral("missing/plot.csv")));
    QVERIFY(finished.count() == 2 || finished.wait(20000));
    QCOMPARE(finished.at(1).at(0).toBool(), false);
    QVERIFY(child<QLabel>("message")->text().startsWith(QLatin1String("Could not export to '")));
}

QTEST_MAIN(TestPlotWindow)
#include "tst_plotwindow.moc"
