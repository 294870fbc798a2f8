// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef PLOTMODEL_H
#define PLOTMODEL_H

#include "csvwriter.h"
#include "plotrecord.h"
#include "plotseries.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <memory>

// What the plot shows: the commands the operator named, one series per named command and value
// position of its answers, and the full-resolution record for export.
//
// Every answer may be handed in; only answers to a named command are taken. Command names match
// without regard to letter case and to white space at both ends. The numbers of an answer are
// read as AnswerNumbers reads them; each value becomes a point of its series, at the answer's
// time, in the unit without prefix ("12.5 mV" as 0.0125 in V, see Engineering::splitPrefix);
// a series takes the unit of its first value that has one. Special values become gaps and
// marks of their series and keep their text in the record. Series appear with the first value at their position and stay until clear().
class PlotModel : public QObject
{
    Q_OBJECT

public:
    explicit PlotModel(QObject *parent = nullptr);
    ~PlotModel() override;

    // The named commands as the operator wrote them (trimmed), in the order named. Adding a
    // command that is already named (in any letter case) or an empty one does nothing; removing
    // one keeps its series and their points until clear().
    QStringList commands() const { return named; }
    void setCommands(const QStringList &commands);
    bool addCommand(const QString &command);
    void removeCommand(const QString &command);
    bool isNamed(const QString &command) const;

    // Takes one answer with the time it came. Returns the number of values plotted from it: 0
    // for a command not named or an answer without numbers.
    int addAnswer(const QString &command, const QString &answer, qint64 msecsSinceEpoch);

    // Forgets every series, point and recorded row; the named commands stay.
    void clear();

    int seriesCount() const { return int(seriesList.size()); }
    const PlotSeries &series(int index) const { return *seriesList.at(size_t(index)); }
    // The series of a command (any letter case) and a value position (0 first), or -1.
    int seriesIndex(const QString &command, int position) const;
    // The name shown for a series: the command and its value position counted from 1.
    QString seriesName(int index) const;

    // Every recorded value, for export.
    PlotRecord &record() { return fullRecord; }
    const PlotRecord &record() const { return fullRecord; }
    // The export's columns: every series, grouped by command in the order their first values
    // came, by position within a command, named "<command> value <n>" (not translated: the
    // file is read by programs).
    QVector<CsvWriter::Column> exportColumns() const;

    // Thinning bounds for series created from now on (see PlotSeries).
    void setSeriesBounds(int fullPoints, int thinnedBuckets);

signals:
    void seriesAdded(int index);
    // Values were added to one or more series.
    void pointsAdded();
    void cleared();
    // Something the operator should know: an answer with more values than are plotted, or a
    // record that could not be written. Each such trouble is told once until clear().
    void warning(const QString &message);

private:
    static QString keyOf(const QString &command);
    int seriesFor(const QString &key, int position);

    QStringList named;
    QStringList namedKeys;
    std::vector<std::unique_ptr<PlotSeries>> seriesList;
    QHash<QString, QVector<int>> seriesOfCommand; // by key: series index per value position, -1 for none
    PlotRecord fullRecord;
    QVector<PlotRecord::Entry> rowValues;
    QStringList truncationTold;
    bool recordFailureTold = false;
    int fullPoints;
    int thinnedBuckets;
};

#endif // PLOTMODEL_H
