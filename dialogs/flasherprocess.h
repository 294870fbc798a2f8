// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef FLASHERPROCESS_H
#define FLASHERPROCESS_H

#include "dialogs/flashercommand.h"
#include "log/logkind.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

// Runs the flasher tool for one FlasherCommand at a time. The program is looked up on PATH and
// started directly with the argument list (no shell), so the firmware path reaches the tool as
// one argument whatever characters it holds. Reports only through signals.
class FlasherProcess : public QObject
{
    Q_OBJECT

public:
    explicit FlasherProcess(QObject *parent = nullptr);
    // Kills a tool that still runs and waits briefly for it.
    ~FlasherProcess() override;

    bool isRunning() const;

    // Starts the tool. Returns true if it was found and is being started; finished() follows
    // later in every case. Returns false if a tool already runs (nothing is emitted) or if the
    // program is not found on PATH (finished() is emitted before returning).
    bool start(const FlasherCommand &command);

signals:
    // One line of the tool's output (standard output and error merged), as it comes; blank lines
    // are left out.
    void outputLine(const QString &text);
    // The end of a run: a Summary when the tool exited with 0, an Error otherwise (exit code,
    // crash, not found, could not start).
    void finished(const QString &message, LogKind kind);
    // True from the start of a run until its end.
    void runningChanged(bool running);

private slots:
    void readOutput();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void processError(QProcess::ProcessError error);

private:
    void emitLine(const QByteArray &line);
    void flushOutput();
    void end(const QString &message, LogKind kind);

    QProcess process;
    QString program;
    QByteArray pendingOutput;
    bool running;
};

#endif // FLASHERPROCESS_H
