// SPDX-License-Identifier: GPL-3.0-or-later
// CSV export of every recorded value: written, read back by a CSV parser (and by Python's csv
// module when python3 is there) with the same times and values.

#include "plot/answernumbers.h"
#include "plot/csvwriter.h"
#include "plot/plotmodel.h"
#include "plot/plotrecord.h"

#include <QtTest>

#include <cmath>

namespace {

// Feeds answers to a PlotModel, exports its record with CsvWriter, then compares the file cell by
// cell with values worked out from the answers. exportModel() is the way out, readText() and
// parseCsv() the way back, and checkRoundTrip() joins them for the tests that feed whole lists of
// answers. The tests share one temporary folder and one file name, which init() clears before each
// of them. The time zone is state of the whole process: main() may set it, and the test of offset
// changes swaps it while it runs.
const qint64 startTime = 1714557600123; // 2024-05-01 10:00:00.123 UTC

// RFC 4180: fields separated by ",", rows by CR LF, quoted fields with doubled quotes.
QList<QStringList> parseCsv(const QString &text, QString *problem)
{
    // A row is added only once its CR LF is seen, so a stray character leaves the unfinished row
    // out of the result. problem is written only when something is wrong: the caller passes an
    // empty string and takes a string that is still empty as success.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Between quotes, commas and line ends are plain data and only a quote needs a
                // look ahead: two in a row stand for one, a single one closes the field. So
                // "A,""B""" is read as A,"B".
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // CR LF closes the cell and the row together; the extra step of i passes over the LF,
            // which would otherwise be reported as stray.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            *problem = QStringLiteral("stray character at %1").arg(i);
            return rows;
        } else {
            field += c;
        }
    }
    // A final CR LF leaves nothing pending, so a cell or row still open here was never ended.
    if (quoted || !field.isEmpty() || !row.isEmpty())
        *problem = QStringLiteral("the last row does not end with CR LF");
    return rows;
}

// The file is opened without text translation, so CR LF reaches the parser as written. A file that
// cannot be opened gives an empty string, which parses to no rows and then fails the caller's row
// count.
QString readText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Takes the same steps as an export in the program's terms: a reader on the record, the columns of
// the model, then the writer. error is overwritten on success too, so only the return value tells
// whether the export worked.
bool exportModel(PlotModel *model, const QString &fileName, QString *error)
{
    std::unique_ptr<PlotRecordReader> rows = model->record().openReader();
    if (!rows) {
        *error = model->record().errorString();
        return false;
    }
    CsvWriter writer(model->exportColumns());
    const bool ok = writer.writeFile(rows.get(), fileName);
    *error = writer.errorString();
    return ok;
}

// One answer as it is fed to the model. The tests fill it by position, so the order of the fields
// matters.
struct Answer
{
    qint64 msecs;
    QString command;
    QString text;
};

} // namespace

class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTrip();
    void timeStampsAcrossOffsetChanges_data();
    void timeStampsAcrossOffsetChanges();
    void pythonReadsIt();
    void readerKeepsRowsAcrossClear();
    void failures();

private:
    // Feeds the answers, exports them and reads the file back; the expected cells are built
    // from the answers themselves.
    void checkRoundTrip(const QStringList &named, const QList<Answer> &answers);

    // One folder for the whole run, removed with its contents when the test object goes.
    QTemporaryDir folder;
    QString csvFile;
};

// Qt Test calls this before every test function and every data row, so no test can pass by reading
// a file that an earlier one wrote.
void TestCsvExport::init()
{
    QVERIFY(folder.isValid());
    csvFile = folder.filePath(QStringLiteral("plot.csv"));
    QFile::remove(csvFile);
}

void TestCsvExport::checkRoundTrip(const QStringList &named, const QList<Answer> &answers)
{
    PlotModel model;
    // The commands have to be named first: the model takes nothing from an answer to a command it
    // was not told about, and the check below wants at least one value from each answer.
    model.setCommands(named);
    for (const Answer &answer : answers)
        QVERIFY(model.addAnswer(answer.command, answer.text, answer.msecs) > 0);

    QString error;
    QVERIFY2(exportModel(&model, csvFile, &error), qPrintable(error));
    QString problem;
    const QList<QStringList> rows = parseCsv(readText(csvFile), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // One row for each answer, however many values it holds, plus the header. Answers with equal
    // times must not be merged.
    QCOMPARE(rows.size(), answers.size() + 1);

    const QVector<CsvWriter::Column> columns = model.exportColumns();
    QStringList header{QStringLiteral("time")};
    for (const CsvWriter::Column &column : columns)
        header << column.name;
    QCOMPARE(rows.at(0), header);

    // The shape is checked before the time is parsed: a stamp without an offset would be read as
    // local time and could still match. Milliseconds must be written in full, and the offset as Z
    // or as hours and minutes.
    const QRegularExpression isoTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)"));
    for (int i = 0; i < answers.size(); ++i) {
        const QStringList &row = rows.at(i + 1);
        QCOMPARE(row.size(), header.size());
        QVERIFY2(isoTime.match(row.at(0)).hasMatch(), qPrintable(row.at(0)));
        QCOMPARE(QDateTime::fromString(row.at(0), Qt::ISODateWithMs).toMSecsSinceEpoch(), answers.at(i).msecs);

        // Cells start out empty and are filled only where the answer has a value. For "7,OFF,8"
        // the first and third columns of that command get 7 and 8, and the second stays empty, as
        // do the columns of the other command.
        QVector<QString> expected(columns.size());
        QVector<bool> special(columns.size(), false);
        for (const AnswerNumbers::Value &value : AnswerNumbers::read(answers.at(i).text)) {
            // A column is found through the series of this command and position, not by counting,
            // because the columns of all commands stand side by side in each row.
            const int series = model.seriesIndex(answers.at(i).command, value.position);
            for (int c = 0; c < columns.size(); ++c) {
                // A special value keeps the text the instrument answered.
                if (columns.at(c).series == series) {
                    expected[c] = value.isSpecial() ? value.text : QString::number(value.value, 'g', 17);
                    special[c] = value.isSpecial();
                }
            }
        }
        for (int c = 0; c < columns.size(); ++c) {
            if (expected.at(c).isEmpty()) {
                QVERIFY2(row.at(c + 1).isEmpty(), qPrintable(QStringLiteral("row %1 column %2").arg(i).arg(c)));
            } else if (special.at(c)) {
                QCOMPARE(row.at(c + 1), expected.at(c));
            } else {
                bool ok = false;
                const double value = row.at(c + 1).toDouble(&ok);
                QVERIFY2(ok, qPrintable(row.at(c + 1)));
                // Both sides are printed with 17 significant digits, enough to tell any two
                // doubles apart, so the match is exact where QCOMPARE on doubles allows a small
                // difference. The writer stays free in its spelling: 1250 passes for 1.25E+03.
                QCOMPARE(QString::number(value, 'g', 17), expected.at(c));
            }
        }
    }
}

void TestCsvExport::roundTrip()
{
    // A command whose name needs quoting, values that need every digit, and enough rows to
    // cross the record's buffer and read sizes many times.
    const QString odd = QStringLiteral("MEAS:SCAL? \"A,B\"");
    // Two answers share startTime + 1 and must stay two rows, each with its own command's cells
    // filled.
    QList<Answer> answers = {
        {startTime, ":MEAS:ALL?", "1.25E+03,0.5;12"},
        {startTime + 1, odd, "0.1"},
        {startTime + 1, ":MEAS:ALL?", "1e-300,-123456.789012345;9.91E37"},
        {startTime + 999, ":MEAS:ALL?", "7,OFF,8"},
        {startTime + 1000, odd, "-0.000000123 A"},
        // Special values: every one a row, with its text.
        {startTime + 1001, ":MEAS:ALL?", "NAN,+9.9E+37 V;-9.9E37"},
        {startTime + 1002, odd, "inf,-Infinity A,nan"},
        {startTime + 1003, odd, "+INF"},
    };
    // Every third row belongs to the oddly named command, the others to :MEAS:ALL?. The times run
    // 100 ms apart from startTime + 2000, after all the hand-written answers.
    for (int i = 0; i < 30000; ++i) {
        answers.append({startTime + 2000 + i * 100, i % 3 ? ":MEAS:ALL?" : odd,
                        QStringLiteral("%1,%2;%3").arg(std::sin(i) * 1e3, 0, 'g', 17).arg(i).arg(-i * 0.001, 0, 'g', 17)});
    }
    checkRoundTrip({":MEAS:ALL?", odd}, answers);

    const QString text = readText(csvFile);
    // The raw text is compared as well, since a parser hides how the quoting was done: a name with
    // a comma and quotes is enclosed in quotes and its own quotes are doubled.
    QVERIFY(text.startsWith(QStringLiteral("time,:MEAS:ALL? value 1,:MEAS:ALL? value 2,:MEAS:ALL? value 3,"
                                           "\"MEAS:SCAL? \"\"A,B\"\" value 1\",\"MEAS:SCAL? \"\"A,B\"\" value 2\","
                                           "\"MEAS:SCAL? \"\"A,B\"\" value 3\"\r\n")));
    // The first answer, 1.25E+03,0.5;12, fills three cells; the three columns of the other command
    // follow as empty cells, hence the commas at the end.
    QCOMPARE(text.split(QStringLiteral("\r\n")).at(1).section(QLatin1Char(','), 1), QStringLiteral("1250,0.5,12,,,"));
}

void TestCsvExport::timeStampsAcrossOffsetChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("change"); // the instant the offset changes

    // 2024-10-27 01:00 UTC: 03:00 summer time becomes 02:00 winter time in central Europe.
    if (QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
        QTest::newRow("central Europe, end of summer time") << QByteArray("Europe/Berlin") << qint64(1729990800000);
    // A rule whose change falls inside a quarter hour: 03:07 summer time, 01:07 UTC.
    QTest::newRow("change at seven past") << QByteArray("XST-1XDT,M3.5.0/2:07,M10.5.0/3:07") << qint64(1729991220000);
    // No offset change here: the same spread of times must come out with one constant offset.
    QTest::newRow("UTC") << QByteArray("UTC0") << qint64(1729990800000);
}

void TestCsvExport::timeStampsAcrossOffsetChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, change);

    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", zone);
    // The guard puts the zone back on every way out, including the early return of a failed check,
    // so later tests do not run in this zone.
    auto restore = qScopeGuard([&] { qputenv("TZ", oldZone); });

    // Every 7 s for an hour around the change, and each millisecond next to it.
    QList<qint64> times;
    // A step of 7001 ms instead of 7000 moves the millisecond part on by one each time, so the
    // stamps do not all end in .000.
    for (qint64 t = change - 1800 * 1000; t < change + 1800 * 1000; t += 7001)
        times << t;
    for (qint64 t = change - 2; t <= change + 2; ++t)
        times << t;
    times << change + 1800 * 1000;
    // The five times around the change were appended after the whole hour, so sorting puts them in
    // place. It also keeps the two ends of the hour first and last, which the Berlin check below
    // relies on.
    std::sort(times.begin(), times.end());
    QList<Answer> answers;
    for (qint64 t : times)
        answers.append({t, ":MEAS:VOLT?", "1"});
    checkRoundTrip({":MEAS:VOLT?"}, answers);

    // The same text as the toolkit's own conversion gives.
    const QStringList lines = readText(csvFile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 0; i < times.size(); ++i) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(times.at(i));
        // A local QDateTime is printed without its offset; converting it to a fixed offset of the
        // same size keeps the wall-clock time and adds the offset to the text.
        const QString expected = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
        QCOMPARE(lines.at(i + 1).section(QLatin1Char(','), 0, 0), expected);
    }
    if (zone == "Europe/Berlin") {
        // Half an hour before and after: the same wall-clock time, told apart by the offset.
        QCOMPARE(lines.at(1), QStringLiteral("2024-10-27T02:30:00.000+02:00,1"));
        QCOMPARE(lines.last(), QStringLiteral("2024-10-27T02:30:00.000+01:00,1"));
    }
}

void TestCsvExport::pythonReadsIt()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    PlotModel model;
    const QString odd = QStringLiteral("MEAS:SCAL? \"A,B\"");
    model.setCommands({":MEAS:ALL?", odd});
    model.addAnswer(QStringLiteral(":MEAS:ALL?"), QStringLiteral("1.25E+03,0.5;12"), startTime);
    model.addAnswer(odd, QStringLiteral("1e-9"), startTime + 1);
    QString error;
    QVERIFY2(exportModel(&model, csvFile, &error), qPrintable(error));

    // Python prints each row's cells joined by "|", with the time stamp read by datetime as
    // milliseconds since the epoch.
    const QString script = QStringLiteral(
        "import csv, sys, datetime\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    rows = list(csv.reader(f))\n"
        "print('|'.join(rows[0]))\n"
        "for row in rows[1:]:\n"
        "    t = datetime.datetime.fromisoformat(row[0])\n"
        "    print('|'.join([str(round(t.timestamp() * 1000))] + [repr(float(v)) if v else '' for v in row[1:]]))\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, csvFile});
    // This also fails when the process could not be started; the limit of 30 seconds keeps a
    // hanging interpreter from blocking the run.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // Empty cells stay empty between the bars. The second answer fills only the fourth value
    // column, so three empty cells give four bars in a row before 1e-09. The odd name comes back
    // with its quotes no longer doubled.
    QCOMPARE(lines, (QStringList{
        QStringLiteral("time|:MEAS:ALL? value 1|:MEAS:ALL? value 2|:MEAS:ALL? value 3|%1 value 1").arg(odd),
        QStringLiteral("%1|1250.0|0.5|12.0|").arg(startTime),
        QStringLiteral("%1||||1e-09").arg(startTime + 1)}));
}

void TestCsvExport::readerKeepsRowsAcrossClear()
{
    // An export runs in the background; a clear in the meantime must not change what it writes.
    PlotModel model;
    model.setCommands({":MEAS:VOLT?"});
    for (int i = 0; i < 5000; ++i)
        model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QString::number(i), startTime + i);
    // The reader is opened after exactly 5000 rows, and that moment fixes what is exported:
    // neither the row added next nor the clear may show in the file.
    std::unique_ptr<PlotRecordReader> rows = model.record().openReader();
    QVERIFY(rows);
    CsvWriter writer(model.exportColumns());
    // Negative values and times before startTime occur nowhere in the first 5000 rows, so a row
    // that slipped in would stand out.
    model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("-1"), startTime - 1);
    model.clear();
    model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("-2"), startTime - 2);

    QVERIFY2(writer.writeFile(rows.get(), csvFile), qPrintable(writer.errorString()));
    QCOMPARE(writer.rowsWritten(), qint64(5000));
    const QStringList lines = readText(csvFile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5001);
    QVERIFY(lines.at(1).endsWith(QLatin1String(",0")));
    QVERIFY(lines.last().endsWith(QLatin1String(",4999")));
}

void TestCsvExport::failures()
{
    PlotModel model;
    model.setCommands({":MEAS:VOLT?"});
    QString error;

    // Nothing recorded yet: the header alone.
    QVERIFY2(exportModel(&model, csvFile, &error), qPrintable(error));
    // Columns come from series, and series only from answers, so a named command alone adds no
    // column. This file also serves as the old content for the cancelled export below.
    QCOMPARE(readText(csvFile), QStringLiteral("time\r\n"));

    model.addAnswer(QStringLiteral(":MEAS:VOLT?"), QStringLiteral("12"), startTime);
    QVERIFY(!exportModel(&model, folder.filePath(QStringLiteral("missing/plot.csv")), &error));
    QVERIFY(!error.isEmpty());

    // A cancelled export leaves the file that was there.
    std::unique_ptr<PlotRecordReader> rows = model.record().openReader();
    CsvWriter writer(model.exportColumns());
    // The cancel comes before writeFile() and must still hold, so starting to write may not reset
    // it.
    writer.cancel();
    QVERIFY(!writer.writeFile(rows.get(), csvFile));
    QCOMPARE(writer.errorString(), QStringLiteral("The export was cancelled."));
    // The model has a value by now, so a finished export would have added a column and a row; the
    // bare header shows that the old file was left in place.
    QCOMPARE(readText(csvFile), QStringLiteral("time\r\n"));
}

int main(int argc, char *argv[])
{
    // A local time with a change of offset, so the offsets in the time stamps matter.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
        qputenv("TZ", "Europe/Berlin");
    // The zone is set before the application object exists and before any local time is worked
    // out. A TZ given from outside is kept.
    QCoreApplication app(argc, argv);
    TestCsvExport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_csvexport.moc"
