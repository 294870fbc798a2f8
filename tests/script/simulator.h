#ifndef SIMULATOR_H
#define SIMULATOR_H

#include <QProcess>
#include <QStringList>

// The project's instrument simulator (build/ovra-sim) as a child process for one test.
class Simulator
{
public:
    Simulator() = default;
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Starts ovra-sim with "--tcp 0", "--pty" or both among arguments and waits until it has
    // told where it listens. Returns false when it did not start.
    bool start(const QStringList &arguments);
    // "127.0.0.1:<port>" and "/dev/pts/<n>", as printed by the simulator.
    QString tcpAddress() const { return tcp; }
    QString ptyDevice() const { return pty; }
    // The traffic trace so far (start it with "--log").
    QString trace();

private:
    QProcess process;
    QString tcp;
    QString pty;
    QString traced;
};

#endif // SIMULATOR_H
