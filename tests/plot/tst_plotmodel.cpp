// SPDX-License-Identifier: GPL-3.0-or-later
// Which answers the plot takes: named commands only (letter case and outer blanks do not matter),
// one series per value position, nothing from answers without numbers.

#include "plot/answernumbers.h"
#include "plot/plotmodel.h"

#include <QtTest>

namespace {

// Feeds command and answer texts to a PlotModel and checks what comes out on three sides: the
// series with their points, the rows of the record kept for export, and the signals. shown() turns
// the series into plain strings, so whole plots can be compared at once. Signal spies are set up
// before the calls they watch, since a spy misses what was emitted earlier. The constant is the
// base time of the answers, in milliseconds since the epoch.
const qint64 at = 1714557600000;

// "name: value value ..." per series, in series order.
QStringList shown(const PlotModel &model)
{
    // Numbers are printed with the default six significant digits, so the test values are kept
    // short: 1.25E+03 appears as 1250. A series without points would still give a line with its
    // name.
    QStringList lines;
    for (int i = 0; i < model.seriesCount(); ++i) {
        QStringList values;
        for (const QPointF &point : model.series(i).points())
            values << QString::number(point.y());
        lines << model.seriesName(i) + QStringLiteral(": ") + values.join(QLatin1Char(' '));
    }
    return lines;
}

} // namespace

class TestPlotModel : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void namingCommands();
    void clearKeepsNamedCommands();
    void recordThatCannotBeWritten();
    void tooManyValuesAreToldOnce();
};

void TestPlotModel::answers_data()
{
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("answers"); // "command|answer"
    QTest::addColumn<QStringList>("series");
    // Rows count answers, not values: an answer with three numbers is one row, and one without any
    // number is none.
    QTest::addColumn<int>("rows");

    // The series is named after the command as it was first named, with the outer blanks gone,
    // whatever case the answers come in.
    QTest::newRow("interactive command as typed matches the upper-cased script command")
        << QStringList{" :meas:volt? "}
        << QStringList{":meas:volt?|12.5V\r\n", ":MEAS:VOLT?|12.6V", "  :Meas:Volt?\t|12.7V"}
        << QStringList{":meas:volt? value 1: 12.5 12.6 12.7"} << 3;
    QTest::newRow("upper-case MV is millivolts, in volts like the other prefixes")
        << QStringList{":MEAS:VOLT?"} << QStringList{":MEAS:VOLT?|12.5 MV", ":MEAS:VOLT?|0.5 V", ":MEAS:VOLT?|13 mV"}
        << QStringList{":MEAS:VOLT? value 1: 0.0125 0.5 0.013"} << 3;
    QTest::newRow("a command not named adds nothing")
        << QStringList{":MEAS:VOLT?"} << QStringList{"*IDN?|ovra,HV-SIM,0,2.2.0", ":MEAS:CURR?|0.1"}
        << QStringList{} << 0;
    // Commas and semicolons separate alike and the positions count on across both, so 12 in 0.5;12
    // is the third value.
    QTest::newRow("one series per value position")
        << QStringList{":MEAS:ALL?"} << QStringList{":MEAS:ALL?|1.25E+03,0.5;12", ":MEAS:ALL?|1.3E+03,0.4;11"}
        << QStringList{":MEAS:ALL? value 1: 1250 1300", ":MEAS:ALL? value 2: 0.5 0.4",
                       ":MEAS:ALL? value 3: 12 11"}
        << 2;
    // Five answers but three rows: the empty one and OFF hold no number. ERROR,-113 does hold one,
    // in second place, so it opens a series for position 2 and leaves position 1 alone.
    QTest::newRow("answers without numbers add nothing and break nothing")
        << QStringList{":MEAS:VOLT?"}
        << QStringList{":MEAS:VOLT?|", ":MEAS:VOLT?|OFF", ":MEAS:VOLT?|12", ":MEAS:VOLT?|ERROR,-113"
                       ,":MEAS:VOLT?|13"}
        << QStringList{":MEAS:VOLT? value 1: 12 13", ":MEAS:VOLT? value 2: -113"} << 3;
    // Positions are counted with the gaps: in ,,9 the 9 is third and goes to value 3, not to value
    // 1.
    QTest::newRow("a position without a number leaves its series alone")
        << QStringList{":MEAS:ALL?"} << QStringList{":MEAS:ALL?|1,2,3", ":MEAS:ALL?|4,OFF,6", ":MEAS:ALL?|,,9"}
        << QStringList{":MEAS:ALL? value 1: 1 4", ":MEAS:ALL? value 2: 2", ":MEAS:ALL? value 3: 3 6 9"} << 3;
    QTest::newRow("a later answer with more values adds a series")
        << QStringList{":MEAS:ALL?"} << QStringList{":MEAS:ALL?|1", ":MEAS:ALL?|2;3"}
        << QStringList{":MEAS:ALL? value 1: 1 2", ":MEAS:ALL? value 2: 3"} << 2;
}

void TestPlotModel::answers()
{
    QFETCH(QStringList, named);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, series);
    QFETCH(int, rows);

    PlotModel model;
    model.setCommands(named);
    QSignalSpy added(&model, &PlotModel::seriesAdded);
    for (int i = 0; i < answers.size(); ++i) {
        // The bar divides command from answer, so neither may contain one. Empty parts are kept,
        // which lets a row end in a bar to stand for an empty answer.
        const QStringList parts = answers.at(i).split(QLatin1Char('|'));
        model.addAnswer(parts.at(0), parts.at(1), at + 100 * i);
    }
    QCOMPARE(shown(model), series);
    // Each series is announced once, when its first value arrives, not again for later points.
    QCOMPARE(added.count(), series.size());
    QCOMPARE(model.record().rowCount(), qint64(rows));
}

void TestPlotModel::namingCommands()
{
    PlotModel model;
    QVERIFY(model.addCommand(QStringLiteral(" :MEAS:VOLT? ")));
    // The same command in another case is a duplicate and is refused, as is a blank name; the list
    // keeps the first spelling, trimmed.
    QVERIFY(!model.addCommand(QStringLiteral(":meas:volt?")));
    QVERIFY(!model.addCommand(QStringLiteral("   ")));
    QVERIFY(model.addCommand(QStringLiteral(":MEAS:CURR?")));
    QCOMPARE(model.commands(), (QStringList{":MEAS:VOLT?", ":MEAS:CURR?"}));

    // addAnswer() returns how many values it took, so 0 means the answer was not plotted.
    QCOMPARE(model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("12"), at), 1);
    model.removeCommand(QStringLiteral(":Meas:Volt?"));
    QCOMPARE(model.commands(), QStringList{":MEAS:CURR?"});
    QCOMPARE(model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("13"), at), 0);
    // Removing a command only stops new values: the series and the point already plotted stay.
    QCOMPARE(shown(model), QStringList{":MEAS:VOLT? value 1: 12"});
}

void TestPlotModel::clearKeepsNamedCommands()
{
    PlotModel model;
    model.setCommands({":MEAS:ALL?"});
    model.addAnswer(QStringLiteral(":MEAS:ALL?"), QStringLiteral("1,2"), at);
    QSignalSpy cleared(&model, &PlotModel::cleared);
    model.clear();
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(model.seriesCount(), 0);
    QCOMPARE(model.record().rowCount(), qint64(0));
    QCOMPARE(model.commands(), QStringList{":MEAS:ALL?"});

    // After the clear an answer with a single value gives a single series: the second one from
    // before does not come back empty.
    model.addAnswer(QStringLiteral(":MEAS:ALL?"), QStringLiteral("3"), at);
    QCOMPARE(shown(model), QStringList{":MEAS:ALL? value 1: 3"});
}

void TestPlotModel::recordThatCannotBeWritten()
{
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Temporary files go to the folder named by TMPDIR, so a folder that does not exist makes the
    // record fail. It must be in place before the first answer is added.
    qputenv("TMPDIR", "/nonexistent/ovra-plot-test");
    PlotModel model;
    model.setCommands({":MEAS:VOLT?"});
    QSignalSpy warned(&model, &PlotModel::warning);
    model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("12"), at);
    model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("13"), at + 1000);
    // Restored ahead of the checks, since a failed check returns at once and would leave the bad
    // folder to the later tests. The new record after the clear needs the good folder as well.
    qputenv("TMPDIR", oldTemp);

    // Two answers met the failed record, but the user is told only once.
    QCOMPARE(warned.count(), 1);
    QVERIFY2(warned.at(0).at(0).toString().startsWith(QLatin1String("Values from now on cannot be kept for export: ")),
             qPrintable(warned.at(0).at(0).toString()));
    QVERIFY(model.record().hasFailed());
    QCOMPARE(model.record().rowCount(), qint64(0));
    // The plot itself goes on.
    QCOMPARE(shown(model), QStringList{":MEAS:VOLT? value 1: 12 13"});

    // Clear starts a new record, which works again.
    model.clear();
    // Three answers were fed in all, yet the count is 1: the new record does not take up the two
    // that were lost.
    model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("14"), at + 2000);
    QVERIFY(!model.record().hasFailed());
    QCOMPARE(model.record().rowCount(), qint64(1));
}

void TestPlotModel::tooManyValuesAreToldOnce()
{
    PlotModel model;
    model.setCommands({":MEAS:ARRAY?"});
    QSignalSpy warned(&model, &PlotModel::warning);
    QStringList values;
    // Eight values more than the limit: with 32 positions that makes 40, of which each answer may
    // add 32.
    for (int i = 0; i < AnswerNumbers::defaultMaxPositions + 8; ++i)
        values << QString::number(i);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(model.addAnswer(QStringLiteral(":MEAS:ARRAY?"), values.join(QLatin1Char(',')), at),
                 AnswerNumbers::defaultMaxPositions);
    QCOMPARE(model.seriesCount(), AnswerNumbers::defaultMaxPositions);
    // Three answers went over the limit, with one warning for the command. The text below spells
    // out 32, so it has to change together with defaultMaxPositions.
    QCOMPARE(warned.count(), 1);
    QCOMPARE(warned.at(0).at(0).toString(),
             QStringLiteral("Answers to ':MEAS:ARRAY?' hold more than 32 values; only the first 32 are plotted."));
}

QTEST_GUILESS_MAIN(TestPlotModel)
#include "tst_plotmodel.moc"
