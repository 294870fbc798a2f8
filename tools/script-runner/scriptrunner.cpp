#include "scriptrunner.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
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
    , signalNotifier(nullptr)
{
    connect(&thread, &ScriptThread::started, this, &ScriptRunner::printLine);
    connect(&thread, &ScriptThread::commandSent, this, &ScriptRunner::printLine);
    connect(&thread, &ScriptThread::dataReceived, this, &ScriptRunner::printAnswer);
    connect(&thread, &ScriptThread::finished, this, &ScriptRunner::printAnswer);
    connect(&thread, &QThread::finished, this, &ScriptRunner::runEnded);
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
    out.flush();
}

void ScriptRunner::printAnswer(const QString &text, QColor)
{
    printLine(text);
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
    QCoreApplication::exit(thread.lastErrorCount() > 0 ? 1 : 0);
}
