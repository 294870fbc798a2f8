// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotmodel.h"

#include "answernumbers.h"
#include "engineering.h"


// Turns instrument answers into plot series and a record for export. Commands are first named;
// addAnswer() ignores answers to others, splits the rest into values, and sends each to the series
// of its command and position, created on first use. A series index is the link between the series
// list, the position table and the full record, so clear() empties them together. Signals tell
// listeners about new series, new points, clearing and problems.
PlotModel::PlotModel(QObject *parent)
    : QObject(parent)
    , fullPoints(PlotSeries::defaultFullPoints)
    , thinnedBuckets(PlotSeries::defaultThinnedBuckets)
{
}

PlotModel::~PlotModel() = default;

// Commands that differ in letter case or outer blanks are the same: " meas:volt? " and
// "MEAS:VOLT?" share one key.
QString PlotModel::keyOf(const QString &command)
{
    return command.trimmed().toUpper();
}

void PlotModel::setCommands(const QStringList &commands)
{
    named.clear();
    namedKeys.clear();
    for (const QString &command : commands)
        addCommand(command);
}

bool PlotModel::addCommand(const QString &command)
{
    const QString key = keyOf(command);
    if (key.isEmpty() || namedKeys.contains(key))
        return false;
    // named and namedKeys run in parallel, so an entry must be added to or removed from both at
    // the same index.
    named.append(command.trimmed());
    namedKeys.append(key);
    return true;
}

// Existing series and recorded values stay; later answers are ignored. Naming the command again
// continues the same series, unless clear() came between.
void PlotModel::removeCommand(const QString &command)
{
    const int at = namedKeys.indexOf(keyOf(command));
    if (at < 0)
        return;
    named.removeAt(at);
    namedKeys.removeAt(at);
}

bool PlotModel::isNamed(const QString &command) const
{
    return namedKeys.contains(keyOf(command));
}

int PlotModel::seriesFor(const QString &key, int position)
{
    QVector<int> &positions = seriesOfCommand[key];
    // Positions without a number so far hold -1: after "abc,5" the table is -1 and then the index
    // of the new series.
    while (positions.size() <= position)
        positions.append(-1);
    if (positions.at(position) >= 0)
        return positions.at(position);

    const QString shown = named.value(namedKeys.indexOf(key), key);
    seriesList.push_back(std::make_unique<PlotSeries>(shown, position, fullPoints, thinnedBuckets));
    const int index = int(seriesList.size()) - 1;
    // Entered before the signal, so a slot that runs at once finds the table complete.
    positions[position] = index;
    emit seriesAdded(index);
    return index;
}

int PlotModel::addAnswer(const QString &command, const QString &answer, qint64 msecs)
{
    const QString key = keyOf(command);
    if (!namedKeys.contains(key))
        return 0;
    bool truncated = false;
    const QVector<AnswerNumbers::Value> values = AnswerNumbers::read(answer, AnswerNumbers::defaultMaxPositions, &truncated);
    // Told once per command until clear(), since each further long answer would repeat it.
    if (truncated && !truncationTold.contains(key)) {
        truncationTold.append(key);
        emit warning(tr("Answers to '%1' hold more than %2 values; only the first %2 are plotted.")
                         .arg(command.trimmed())
                         .arg(AnswerNumbers::defaultMaxPositions));
    }
    // An answer without numbers creates no series and adds no row to the record.
    if (values.isEmpty())
        return 0;

    rowValues.clear();
    for (const AnswerNumbers::Value &value : values) {
        const int index = seriesFor(key, value.position);
        PlotSeries &one = *seriesList[size_t(index)];
        // The plot keeps a quantity in its unit ("12 mV" as 0.012 V), so that values written with
        // different prefixes share a scale; the record keeps the answer's number.
        double factor = 1;
        QString unit = value.unit;
        Engineering::splitPrefix(value.unit, &factor, &unit);
        // The first unit seen stays with the series; later answers do not replace it.
        if (one.unit().isEmpty() && !unit.isEmpty())
            one.setUnit(unit);
        one.append(msecs, value.isSpecial() ? value.value : value.value * factor, value.text);
        rowValues.append({index, value.value, value.text});
    }
    // After a failure the plot still gets its points, and the warning is given once until clear().
    if (!fullRecord.append(msecs, rowValues) && !recordFailureTold) {
        recordFailureTold = true;
        emit warning(tr("Values from now on cannot be kept for export: %1").arg(fullRecord.errorString()));
    }
    emit pointsAdded();
    return values.size();
}

void PlotModel::clear()
{
    seriesList.clear();
    seriesOfCommand.clear();
    fullRecord.clear();
    truncationTold.clear();
    recordFailureTold = false;
    emit cleared();
}

int PlotModel::seriesIndex(const QString &command, int position) const
{
    const QString key = keyOf(command);
    for (size_t i = 0; i < seriesList.size(); ++i) {
        if (seriesList[i]->position() == position && keyOf(seriesList[i]->command()) == key)
            return int(i);
    }
    return -1;
}

QString PlotModel::seriesName(int index) const
{
    const PlotSeries &one = series(index);
    return tr("%1 value %2").arg(one.command()).arg(one.position() + 1);
}

// Groups the columns by command, in the order the commands first got a series, then by position. A
// position that first held a number later than its neighbours still gets its column in place,
// though its index is higher.
QVector<CsvWriter::Column> PlotModel::exportColumns() const
{
    QStringList keys;
    for (const auto &one : seriesList) {
        const QString key = keyOf(one->command());
        if (!keys.contains(key))
            keys.append(key);
    }
    QVector<CsvWriter::Column> columns;
    for (const QString &key : keys) {
        for (int index : seriesOfCommand.value(key)) {
            if (index >= 0) {
                const PlotSeries &one = series(index);
                columns.append({index, QStringLiteral("%1 value %2").arg(one.command()).arg(one.position() + 1)});
            }
        }
    }
    return columns;
}

// Applies to series created from now on; existing ones keep the bounds they were built with.
void PlotModel::setSeriesBounds(int full, int thinned)
{
    fullPoints = full;
    thinnedBuckets = thinned;
}
