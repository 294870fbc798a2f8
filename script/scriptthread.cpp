#include "scriptthread.h"

#include "ports/ovraserialport.h"
#include "ports/ovratcpport.h"
#include "ports/ovragpibport.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QRegExp>

#include <limits>

namespace {
const QString commandEcho = QStringLiteral("ECHO");
const QString commandSleep = QStringLiteral("SLEEP");
const QString commandStop = QStringLiteral("STOP");
const QString commandRelaxed = QStringLiteral("RELAXED");
const QString commandComment = QStringLiteral("//");

const int connectWaitMsecs = 30000;
const int answerWaitMsecs = 1000;
}

ScriptThread::ScriptThread(QObject *parent)
    : QThread(parent)
    , errorCount(0)
    , stopRequested(false)
    , strictMode(true)
    , quitRequested(false)
    , passDidWork(false)
    , entriesInFlight(0)
    , entryLimit(0)
{
}

ScriptThread::~ScriptThread()
{
    if (isRunning()) {
        stopAndCutPause();
        setEntryLimit(0); // nobody will acknowledge entries any more
        wait();
    }
}

void ScriptThread::setEntryLimit(int limit)
{
    QMutexLocker locker(&entryMutex);
    entryLimit = qMax(0, limit);
    entryRoom.wakeAll();
}

void ScriptThread::entriesShown(int count)
{
    QMutexLocker locker(&entryMutex);
    entriesInFlight = qMax(0, entriesInFlight - count);
    entryRoom.wakeAll();
}

void ScriptThread::waitForRoomForEntry()
{
    QMutexLocker locker(&entryMutex);
    while (entryLimit > 0 && entriesInFlight >= entryLimit)
        entryRoom.wait(&entryMutex);
    ++entriesInFlight;
}

void ScriptThread::reportCommand(const QString &command)
{
    waitForRoomForEntry();
    emit commandSent(command);
}

void ScriptThread::reportData(const QString &answer, const QColor &color)
{
    waitForRoomForEntry();
    emit dataReceived(answer, color);
}

void ScriptThread::setSerialPort(const QString &port)
{
    serialPort = port;
    gpibAddress.clear();
    peerName.clear();
}

void ScriptThread::setGpibAddress(const QString &address)
{
    gpibAddress = address;
    serialPort.clear();
    peerName.clear();
}

void ScriptThread::setPeerName(const QString &name)
{
    peerName = name;
    serialPort.clear();
    gpibAddress.clear();
}

void ScriptThread::setCommands(const QStringList &lines)
{
    initCommands.clear();
    loopCommands.clear();
    exitCommands.clear();

    const QRegExp marker(QStringLiteral("(INIT|LOOP|EXIT):"));
    bool sectioned = false;
    for (const QString &line : lines) {
        if (marker.exactMatch(line)) {
            sectioned = true;
            break;
        }
    }
    if (!sectioned) {
        loopCommands = lines;
        return;
    }

    QStringList *current = &loopCommands;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed == QLatin1String("INIT:"))
            current = &initCommands;
        else if (trimmed == QLatin1String("LOOP:"))
            current = &loopCommands;
        else if (trimmed == QLatin1String("EXIT:"))
            current = &exitCommands;
        else if (!trimmed.isEmpty())
            current->append(trimmed);
    }
}

void ScriptThread::stop()
{
    stopRequested = true;
}

void ScriptThread::stopAndCutPause()
{
    QMutexLocker locker(&pauseMutex);
    quitRequested = true;
    stopRequested = true;
    pauseEnded.wakeAll();
}

OvraBasePort *ScriptThread::createPort() const
{
    if (!peerName.isEmpty()) {
        OvraBasePort *port = new OvraTcpPort(true);
        port->connectToPort(peerName);
        return port;
    }
    if (!gpibAddress.isEmpty()) {
        // Signal-driven: its delayed readyRead() is never delivered here, and nothing needs it.
        OvraBasePort *port = new OvraGpibPort(false);
        port->connectToPort(gpibAddress);
        return port;
    }
    OvraBasePort *port = new OvraSerialPort(true, false, false);
    port->connectToPort(serialPort);
    return port;
}

void ScriptThread::run()
{
    emit started(tr("Script started."));
    errorCount = 0;
    strictMode = true;

    OvraBasePort *port = createPort();
    if (port) {
        // A link that cannot work at all (the GPIB library is missing) says why, instead of
        // letting every command look as if it had gone out.
        const QString setUpError = port->errorString();
        if (!setUpError.isEmpty())
            reportData(setUpError, QColor(Qt::red));
        port->waitForConnected(connectWaitMsecs);
    }

    // Stop requests from before the link stood are dropped; a quit is not.
    stopRequested = quitRequested.load();

    handleCommands(port, initCommands, false);
    while (!stopRequested) {
        passDidWork = false;
        handleCommands(port, loopCommands, false);
        if (!passDidWork && !stopRequested)
            msleep(1);
    }
    handleCommands(port, exitCommands, true);

    if (port) {
        port->close();
        delete port;
    }

    if (errorCount > 0)
        emit finished(tr("Script finished with %1 errors.").arg(errorCount), QColor(Qt::red));
    else
        emit finished(tr("Script finished."), QColor(Qt::darkGreen));
    quitRequested = false;
}

void ScriptThread::handleCommands(OvraBasePort *port, const QStringList &commands, bool force)
{
    const QStringList lines = commands;
    for (const QString &line : lines) {
        if (!force && stopRequested)
            return;
        handleSingleCommand(port, line, force);
    }
}

void ScriptThread::handleSingleCommand(OvraBasePort *port, const QString &line, bool force)
{
    const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return;
    const QString command = fields.at(0).toUpper();
    const QString pattern = fields.size() > 1 ? fields.at(1) : QString();

    if (!command.startsWith(commandEcho) && !command.startsWith(commandSleep)
        && !command.startsWith(commandStop) && !command.startsWith(commandRelaxed)
        && !command.startsWith(commandComment))
        reportCommand(command);

    if (!force && (stopRequested || command.startsWith(commandStop))) {
        stopRequested = true;
        return;
    }
    if (command.startsWith(commandComment))
        return;
    // The keyword's text runs from its first field to the end of the line: TABs before the first
    // field must not shift it.
    int fieldStart = 0;
    while (line.at(fieldStart) == QLatin1Char('\t'))
        ++fieldStart;
    if (command.startsWith(commandEcho)) {
        reportData(line.mid(fieldStart + commandEcho.size()).trimmed(), QColor(Qt::darkMagenta));
        return;
    }
    if (command.startsWith(commandSleep)) {
        const quint64 msecs = line.mid(fieldStart + commandSleep.size()).trimmed().toULongLong();
        reportCommand(tr("Sleeping for %1 ms...").arg(msecs));
        pause(msecs);
        return;
    }
    if (command.startsWith(commandRelaxed)) {
        strictMode = false;
        reportCommand(tr("Enabling relaxed mode"));
        return;
    }

    QByteArray bytes;
    if (port) {
        port->write(command.toLatin1());
        port->waitForReadyRead(answerWaitMsecs);
        bytes = port->read().trimmed();
    }
    passDidWork = true;
    const QString answer = QString::fromLatin1(bytes.constData());

    if (pattern.isEmpty()) {
        reportData(answer, QColor(Qt::black));
        return;
    }
    const QRegExp expected(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    if (!expected.isValid()) {
        ++errorCount;
        reportData(tr("Error in pattern '%1': %2").arg(pattern, expected.errorString()),
                          QColor(Qt::red));
    } else if (expected.exactMatch(answer)) {
        reportData(answer, QColor(Qt::black));
    } else {
        ++errorCount;
        reportData(tr("'%1' does not match pattern '%2'.").arg(answer, pattern),
                          QColor(Qt::red));
        if (strictMode)
            stopRequested = true;
    }
}

void ScriptThread::pause(quint64 msecs)
{
    if (msecs > 0)
        passDidWork = true;
    // Beyond this the pause lasts as long as the program could run anyway.
    const quint64 longest = quint64(std::numeric_limits<qint64>::max() / 2);
    QDeadlineTimer deadline(qint64(qMin(msecs, longest)));
    QMutexLocker locker(&pauseMutex);
    while (!quitRequested && !deadline.hasExpired())
        pauseEnded.wait(&pauseMutex, deadline);
}
