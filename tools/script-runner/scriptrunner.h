#ifndef SCRIPTRUNNER_H
#define SCRIPTRUNNER_H

#include "script/scriptthread.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

class QSocketNotifier;

// Runs one script headless: prints each log line the window would show to standard output and
// quits the event loop with 0 (no failed check), 1 (failed checks) or exitLinkFailed (the link
// could not be used; nothing was sent) when the run has ended.
// Output is written in blocks; the script thread is held back while too many of its lines are not
// yet written, so memory stays bounded however slowly standard output is read.
// SIGINT and SIGTERM stop the script once (the exit list runs); a second one ends the process.
class ScriptRunner : public QObject
{
    Q_OBJECT

public:
    static const int exitLinkFailed = 3;

    explicit ScriptRunner(QObject *parent = nullptr);

    // Installs the signal handlers; returns false (with a message on standard error) if that fails.
    bool watchStopSignals();
    void start(const LinkSettings &link, const QStringList &lines);

private slots:
    void printLine(const QString &text);
    void printEntry(const QString &text);
    void printAnswer(const QString &text, QColor color);
    void printEnd(const QString &text, QColor color);
    void flushOutput();
    void stopSignalled();
    void runEnded();

private:
    ScriptThread thread;
    QTextStream out;
    QTimer flushTimer;
    int unflushedEntries;
    QSocketNotifier *signalNotifier;
};

#endif // SCRIPTRUNNER_H
