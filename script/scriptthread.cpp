// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptthread.h"

#include "ports/answerexplanation.h"
#include "ports/ovrabaseport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QRegExp>

#include <algorithm>
#include <limits>

namespace {
const int retryPauseMsecs = 250;
const int connectSliceMsecs = 100;
const int answerWaitMsecs = 1000;
}

ScriptThread::ScriptThread(QObject *parent)
    : QThread(parent)
    , errorCount(0)
    , stopRequested(false)
    , strictMode(true)
    , currentLine(0)
    , cutPauses(false)
    , aborted(false)
    , inExitList(false)
    , passDidWork(false)
    , crossing(this)
{
    qRegisterMetaType<LogKind>("LogKind");
    qRegisterMetaType<ScriptCheck>("ScriptCheck");
    connect(&crossing, &ReportCrossing::delivered, this, &ScriptThread::emitReports,
            Qt::DirectConnection);
}

ScriptThread::~ScriptThread()
{
    if (isRunning()) {
        stopAndCutPause();
        setEntryLimit(0); // nobody will acknowledge entries any more
        wait();
    }
}

void ScriptThread::reportCommand(const QString &command, LogKind kind)
{
    crossing.post(ScriptReport(ScriptReport::CommandSent, command, kind));
}

void ScriptThread::reportData(const QString &answer, LogKind kind)
{
    crossing.post(ScriptReport(ScriptReport::DataReceived, answer, kind));
}

void ScriptThread::emitReports(const QVector<ScriptReport> &batch)
{
    // Receivers may read entryTime() while a signal is emitted.
    const qint64 outer = emittingTime;
    const ScriptCheck *outerCheck = emittingCheck;
    for (const ScriptReport &report : batch) {
        emittingTime = report.time;
        emittingCheck = report.check.measurement && report.signal == ScriptReport::DataReceived
                            ? &report.check : nullptr;
        switch (report.signal) {
        case ScriptReport::Started:
            emit started(report.text);
            break;
        case ScriptReport::CommandSent:
            emit commandSent(report.text, report.kind);
            break;
        case ScriptReport::DataReceived:
            emit dataReceived(report.text, report.kind);
            break;
        case ScriptReport::CheckFinished:
            emit checkFinished(report.check);
            break;
        case ScriptReport::AnswerReceived:
            emit answerReceived(report.text, report.answer);
            break;
        case ScriptReport::ExitListStarted:
            emit exitListStarted();
            break;
        case ScriptReport::Finished:
            emit finished(report.text, report.kind);
            break;
        }
    }
    emittingTime = outer;
    emittingCheck = outerCheck;
}

void ScriptThread::setSerialPort(const QString &port)
{
    link = LinkSettings();
    link.kind = LinkSettings::Serial;
    link.serialPort = port;
}

void ScriptThread::setGpibAddress(const QString &address)
{
    link = LinkSettings();
    link.kind = LinkSettings::Gpib;
    link.gpibAddress = address;
}

void ScriptThread::setPeerName(const QString &name)
{
    link = LinkSettings();
    link.kind = LinkSettings::Tcp;
    link.host = name;
}

void ScriptThread::setCommands(const QStringList &lines)
{
    program = ScriptProgram(lines);
    initCommands = program.texts(ScriptProgram::Init);
    loopCommands = program.texts(ScriptProgram::Loop);
    exitCommands = program.texts(ScriptProgram::Exit);
}

void ScriptThread::stop()
{
    QMutexLocker locker(&pauseMutex);
    stopRequested = true;
    ++stopCalls;
    pauseEnded.wakeAll();
}

void ScriptThread::stopAndCutPause()
{
    QMutexLocker locker(&pauseMutex);
    cutPauses = true;
    stopRequested = true;
    pauseEnded.wakeAll();
}

void ScriptThread::abort()
{
    QMutexLocker locker(&pauseMutex);
    aborted = true;
    cutPauses = true;
    stopRequested = true;
    pauseEnded.wakeAll();
}

OvraBasePort *ScriptThread::createPort() const
{
    return createLink(link, true);
}

bool ScriptThread::connectLink(OvraBasePort *port, bool forExitList, QDeadlineTimer deadline)
{
    connectTimedOut = false;
    if (!port)
        return true; // no instrument: the lines run, their commands go nowhere
    // A stop sends nothing more of the initial and loop lists, also from inside the link's wait
    // for a quiet line; the exit list goes out unless the run is aborted.
    port->setStopCheck([this] { return aborted || (stopRequested && !inExitList); });
    if (!port->connectToPort(link.address()))
        return false;
    // In slices, so that a stop is seen while the connection is being made. After a loss the
    // stop request is already set (it ended the loop): a stop made during the wait, or a quit,
    // cuts that wait; a stop made before the loss does not skip the exit list.
    const unsigned stopsBefore = forExitList ? exitStopsBefore : unsigned(stopCalls);
    if (deadline.isForever())
        deadline = QDeadlineTimer(connectWaitMsecs);
    for (;;) {
        const int slice = int(qBound<qint64>(0, deadline.remainingTime(), qint64(connectSliceMsecs)));
        if (port->waitForConnected(slice))
            return true;
        if (!port->errorString().isEmpty() || (forExitList ? cutPauses || stopCalls != stopsBefore : bool(stopRequested)))
            return false;
        if (deadline.hasExpired()) {
            connectTimedOut = true;
            return false;
        }
    }
}

QString ScriptThread::connectFailure(OvraBasePort *port) const
{
    QString reason = port->errorString();
    if (reason.isEmpty() && connectTimedOut)
        reason = tr("No connection within %1 s.").arg(connectWaitMsecs / 1000.0);
    return reason;
}

void ScriptThread::reportFailure(const QString &message, LogKind kind)
{
    linkProblem.append(message);
    reportData(message, kind);
}

void ScriptThread::reportUnsent(const QVector<ScriptLine> &lines)
{
    QStringList unsent;
    for (const ScriptLine &line : lines) {
        if (line.goesToInstrument(true))
            unsent << QStringLiteral("'%1'").arg(line.command);
    }
    if (!unsent.isEmpty())
        reportFailure(tr("These exit-list commands did not reach the instrument: %1.")
                          .arg(unsent.join(QLatin1String(", "))),
                      LogKind::Error);
}

OvraBasePort *ScriptThread::reopenForExitList(const QVector<ScriptLine> &exitLines)
{
    reportCommand(tr("Opening the link again for the exit list..."), LogKind::Note);
    // A module that reboots or an adapter that comes back under the same name refuses at first:
    // the link is tried again until it stands or the connect wait has passed.
    exitStopsBefore = stopCalls;
    const QDeadlineTimer deadline(connectWaitMsecs);
    QString reason;
    for (;;) {
        OvraBasePort *port = createPort();
        if (connectLink(port, true, deadline))
            return port;
        reason = connectFailure(port);
        port->close();
        delete port;
        if (reason.isEmpty() || exitWaitCut() || deadline.hasExpired())
            break;
        QMutexLocker locker(&pauseMutex);
        const QDeadlineTimer retry(qMin(qint64(retryPauseMsecs), deadline.remainingTime()));
        while (!exitWaitCut() && !retry.hasExpired())
            pauseEnded.wait(&pauseMutex, retry);
        if (exitWaitCut())
            break;
    }
    if (reason.isEmpty() || exitWaitCut())
        reason = tr("stopped while connecting.");
    reportFailure(tr("The link to '%1' could not be opened again: %2").arg(link.address(), reason),
                  LogKind::Error);
    reportUnsent(exitLines);
    return nullptr;
}

bool ScriptThread::exitWaitCut() const
{
    return cutPauses || stopCalls != exitStopsBefore;
}

void ScriptThread::run()
{
    crossing.post(ScriptReport(ScriptReport::Started, tr("Script started.")));
    errorCount = 0;
    droppedCount = 0;
    patterns.clear();
    limits.clear();
    measurementsPassed = 0;
    measurementsFailed = 0;
    refused = !program.errors().isEmpty();
    inLoop = false;
    strictMode = true;
    linkFailed = false;
    linkLost = false;
    linkGone = false;
    linkProblem.clear();
    connectTimedOut = false;

    if (refused) {
        // Nothing of a script that cannot be read is sent, its exit list neither.
        for (const QString &fault : program.errors())
            reportData(fault, LogKind::Error);
        crossing.post(ScriptReport(ScriptReport::Finished,
                                   tr("Script refused: it cannot be read; nothing was sent."),
                                   LogKind::SummaryFailed));
        stopRequested = false;
        cutPauses = false;
        aborted = false;
        return;
    }

    OvraBasePort *port = createPort();
    if (connectLink(port)) {
        handleCommands(port, program.lines(ScriptProgram::Init), false);
        const QVector<ScriptLine> &loop = program.lines(ScriptProgram::Loop);
        const LoopHeader &header = program.loop();
        inLoop = true;
        for (qint64 pass = 0; !stopRequested && (header.kind == LoopHeader::Endless || pass < header.passes); ++pass) {
            if (header.kind == LoopHeader::Values) {
                loopValue = header.value(pass);
                loopValueText = NumericLimit::numberText(loopValue);
            }
            passDidWork = false;
            handleCommands(port, loop, false);
            if (!passDidWork && !stopRequested && header.kind == LoopHeader::Endless)
                msleep(1);
        }
        inLoop = false;
        inExitList = true;
        crossing.post(ScriptReport(ScriptReport::ExitListStarted));
        const QVector<ScriptLine> &exitLines = program.lines(ScriptProgram::Exit);
        bool exitLinkStands = true;
        if (linkGone && !aborted) {
            // The instrument may still be on and must reach its safe state: the exit list gets a
            // link of its own. Without commands for the instrument it needs none.
            port->close();
            delete port;
            port = nullptr;
            linkGone = false;
            if (std::any_of(exitLines.begin(), exitLines.end(),
                            [](const ScriptLine &line) { return line.goesToInstrument(true); })) {
                port = reopenForExitList(exitLines);
                exitLinkStands = port != nullptr;
            }
        }
        if (exitLinkStands)
            handleCommands(port, exitLines, true);
        inExitList = false;
    } else {
        // Nothing is sent into a link that does not stand, the exit list neither.
        linkFailed = true;
        const QString reason = connectFailure(port);
        if (reason.isEmpty())
            reportFailure(tr("Stopped while connecting to '%1'; nothing was sent, the exit list neither.")
                              .arg(link.address()), LogKind::Error);
        else
            reportFailure(tr("The link to '%1' cannot be used: %2").arg(link.address(), reason),
                          LogKind::Error);
    }
    if (port)
        port->close();
    delete port;

    QString summary;
    if (linkFailed)
        summary = tr("Script finished without reaching the instrument.");
    else if (linkLost && errorCount > 0)
        summary = tr("Script finished with %1 errors: the link to the instrument was lost.").arg(errorCount);
    else if (linkLost)
        summary = tr("Script finished: the link to the instrument was lost.");
    else if (errorCount > 0)
        summary = tr("Script finished with %1 errors.").arg(errorCount);
    else
        summary = tr("Script finished.");
    if (measurementsPassed + measurementsFailed > 0)
        summary += QLatin1Char(' ') + tr("Measurements: %1 passed, %2 failed.")
                                          .arg(measurementsPassed).arg(measurementsFailed);
    if (droppedCount > 0)
        summary += QLatin1Char(' ') + tr("Late or unsolicited answers: %1.").arg(droppedCount);
    const bool good = !linkFailed && !linkLost && errorCount == 0;
    crossing.post(ScriptReport(ScriptReport::Finished, summary,
                               good ? LogKind::Summary : LogKind::SummaryFailed));
    stopRequested = false;
    cutPauses = false;
    aborted = false;
}

void ScriptThread::handleCommands(OvraBasePort *port, const QVector<ScriptLine> &lines, bool force)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (aborted || (!force && stopRequested))
            return;
        currentLine = lines.at(i).number;
        handleSingleCommand(port, lines.at(i), force);
        if (linkGone) {
            // Whether the command at the loss reached the instrument is not known.
            if (force)
                reportUnsent(lines.mid(i));
            return;
        }
    }
}

void ScriptThread::handleSingleCommand(OvraBasePort *port, const ScriptLine &script, bool force)
{
    if (script.kind == ScriptLine::Blank)
        return;
    if (!force && (stopRequested || script.kind == ScriptLine::Stop)) {
        stopRequested = true;
        return;
    }
    switch (script.kind) {
    case ScriptLine::Comment:
        return;
    case ScriptLine::Echo:
        reportData(filledIn(script.echoText, script), LogKind::Echo);
        return;
    case ScriptLine::Sleep:
        reportCommand(tr("Sleeping for %1 ms...").arg(script.pauseMsecs), LogKind::Note);
        pause(script.pauseMsecs);
        return;
    case ScriptLine::Relaxed:
        strictMode = false;
        reportCommand(tr("Enabling relaxed mode"), LogKind::Note);
        return;
    default:
        break;
    }
    const QString command = filledIn(script.command, script);
    const QByteArray commandBytes = script.placeholder ? command.toLatin1() : script.bytes;

    // The command's entry follows what the link dropped before it went out, so that the log reads
    // in the order things happened; both are stamped when the command has gone.
    // A stop line of the exit list goes out without a notice of its own.
    const bool notice = script.kind != ScriptLine::Stop;
    QElapsedTimer clock;
    clock.start();
    if (!port) {
        if (notice)
            reportCommand(command, LogKind::Command);
        passDidWork = true;
        checkAnswer(script, command, QString(), true, clock.nsecsElapsed() / 1000);
        return;
    }
    port->write(commandBytes);
    for (const QByteArray &piece : port->droppedBeforeCommand()) {
        ++droppedCount;
        const QByteArray late = piece.trimmed();
        reportData(tr("Late or unsolicited answer: %1").arg(QString::fromLatin1(late.constData(), late.size())), LogKind::Late);
    }
    if (port->outcome() == OvraBasePort::Outcome::NotSent) {
        if (port->errorString().isEmpty()) {
            // A stop came while the link waited for the line to fall quiet.
            reportCommand(tr("'%1' not sent: the script was stopped.").arg(command), LogKind::Note);
        } else {
            reportLoss(port, QString());
            reportData(tr("'%1' not sent: the link was lost.").arg(command), LogKind::Error);
        }
        return;
    }
    if (notice)
        reportCommand(command, LogKind::Command);
    port->waitForReadyRead(answerWaitMsecs);
    const OvraBasePort::Outcome outcome = port->outcome();
    passDidWork = true;
    // Whole: a NUL byte is part of the answer like any other.
    // (Qt 5's fromLatin1(QByteArray) would stop at a NUL; the size is passed for that reason.)
    const QByteArray received = port->read();
    const QByteArray bytes = received.trimmed();
    const QString answer = QString::fromLatin1(bytes.constData(), bytes.size());
    const qint64 durationUs = clock.nsecsElapsed() / 1000;
    switch (outcome) {
    case OvraBasePort::Outcome::LinkLost:
        reportLoss(port, answer);
        return;
    case OvraBasePort::Outcome::EchoFailed:
        reportEchoFailure(port, script, command, answer, durationUs);
        return;
    case OvraBasePort::Outcome::TimedOut:
        // Silence is a normal end for a command without an answer; a line begun and not ended
        // is not.
        checkAnswer(script, command, answer, answer.isEmpty(), durationUs,
                    explainIncompleteAnswer(received, port->answerEnd()));
        return;
    case OvraBasePort::Outcome::Answered:
        checkAnswer(script, command, answer, true, durationUs);
        return;
    case OvraBasePort::Outcome::NotSent:
        return; // handled where it was found
    }
}

void ScriptThread::reportLoss(OvraBasePort *port, const QString &answer)
{
    linkLost = true;
    linkGone = true;
    stopRequested = true; // nothing more of the initial and loop lists
    QString reason = port->errorString();
    if (reason.isEmpty())
        reason = tr("the link gave no reason.");
    reportFailure(tr("Link lost: %1").arg(reason), LogKind::Error);
    if (!answer.isEmpty())
        reportData(tr("Incomplete answer before the loss, not checked: %1").arg(answer), LogKind::Error);
}

void ScriptThread::reportEchoFailure(OvraBasePort *port, const ScriptLine &line, const QString &command,
                                     const QString &answer, qint64 durationUs)
{
    ++errorCount;
    const QString message = tr("Communication error.");
    reportData(message, LogKind::Error);
    const QString hint = port->outcomeHint();
    if (!hint.isEmpty())
        reportData(hint, LogKind::Error);
    // What the instrument answered is shown, never checked: it may answer another command.
    if (!answer.isEmpty())
        reportData(tr("Came back after the communication error, not checked: %1").arg(answer), LogKind::Error);
    // The instrument may have read another command: in strict mode nothing more is risked.
    if (strictMode)
        stopRequested = true;
    ScriptCheck check = checkOf(line, command, answer, durationUs);
    check.result = ScriptCheck::CommunicationError;
    check.message = hint.isEmpty() ? message : message + QLatin1Char(' ') + hint;
    postCheck(check);
}

ScriptCheck ScriptThread::checkOf(const ScriptLine &line, const QString &command, const QString &answer,
                                  qint64 durationUs) const
{
    ScriptCheck check;
    check.line = currentLine;
    check.command = command;
    check.name = line.name.isEmpty() ? command : filledIn(line.name, line);
    check.pattern = line.pattern;
    check.answer = answer;
    check.durationUs = durationUs;
    return check;
}

QString ScriptThread::filledIn(const QString &text, const ScriptLine &line) const
{
    if (!line.placeholder || !inLoop)
        return text;
    const QString place = QLatin1Char('{') + program.loop().variable + QLatin1Char('}');
    return QString(text).replace(place, loopValueText, Qt::CaseInsensitive);
}

void ScriptThread::checkAnswer(const ScriptLine &line, const QString &command, const QString &answer,
                               bool complete, qint64 durationUs, const QString &explanation)
{
    const QString &pattern = line.pattern;
    if (complete) {
        ScriptReport received(ScriptReport::AnswerReceived, command);
        received.answer = answer;
        crossing.post(std::move(received));
    }

    if (pattern.isEmpty()) {
        if (complete)
            reportData(answer, LogKind::Answer);
        else
            reportData(tr("Incomplete answer (its line did not end within %1 ms): %2")
                           .arg(answerWaitMsecs).arg(answer), LogKind::Error);
        if (!complete)
            reportData(explanation, LogKind::Error);
        return;
    }
    ScriptCheck check = checkOf(line, command, answer, durationUs);
    if (NumericLimit::isLimit(pattern)) {
        measure(line, check, complete, explanation);
        return;
    }
    // Compiled once per run: a loop checks the same patterns again and again.
    auto cached = patterns.find(pattern);
    if (cached == patterns.end())
        cached = patterns.insert(pattern, QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp));
    QRegExp &expected = *cached; // a copy would look the pattern up in Qt's cache again
    if (!expected.isValid()) {
        ++errorCount;
        check.result = ScriptCheck::InvalidPattern;
        check.message = tr("Error in pattern '%1': %2").arg(pattern, expected.errorString());
        reportData(check.message, LogKind::Error);
    } else if (complete && expected.exactMatch(answer)) {
        reportData(answer, LogKind::Answer);
    } else {
        // Part of an answer never passes, whatever it matches.
        ++errorCount;
        check.result = ScriptCheck::Failed;
        check.message = complete
                            ? tr("'%1' does not match pattern '%2'.").arg(answer, pattern)
                            : tr("'%1' is incomplete: its line did not end within %2 ms.")
                                  .arg(answer, QString::number(answerWaitMsecs));
        reportData(check.message, LogKind::CheckFailed);
        checkFailed(&check, explanation);
    }
    postCheck(check);
}

void ScriptThread::checkFailed(ScriptCheck *check, const QString &explanation)
{
    // Silence or part of an answer: what came says why.
    if (!explanation.isEmpty()) {
        reportData(explanation, LogKind::Error);
        check->message += QLatin1Char(' ') + explanation;
    }
    if (strictMode)
        stopRequested = true;
}

void ScriptThread::postCheck(const ScriptCheck &check)
{
    ScriptReport checked(ScriptReport::CheckFinished);
    checked.check = check;
    crossing.post(std::move(checked));
}

void ScriptThread::measure(const ScriptLine &line, ScriptCheck check, bool complete, const QString &explanation)
{
    // A limit may name the loop variable only where it has a value.
    const QString variable = inLoop ? program.loop().variable : QString();
    // By the line (the program does not change during a run) and whether the loop runs; the
    // line's address is even.
    const quintptr key = quintptr(&line) | quintptr(inLoop);
    auto cached = limits.find(key);
    if (cached == limits.end())
        cached = limits.insert(key, NumericLimit(line.pattern, variable));
    const NumericLimit &limit = *cached;
    if (!limit.isValid()) {
        ++errorCount;
        if (complete)
            reportData(check.answer, LogKind::Answer);
        check.result = ScriptCheck::InvalidPattern;
        check.message = tr("Error in limit '%1': %2.").arg(line.pattern, limit.errorString());
        reportData(check.message, LogKind::Error);
        postCheck(check);
        return;
    }

    NumericLimit::Result result = limit.check(check.answer, loopValue);
    if (!complete) {
        // Part of an answer never passes, whatever number it holds.
        result.passed = false;
        result.value = std::numeric_limits<double>::quiet_NaN();
        result.reason = tr("the answer is incomplete: its line did not end within %1 ms")
                            .arg(answerWaitMsecs);
    }
    check.measurement = true;
    check.value = result.value;
    check.low = result.low;
    check.high = result.high;
    check.unit = limit.unit();
    check.comparator = NumericLimit::comparatorName(limit.comparator());
    const QString limits = limit.limitText(result);
    if (!result.reason.isEmpty()) {
        check.text = tr("%1: %2 (limit %3)").arg(check.name, result.reason, limits);
    } else {
        QString reading = NumericLimit::numberText(result.value);
        if (!limit.unit().isEmpty())
            reading += QLatin1Char(' ') + limit.unit();
        check.text = result.passed ? tr("%1: %2, within %3").arg(check.name, reading, limits)
                                   : tr("%1: %2, outside %3").arg(check.name, reading, limits);
    }
    if (complete)
        reportData(check.answer, LogKind::Answer);
    if (result.passed) {
        ++measurementsPassed;
        check.result = ScriptCheck::Passed;
    } else {
        ++measurementsFailed;
        ++errorCount;
        check.result = ScriptCheck::Failed;
        check.message = tr("%1; the answer was '%2'.").arg(check.text, check.answer);
    }
    ScriptReport entry(ScriptReport::DataReceived, check.text,
                       result.passed ? LogKind::Measurement : LogKind::MeasurementFailed);
    entry.check = check;
    crossing.post(std::move(entry));
    if (!result.passed)
        checkFailed(&check, explanation);
    postCheck(check);
}

void ScriptThread::pause(quint64 msecs)
{
    if (msecs > 0)
        passDidWork = true;
    // Beyond this the pause lasts as long as the program could run anyway.
    const quint64 longest = quint64(std::numeric_limits<qint64>::max() / 2);
    QDeadlineTimer deadline(qint64(qMin(msecs, longest)));
    QMutexLocker locker(&pauseMutex);
    while (!cutPauses && !(stopRequested && !inExitList) && !deadline.hasExpired())
        pauseEnded.wait(&pauseMutex, deadline);
}
