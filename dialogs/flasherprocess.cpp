// SPDX-License-Identifier: GPL-3.0-or-later
#include "flasherprocess.h"

#include <QStandardPaths>

namespace {

// A tool that writes without line breaks still gets its output shown in pieces of this size.
const int maximumLineLength = 4096;
// The longest time the destructor blocks while it waits for the killed tool to end.
const int killWaitMs = 3000;

} // namespace

FlasherProcess::FlasherProcess(QObject *parent)
    : QObject(parent)
    , running(false)
{
    // The error output arrives through the standard output too, so readOutput() sees both as one
    // stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks for input gets an end of file at once instead of waiting for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    connect(&process, &QProcess::readyReadStandardOutput, this, &FlasherProcess::readOutput);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &FlasherProcess::processFinished);
    connect(&process, &QProcess::errorOccurred, this, &FlasherProcess::processError);
}

FlasherProcess::~FlasherProcess()
{
    if (process.state() != QProcess::NotRunning) {
        // Disconnected first, or the kill would run processFinished() and emit signals from an
        // object being destroyed.
        process.disconnect(this);
        process.kill();
        process.waitForFinished(killWaitMs);
    }
}

bool FlasherProcess::isRunning() const
{
    return running;
}

bool FlasherProcess::start(const FlasherCommand &command)
{
    if (running)
        return false;
    program = command.program;
    pendingOutput.clear();
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        // Here finished() comes without runningChanged(), because running was never set.
        emit finished(tr("The flasher tool '%1' was not found.").arg(program), LogKind::Error);
        return false;
    }
    // Set before the start, because a failure may be reported from within it and end() ignores
    // reports while running is false.
    running = true;
    emit runningChanged(true);
    process.start(path, command.arguments, QIODevice::ReadOnly);
    return true;
}

void FlasherProcess::readOutput()
{
    // Collected as bytes and decoded by the line, so a character split between two reads stays
    // whole. "10%\n20" emits "10%" and keeps "20" for the next read.
    pendingOutput += process.readAllStandardOutput();
    int newline;
    while ((newline = pendingOutput.indexOf('\n')) >= 0) {
        emitLine(pendingOutput.left(newline));
        pendingOutput.remove(0, newline + 1);
    }
    // 9000 bytes without a line break give two pieces of 4096 and leave 808 waiting.
    while (pendingOutput.size() >= maximumLineLength) {
        emitLine(pendingOutput.left(maximumLineLength));
        pendingOutput.remove(0, maximumLineLength);
    }
}

void FlasherProcess::emitLine(const QByteArray &line)
{
    const QString text = QString::fromLocal8Bit(line).trimmed();
    if (!text.isEmpty())
        emit outputLine(text);
}

void FlasherProcess::flushOutput()
{
    readOutput();
    emitLine(pendingOutput);
    pendingOutput.clear();
}

void FlasherProcess::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Comes first so that the tool's last words, even without a line break, are emitted before
    // finished().
    flushOutput();
    // Checked before the exit code, which means nothing after a crash.
    if (exitStatus == QProcess::CrashExit)
        end(tr("The flasher tool '%1' crashed.").arg(program), LogKind::Error);
    else if (exitCode == 0)
        end(tr("The flasher tool '%1' finished successfully.").arg(program), LogKind::Summary);
    else
        end(tr("The flasher tool '%1' failed with exit code %2.")
                .arg(program, QString::number(exitCode)),
            LogKind::Error);
}

void FlasherProcess::processError(QProcess::ProcessError error)
{
    // Other errors of a started tool end in processFinished.
    if (error == QProcess::FailedToStart)
        end(tr("The flasher tool '%1' could not be started: %2")
                .arg(program, process.errorString()),
            LogKind::Error);
}

void FlasherProcess::end(const QString &message, LogKind kind)
{
    // Keeps a run from being reported as finished twice.
    if (!running)
        return;
    running = false;
    emit finished(message, kind);
    emit runningChanged(false);
}
