// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SCRIPTRUNNER_H
#define SCRIPTRUNNER_H

#include "log/logfilewriter.h"
#include "log/logrecord.h"
#include "log/timestamps.h"
#include "script/scriptthread.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <memory>

class JUnitReport;
class QSocketNotifier;

// Runs one script headless: prints each log line the window would show to standard output (or,
// with JSON output, one JSON object per entry), optionally writes every entry to a log file and
// the checks to a JUnit report, and quits the event loop when the run has ended: with 0 (no failed
// check), 1 (failed checks), 2 (an output file could not be written), exitLinkFailed (the link
// could not be used; nothing was sent), exitLinkLost (the link stood and was then lost) or
// exitMaxTime (the run was stopped when its time ran out), the first that applies in this order.
// A measurement's JSON object carries its reading, limits and outcome as members of their own.
// Every entry carries the time the script thread made it, not the time it was printed.
// Output is written in blocks; the script thread is held back while too many of its entries are
// not yet written, so memory stays bounded however slowly standard output is read.
// The first SIGINT or SIGTERM stops the script (the exit list runs). Only a second SIGINT, a
// second or more after the first, ends the process at once; further SIGTERMs are ignored.
class ScriptRunner : public QObject
{
    Q_OBJECT

public:
    static const int exitLinkFailed = 3;
    static const int exitLinkLost = 4;
    static const int exitMaxTime = 5;

    explicit ScriptRunner(QObject *parent = nullptr);
    ~ScriptRunner() override;

    // Installs the signal handlers; returns false (with a message on standard error) if that fails.
    bool watchStopSignals();

    // Output choices, made before start(). The two files return false, with a message on
    // standard error, when they cannot be opened.
    void setJsonOutput(bool json);
    bool setLogFile(const QString &fileName);
    bool setJUnitReport(const QString &fileName, const QString &scriptFile);
    // The run is stopped as by a stop signal once it has run for seconds (counted from start());
    // given is the time as the operator wrote it, for the message.
    void setMaxTime(double seconds, const QString &given);
    // How long the link may take to stand, and after a loss how long the exit list's link is tried
    // again (ScriptThread::setConnectWait()).
    void setConnectWait(int msecs) { thread.setConnectWait(msecs); }

    void start(const LinkSettings &link, const QStringList &lines);

private slots:
    void startEntry(const QString &text);
    void commandEntry(const QString &text, LogKind kind);
    void dataEntry(const QString &text, LogKind kind);
    void endEntry(const QString &text, LogKind kind);
    void addCheck(const ScriptCheck &check);
    void logFileFailed(const QString &message);
    void flushOutput();
    void stopSignalled();
    void maxTimeCheck();
    void runEnded();

private:
    // Prints an entry the script thread is emitting, with the time it was made.
    void print(LogKind kind, const QString &text);

    ScriptThread thread;
    QTextStream out;
    QTimer flushTimer;
    int unflushedEntries;
    QSocketNotifier *signalNotifier;
    bool json;
    TimeStamps stamps;
    LogFileWriter logFile;
    std::unique_ptr<JUnitReport> junit;
    QString summary;
    bool outputFailed;
    qint64 maxTimeMsecs = -1; // none
    QString maxTimeText;
    QDeadlineTimer maxDeadline;
    QTimer maxTimer;
    bool inExitList = false;
    bool signalStopped = false;
    bool stoppedByMaxTime = false;
};

#endif // SCRIPTRUNNER_H
