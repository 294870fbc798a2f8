// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptrunner.h"

#include "junitreport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QSocketNotifier>

#include <atomic>
#include <cmath>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// How many lines the script thread may run ahead of what is written.
const int entriesInFlight = 4096;

// The longest single wait of the --max-time timer; a longer time is waited out in such steps.
const qint64 longestTimerMsecs = 24 * 3600 * 1000;

int signalPipe[2] = {-1, -1};
// When the first stop signal came, in milliseconds of the monotonic clock; -1 before.
std::atomic<long long> firstStopMsecs(-1);
// A second Ctrl+C closer than this to the first is the same keypress delivered twice (to the
// process and its group), not a person insisting.
const long long insistMsecs = 1000;

long long monotonicMsecs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now); // async-signal-safe
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

void onStopSignal(int signal)
{
    const long long now = monotonicMsecs();
    long long first = -1;
    if (!firstStopMsecs.compare_exchange_strong(first, now)) {
        // Only a person's second Ctrl+C ends the program at once: a repeated SIGTERM (timeout(1)
        // signals the program and then its group) must not cut the exit list.
        if (signal == SIGINT && now - first >= insistMsecs)
            _exit(128 + signal);
        return;
    }
    const char byte = 1;
    ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

QJsonValue number(double value)
{
    return std::isnan(value) ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// A measurement's JSON members: "text" is the answer as the instrument sent it, the readable
// entry being made of the other members.
QJsonObject measurementMembers(const ScriptCheck &check)
{
    return QJsonObject{{QStringLiteral("name"), check.name},
                       {QStringLiteral("value"), number(check.value)},
                       {QStringLiteral("unit"), check.unit},
                       {QStringLiteral("low"), number(check.low)},
                       {QStringLiteral("high"), number(check.high)},
                       {QStringLiteral("comparator"), check.comparator},
                       {QStringLiteral("outcome"), check.result == ScriptCheck::Passed ? QStringLiteral("pass")
                                                                                      : QStringLiteral("fail")},
                       {QStringLiteral("text"), check.answer},
                       {QStringLiteral("line"), check.line}};
}
}

ScriptRunner::ScriptRunner(QObject *parent)
    : QObject(parent)
    , out(stdout)
    , unflushedEntries(0)
    , signalNotifier(nullptr)
    , json(false)
    , outputFailed(false)
{
    connect(&thread, &ScriptThread::started, this, &ScriptRunner::startEntry);
    connect(&thread, &ScriptThread::commandSent, this, &ScriptRunner::commandEntry);
    connect(&thread, &ScriptThread::dataReceived, this, &ScriptRunner::dataEntry);
    connect(&thread, &ScriptThread::finished, this, &ScriptRunner::endEntry);
    connect(&thread, &ScriptThread::exitListStarted, this, [this] { inExitList = true; });
    connect(&thread, &QThread::finished, this, &ScriptRunner::runEnded);
    connect(&logFile, &LogFileWriter::writeFailed, this, &ScriptRunner::logFileFailed);
    thread.setEntryLimit(entriesInFlight);
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(0); // once the entries that are already queued are in the stream
    connect(&flushTimer, &QTimer::timeout, this, &ScriptRunner::flushOutput);
    maxTimer.setSingleShot(true);
    maxTimer.setTimerType(Qt::PreciseTimer);
    connect(&maxTimer, &QTimer::timeout, this, &ScriptRunner::maxTimeCheck);
}

ScriptRunner::~ScriptRunner() = default;

bool ScriptRunner::watchStopSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("ovra-script: pipe");
        return false;
    }
    signalNotifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier, &QSocketNotifier::activated, this, &ScriptRunner::stopSignalled);

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0) {
        std::perror("ovra-script: sigaction");
        return false;
    }
    return true;
}

void ScriptRunner::setJsonOutput(bool on)
{
    json = on;
    if (json)
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        out.setCodec("UTF-8");
#else
        out.setEncoding(QStringConverter::Utf8);
#endif
}

bool ScriptRunner::setLogFile(const QString &fileName)
{
    if (logFile.open(fileName))
        return true;
    QTextStream(stderr) << "ovra-script: "
                        << tr("Log file '%1' could not be opened: %2.").arg(fileName, logFile.errorString())
                        << '\n';
    return false;
}

bool ScriptRunner::setJUnitReport(const QString &fileName, const QString &scriptFile)
{
    junit.reset(new JUnitReport(fileName, scriptFile));
    if (junit->open())
        return true;
    QTextStream(stderr) << "ovra-script: "
                        << tr("JUnit report '%1' cannot be written: %2.").arg(fileName, junit->errorString())
                        << '\n';
    junit.reset();
    return false;
}

void ScriptRunner::setMaxTime(double seconds, const QString &given)
{
    maxTimeText = given;
    // Thirty years and more are as good as no limit, and stay clear of the deadline's overflow.
    maxTimeMsecs = seconds < 1e9 ? qMax<qint64>(1, qint64(std::ceil(seconds * 1000))) : -1;
}

void ScriptRunner::start(const LinkSettings &link, const QStringList &lines)
{
    if (junit)
        connect(&thread, &ScriptThread::checkFinished, this, &ScriptRunner::addCheck);
    thread.setLink(link);
    thread.setCommands(lines);
    if (maxTimeMsecs > 0) {
        maxDeadline = QDeadlineTimer(maxTimeMsecs, Qt::PreciseTimer);
        maxTimeCheck();
    }
    thread.start();
}

void ScriptRunner::print(LogKind kind, const QString &text)
{
    qint64 made = thread.entryTime();
    if (made == 0)
        made = QDateTime::currentMSecsSinceEpoch();
    if (json) {
        const ScriptCheck *measurement = thread.entryMeasurement();
        out << LogRecord{stamps.format(made), kind, text,
                         measurement ? measurementMembers(*measurement) : QJsonObject()}.toJson()
            << '\n';
    } else if (text.contains(QChar(0))) {
        // A NUL in an answer is shown, not written to the terminal.
        out << QString(text).replace(QChar(0), QLatin1String("\\0")) << '\n';
    } else {
        out << text << '\n';
    }
    logFile.write(made, kind, text); // in blocks of its own; nothing while no file is open
    if (!flushTimer.isActive())
        flushTimer.start();
}

void ScriptRunner::startEntry(const QString &text)
{
    print(LogKind::Start, text);
}

void ScriptRunner::commandEntry(const QString &text, LogKind kind)
{
    print(kind, text);
    ++unflushedEntries;
}

void ScriptRunner::dataEntry(const QString &text, LogKind kind)
{
    print(kind, text);
    ++unflushedEntries;
}

void ScriptRunner::endEntry(const QString &text, LogKind kind)
{
    summary = text;
    print(kind, text);
}

void ScriptRunner::addCheck(const ScriptCheck &check)
{
    junit->addCheck(check);
}

void ScriptRunner::logFileFailed(const QString &message)
{
    outputFailed = true;
    QTextStream(stderr) << "ovra-script: "
                        << tr("Log file '%1' could not be written: %2. Logging to the file stopped.")
                               .arg(logFile.fileName(), message)
                        << '\n';
}

void ScriptRunner::flushOutput()
{
    // Blocks while the reader is slow; the script thread waits meanwhile. The log file has
    // written every full block by now; the rest follows within a second.
    out.flush();
    thread.entriesShown(unflushedEntries);
    unflushedEntries = 0;
}

void ScriptRunner::stopSignalled()
{
    char byte;
    while (::read(signalPipe[0], &byte, 1) > 0)
        ;
    QTextStream(stderr) << tr("Stopping script...") << '\n';
    signalStopped = true;
    thread.stop();
}

void ScriptRunner::maxTimeCheck()
{
    const qint64 remaining = maxDeadline.remainingTime();
    if (remaining > 0) {
        maxTimer.start(int(qMin(remaining, longestTimerMsecs)));
        return;
    }
    // A run that is ending already, by its exit section or a stop signal, was not stopped by
    // the time limit.
    if (inExitList || signalStopped || thread.isFinished())
        return;
    stoppedByMaxTime = true;
    QTextStream(stderr) << "ovra-script: "
                        << tr("stopped after --max-time %1 s; the exit section runs.").arg(maxTimeText)
                        << '\n';
    thread.stop();
}

void ScriptRunner::runEnded()
{
    maxTimer.stop();
    flushOutput();
    logFile.close();
    if (junit && (thread.lastLinkFailed() || thread.lastLinkLost()))
        junit->setLinkProblem(thread.lastLinkProblem());
    if (junit && !junit->finish(thread.lastErrorCount(), summary)) {
        outputFailed = true;
        QTextStream(stderr) << "ovra-script: "
                            << tr("JUnit report '%1' could not be written: %2.")
                                   .arg(junit->fileName(), junit->errorString())
                            << '\n';
    }
    if (outputFailed)
        QCoreApplication::exit(2);
    else if (thread.lastLinkFailed())
        QCoreApplication::exit(exitLinkFailed);
    else if (thread.lastLinkLost())
        QCoreApplication::exit(exitLinkLost);
    else if (stoppedByMaxTime)
        QCoreApplication::exit(exitMaxTime);
    else
        QCoreApplication::exit(thread.lastErrorCount() > 0 ? 1 : 0);
}
