// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SCRIPTTHREAD_H
#define SCRIPTTHREAD_H

#include "log/logkind.h"
#include "ports/linksettings.h"
#include "script/reportcrossing.h"
#include "script/numericlimit.h"
#include "script/scriptcheck.h"
#include "script/scriptprogram.h"

#include <QHash>
#include <QMutex>
#include <QRegExp>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QDeadlineTimer>
#include <QWaitCondition>

#include <atomic>

class OvraBasePort;

// Runs a script (initial, loop and exit lists) against the instrument in a worker thread, on a
// link of its own, and reports through its signals. The settings and lists may be changed only
// while no run is in progress; isRunning(), stop(), stopAndCutPause() and abort() may be called
// at any time.
//
// The signals are emitted in the thread this object lives in, in the order the run made them,
// as queued connections would deliver them: that thread's event loop must run. They cross in
// batches as ReportCrossing says (a fast run wakes the receiving thread about every 10 ms, not
// for every entry; a quiet run's entry, the end of every run, half the entry limit and the
// entries before a wait for the entry limit cross at once). Whoever sees QThread::finished
// through a queued connection, or finished(), has seen every entry of the run before it. (A run
// in this object's own thread, as a test may make it, emits at once.)
//
// After every command the link's outcome decides what is reported. A complete answer is shown or
// checked. An answer whose line did not end within the wait is never shown as a normal exchange:
// it fails its check, or is shown as incomplete. A wrong or missing echo is a communication error
// (a failed check); in strict mode it ends the initial and loop lists. A link that stood and is
// lost ends the initial and loop lists at once (nothing more is sent or logged as sent); the exit
// list then runs on a link opened afresh with the same settings, and what of it could not reach
// the instrument is named. Pieces the link dropped before a command (the late rest of an earlier
// answer, lines no command asked for) are shown before that command as late answers, in gray,
// and counted in the summary.
//
// Script lines are read as ScriptProgram and ScriptLine say. A stop line ends the run; in the exit
// list it goes to the instrument (without a notice of its own) instead. A script ScriptProgram
// cannot read is refused whole: its errors are reported and nothing is sent. A counted loop runs
// its passes and then the exit list, as a stop would; a loop variable's place ("{S}") in a
// command, an echo text or a measurement name holds the pass's value, and a numeric limit may
// name the variable. Every numeric limit checked is a measurement: after the answer comes one
// entry of kind Measurement or MeasurementFailed, and a failed one counts as a failed check.
class ScriptThread : public QThread
{
    Q_OBJECT

public:
    explicit ScriptThread(QObject *parent = nullptr);
    // A run still in progress is stopped as by stopAndCutPause() and waited for.
    ~ScriptThread() override;

    // The link of the next runs, made as an interactive command on the same settings would be
    // (synchronous). The default is the serial link on no port.
    void setLink(const LinkSettings &settings) { link = settings; }
    const LinkSettings &linkSettings() const { return link; }
    // Shorthands for setLink(): the serial port with echo, a GPIB primary address or VISA
    // resource, a TCP peer ("host" or "host:port").
    void setSerialPort(const QString &port);
    void setGpibAddress(const QString &address);
    void setPeerName(const QString &peerName);

    // Sorts the lines into the initial, loop and exit lists as ScriptProgram does. Each kept line
    // remembers its number (its index in lines, from 1), which checkFinished() reports.
    void setCommands(const QStringList &lines);

    // Asks the run to stop after the current line: a pause of the initial or loop list ends at
    // once, a command in flight completes its answer wait, the rest of the initial and loop lists
    // is skipped, and the exit list runs whole, its pauses included. Also cuts the first connect
    // wait short (not the one for the exit list after a lost link). Returns at once.
    void stop();

    // Stops like stop(), and also ends every pause of this run at once, those of the exit list
    // included (whose commands still run), and the wait for a link opened afresh for the exit
    // list. Returns at once.
    void stopAndCutPause();

    // Ends the run as soon as the line in progress allows: pauses end, and the rest of every
    // list, the exit list included, is skipped. For a quit that must not wait any longer.
    // Returns at once.
    void abort();

    // How long a run waits for its link to stand, and after a loss how long the exit list's link
    // is tried again: 30 s unless set. Set it only while no run is in progress.
    void setConnectWait(int msecs) { connectWaitMsecs = msecs; }

    // Backpressure for a receiver that shows entries more slowly than a fast link produces them:
    // with a limit above 0 the worker waits while that many commandSent() and dataReceived()
    // entries have not yet been acknowledged with entriesShown(). 0, the default, means no limit.
    // Lifting the limit wakes a waiting worker. Both may be called at any time.
    void setEntryLimit(int limit) { crossing.setEntryLimit(limit); }
    void entriesShown(int count) { crossing.entriesShown(count); }

    // The failed checks of the last run; valid once the run has ended.
    int lastErrorCount() const { return errorCount; }
    // Whether the last run could not use its link (it could not be opened, did not stand within
    // 30 s, or the run was stopped before it stood); nothing was sent then. Valid once the run
    // has ended.
    bool lastLinkFailed() const { return linkFailed; }
    // Whether the link of the last run stood and was then lost. Valid once the run has ended.
    bool lastLinkLost() const { return linkLost; }
    // The red lines about the link of the last run (why it could not be used, or why it was lost
    // and what of the exit list did not reach the instrument), one per line; empty when the link
    // served the whole run. Valid once the run has ended.
    QString lastLinkProblem() const { return linkProblem.join(QLatin1Char('\n')); }
    // Late or unsolicited answers the link dropped in the last run. Valid once the run has ended.
    int lastDroppedCount() const { return droppedCount; }
    // Whether the last run was refused because its script cannot be read (see ScriptProgram::
    // errors()); nothing was sent then. Valid once the run has ended.
    bool lastRefused() const { return refused; }
    // The measurements of the last run that passed and failed. Valid once the run has ended.
    int lastMeasurementsPassed() const { return measurementsPassed; }
    int lastMeasurementsFailed() const { return measurementsFailed; }
    // The script as the next run reads it.
    const ScriptProgram &scriptProgram() const { return program; }

    // When the entry now being emitted was made in the run (in milliseconds since the epoch): the
    // command written, the answer's wait ended, the line run. Valid in a slot called from one of
    // this object's signals in this object's thread (a direct connection, or an automatic one
    // from an object of the same thread); 0 outside an emission.
    qint64 entryTime() const { return emittingTime; }
    // The measurement of the entry now being emitted, under the same terms as entryTime(): for a
    // dataReceived() entry of kind Measurement or MeasurementFailed; nullptr otherwise.
    const ScriptCheck *entryMeasurement() const { return emittingCheck; }

    QStringList initCommandList() const { return initCommands; }
    QStringList loopCommandList() const { return loopCommands; }
    QStringList exitCommandList() const { return exitCommands; }

signals:
    void started(const QString &message);
    // The summary: a Summary, or a SummaryFailed after failed checks or a link problem.
    void finished(const QString &message, LogKind kind);
    // Each entry also says what it is: commandSent() a Command, or a Note for the notices of
    // pause and relaxed-mode lines; dataReceived() an Answer, an Echo, a CheckFailed or an Error.
    void commandSent(const QString &command, LogKind kind = LogKind::Command);
    void dataReceived(const QString &answer, LogKind kind = LogKind::Answer);
    // For every line with a pattern, after its dataReceived() entry: how the check went.
    void checkFinished(const ScriptCheck &check);
    // The exit list begins (also when it is empty).
    void exitListStarted();
    // For every command sent to the instrument whose answer came whole, or not at all, after its
    // answer wait: the command as sent and the answer as logged (trimmed; empty when none came),
    // before any pattern check. Not for an incomplete answer, a failed echo or a lost link.
    void answerReceived(const QString &command, const QString &answer);

protected:
    void run() override;
    // The link of one run, not yet connected: run() connects it to the settings' address, owns
    // it and deletes it. A test may supply a link of its own.
    virtual OvraBasePort *createPort() const;

private:
    // Opens the link and waits until deadline (by default the connect wait from now) for it to
    // stand, ending early on a stop (for the link opened afresh for the exit list: on a stop()
    // made since the exit list's wait began, stopAndCutPause() or abort()). Returns whether it
    // stands.
    bool connectLink(OvraBasePort *port, bool forExitList = false,
                     QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Why connectLink() failed, for the operator.
    QString connectFailure(OvraBasePort *port) const;
    // After a loss: a link of its own for the exit list, tried again and again until it stands or
    // the connect wait has passed. Returns it when it stands; otherwise nullptr, after red lines
    // that say why and name the commands that will not be sent.
    OvraBasePort *reopenForExitList(const QVector<ScriptLine> &exitLines);
    // Whether the wait for the exit list's link has been cut by a stop or a quit.
    bool exitWaitCut() const;
    // A red line naming the exit-list commands among lines that did not reach the instrument.
    void reportUnsent(const QVector<ScriptLine> &lines);
    void handleCommands(OvraBasePort *port, const QVector<ScriptLine> &lines, bool force);
    void handleSingleCommand(OvraBasePort *port, const ScriptLine &line, bool force);
    // The answer of a command as its outcome allows; the outcome is not LinkLost or EchoFailed.
    // explanation: what came when no complete answer did (explainIncompleteAnswer()), logged after
    // an incomplete answer and after a failed check; empty when the answer was complete.
    // command: the line's command as sent, its loop variable filled in.
    void checkAnswer(const ScriptLine &line, const QString &command, const QString &answer, bool complete,
                     qint64 durationUs, const QString &explanation = QString());
    // A check of the line's answer with what every check reports; its result is Passed.
    ScriptCheck checkOf(const ScriptLine &line, const QString &command, const QString &answer,
                        qint64 durationUs) const;
    // A failed check: what came says why (explanation, when not empty, is logged and added to
    // the check's message); in strict mode the run stops.
    void checkFailed(ScriptCheck *check, const QString &explanation);
    void postCheck(const ScriptCheck &check);
    // checkAnswer() for a numeric limit.
    void measure(const ScriptLine &line, ScriptCheck check, bool complete, const QString &explanation);
    // The line's text with the loop variable's places filled in, when it has any.
    QString filledIn(const QString &text, const ScriptLine &line) const;
    void reportLoss(OvraBasePort *port, const QString &answer);
    void reportEchoFailure(OvraBasePort *port, const ScriptLine &line, const QString &command,
                           const QString &answer, qint64 durationUs);
    void reportFailure(const QString &message, LogKind kind); // also kept for lastLinkProblem()
    void pause(quint64 msecs);
    // commandSent() / dataReceived() once the receiver has room for another entry; each entry is
    // stamped when it is made, before any wait for room.
    void reportCommand(const QString &command, LogKind kind);
    void reportData(const QString &answer, LogKind kind);
    // In this object's thread: emits the signal of each report in order.
    void emitReports(const QVector<ScriptReport> &batch);

    int errorCount;
    // The run's compiled patterns, one per distinct pattern rather than one per line: every
    // QRegExp keeps match state of its own, so a long script of one query would grow per line.
    QHash<QString, QRegExp> patterns;
    // The run's numeric limits, read once per line and for the loop apart from the other lists.
    QHash<quintptr, NumericLimit> limits;
    int measurementsPassed = 0;
    int measurementsFailed = 0;
    bool refused = false;
    bool inLoop = false;          // the loop section is running
    double loopValue = 0;         // the loop variable's value in this pass
    QString loopValueText;        // and as it is written into lines
    const ScriptCheck *emittingCheck = nullptr;
    bool linkFailed = false;
    bool linkLost = false;
    bool linkGone = false;   // the link in use has been lost
    QStringList linkProblem;
    int droppedCount = 0;
    bool connectTimedOut = false;
    qint64 emittingTime = 0; // in this object's thread: the time of the report being emitted
    std::atomic<bool> stopRequested;
    // Counts stop() calls: the wait for the exit list's fresh link starts with the stop request
    // already set by the loss, yet a Stop pressed during that wait must still end it.
    std::atomic<unsigned> stopCalls{0};
    unsigned exitStopsBefore = 0; // stopCalls when the wait for the exit list's link began
    int connectWaitMsecs = 30000;
    bool strictMode;
    LinkSettings link;
    ScriptProgram program;
    QStringList initCommands;
    QStringList loopCommands;
    QStringList exitCommands;
    int currentLine;

    // Pauses wait on pauseEnded, so that a stop can wake them.
    std::atomic<bool> cutPauses;
    std::atomic<bool> aborted;
    bool inExitList;
    QMutex pauseMutex;
    QWaitCondition pauseEnded;
    // Whether the current loop pass wrote to the instrument or paused; a pass that did neither
    // yields the processor before the next one.
    bool passDidWork;

    ReportCrossing crossing;
};

#endif // SCRIPTTHREAD_H
