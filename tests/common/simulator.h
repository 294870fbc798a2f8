// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_SIMULATOR_H
#define TESTS_SIMULATOR_H

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The project's instrument simulator (build/ovra-sim) as a child process for one test. It is
// ended (SIGTERM, then SIGKILL) when the object goes.
class Simulator
{
public:
    Simulator() = default;
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    ~Simulator()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                kill();
        }
    }

    // The next start() runs the simulator inside the named network namespace ("ip netns exec").
    void runInNamespace(const QString &name) { netns = name; }

    // Starts ovra-sim with the arguments ("--tcp 0", "--pty", "--vxi11 0 --portmapper 0", and
    // fault options) and waits until it has told where it serves. Returns false when it did not
    // come up. With "--log" among the arguments its standard error is kept for trace();
    // otherwise it goes to the test's own standard error.
    bool start(const QStringList &arguments)
    {
        const bool wantPty = arguments.contains(QStringLiteral("--pty"));
        const bool wantVxi11 = arguments.contains(QStringLiteral("--vxi11"));
        const bool wantPortmapper = arguments.contains(QStringLiteral("--portmapper"));
        const bool wantTcp = arguments.contains(QStringLiteral("--tcp")) || (!wantPty && !wantVxi11);
        process.setProcessChannelMode(arguments.contains(QStringLiteral("--log"))
                                          ? QProcess::SeparateChannels
                                          : QProcess::ForwardedErrorChannel);
        const QString program = QStringLiteral(OVRA_BINARY_DIR "/ovra-sim");
        if (netns.isEmpty())
            process.start(program, arguments);
        else
            process.start(QStringLiteral("ip"),
                          QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns, program} + arguments);
        if (!process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while ((wantTcp && port == 0) || (wantPty && ptyPath.isEmpty()) || (wantVxi11 && corePort == 0)
               || (wantPortmapper && mapperPort == 0)) {
            if (!process.canReadLine()
                && !process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            while (process.canReadLine()) {
                // "<what> <address>:<port>" or "pty <device>"
                const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
                const QString what = line.section(QLatin1Char(' '), 0, 0);
                const quint16 number = line.section(QLatin1Char(':'), -1).toUShort();
                if (what == QLatin1String("tcp"))
                    port = number;
                else if (what == QLatin1String("pty"))
                    ptyPath = line.mid(4);
                else if (what == QLatin1String("vxi11"))
                    corePort = number;
                else if (what == QLatin1String("portmapper"))
                    mapperPort = number;
            }
            if (deadline.hasExpired())
                return false;
        }
        return true;
    }

    // The pseudo-terminal's device ("/dev/pts/<n>"), the TCP port and "127.0.0.1:<port>".
    QString pty() const { return ptyPath; }
    quint16 tcpPort() const { return port; }
    QString tcpAddress() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // With "--vxi11" (and "--portmapper"): the VXI-11 core channel's and the portmapper's ports.
    quint16 vxi11Port() const { return corePort; }
    quint16 portmapperPort() const { return mapperPort; }

    // The traffic trace so far (start the simulator with "--log").
    QString trace()
    {
        traced += QString::fromLocal8Bit(process.readAllStandardError());
        return traced;
    }

    bool isRunning() const { return process.state() == QProcess::Running; }
    qint64 processId() const { return process.processId(); }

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

private:
    QProcess process;
    QString ptyPath;
    quint16 port = 0;
    quint16 corePort = 0;
    quint16 mapperPort = 0;
    QString traced;
    QString netns;
};

#endif // TESTS_SIMULATOR_H
