#ifndef SIMPROCESS_H
#define SIMPROCESS_H

#include <QProcess>
#include <QStringList>

// Runs build/ovra-sim for one test and ends it again.
class SimProcess
{
public:
    // Starts the simulator with the arguments and waits until it has printed one ready line per
    // side; pty() and tcpPort() then tell where it serves. Returns false when it did not come up.
    bool start(const QStringList &arguments)
    {
        process.setProgram(QStringLiteral(OVRA_BINARY_DIR "/ovra-sim"));
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        const int lines = (arguments.contains(QStringLiteral("--pty")) ? 1 : 0)
                          + (arguments.contains(QStringLiteral("--tcp")) || !arguments.contains(QStringLiteral("--pty")) ? 1 : 0);
        for (int i = 0; i < lines; ++i) {
            while (!process.canReadLine()) {
                if (!process.waitForReadyRead(5000))
                    return false;
            }
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("pty ")))
                ptyPath = line.mid(4);
            else if (line.startsWith(QLatin1String("tcp 127.0.0.1:")))
                port = line.mid(14).toUShort();
        }
        return true;
    }

    QString pty() const { return ptyPath; }
    quint16 tcpPort() const { return port; }

    // Ends the simulator at once, as a pulled cable would.
    void kill()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    // Asks the simulator to end and returns its exit code (-1 when it did not end cleanly).
    int terminate()
    {
        process.terminate();
        if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    ~SimProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                kill();
        }
    }

    QProcess process;

private:
    QString ptyPath;
    quint16 port = 0;
};

#endif // SIMPROCESS_H
