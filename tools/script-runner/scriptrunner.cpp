#include "scriptrunner.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// How many lines the script thread may run ahead of what is written.
const int entriesInFlight = 4096;

int signalPipe[2] = {-1, -1};
std::atomic<int> stopSignals(0);

void onStopSignal(int signal)
{
    if (stopSignals.fetch_add(1) > 0)
        _exit(128 + signal);
    const char byte = 1;
    ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}
}

ScriptRunner::ScriptRunner(QObject *parent)
    : QObject(parent)
    , out(stdout)
    , unflushedEntries(0)
    , signalNotifier(nullptr)
{
    connect(&thread, &ScriptThread::started, this, &ScriptRunner::printLine);
    connect(&thread, &ScriptThread::commandSent, this, &ScriptRunner::printEntry);
    connect(&thread, &ScriptThread::dataReceived, this, &ScriptRunner::printAnswer);
    connect(&thread, &ScriptThread::finished, this, &ScriptRunner::printEnd);
    connect(&thread, &QThread::finished, this, &ScriptRunner::runEnded);
    thread.setEntryLimit(entriesInFlight);
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(0); // once the entries that are already queued are in the stream
    connect(&flushTimer, &QTimer::timeout, this, &ScriptRunner::flushOutput);
}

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

void ScriptRunner::start(const LinkSettings &link, const QStringList &lines)
{
    thread.setLink(link);
    thread.setCommands(lines);
    thread.start();
}

void ScriptRunner::printLine(const QString &text)
{
    out << text << '\n';
    if (!flushTimer.isActive())
        flushTimer.start();
}

void ScriptRunner::printEntry(const QString &text)
{
    printLine(text);
    ++unflushedEntries;
}

void ScriptRunner::printAnswer(const QString &text, QColor)
{
    printEntry(text);
}

void ScriptRunner::printEnd(const QString &text, QColor)
{
    printLine(text);
}

void ScriptRunner::flushOutput()
{
    // Blocks while the reader is slow; the script thread waits meanwhile.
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
    thread.stop();
}

void ScriptRunner::runEnded()
{
    flushOutput();
    if (thread.lastLinkFailed())
        QCoreApplication::exit(exitLinkFailed);
    else
        QCoreApplication::exit(thread.lastErrorCount() > 0 ? 1 : 0);
}
