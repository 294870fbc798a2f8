#ifndef SCRIPTTHREAD_H
#define SCRIPTTHREAD_H

#include <QColor>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class OvraBasePort;

// Runs a script (initial, loop and exit lists) against the instrument in a worker thread, on a
// link of its own, and reports through four signals. The settings and lists may be changed only
// while no run is in progress; isRunning() and stop() may be called at any time.
class ScriptThread : public QThread
{
    Q_OBJECT

public:
    explicit ScriptThread(QObject *parent = nullptr);
    ~ScriptThread() override;

    // The setter called last before start() decides the link.
    void setSerialPort(const QString &port);
    void setGpibAddress(const QString &address);
    void setPeerName(const QString &peerName);

    // Sorts the lines into the initial, loop and exit lists.
    void setCommands(const QStringList &lines);

    // Asks the run to stop after the current line; the exit list still runs. Returns at once.
    void stop();

    QStringList initCommandList() const { return initCommands; }
    QStringList loopCommandList() const { return loopCommands; }
    QStringList exitCommandList() const { return exitCommands; }

signals:
    void started(const QString &message);
    void finished(const QString &message, QColor color);
    void commandSent(const QString &command);
    void dataReceived(const QString &answer, QColor color);

protected:
    void run() override;

private:
    void handleCommands(OvraBasePort *port, const QStringList &commands, bool force);
    void handleSingleCommand(OvraBasePort *port, const QString &line, bool force);

    int errorCount;
    std::atomic<bool> stopRequested;
    bool strictMode;
    QString serialPort;
    QString gpibAddress;
    QString peerName;
    QStringList initCommands;
    QStringList loopCommands;
    QStringList exitCommands;
};

#endif // SCRIPTTHREAD_H
