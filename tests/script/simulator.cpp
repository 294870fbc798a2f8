/*
 * Runs ovra-sim as a child process and learns its addresses from the lines it prints. start()
 * reads standard output until every address asked for has come, while trace() adds what has since
 * arrived on standard error to the text kept so far. The destructor asks the child to end and
 * kills it after five seconds.
 */
#include "simulator.h"

#include <QDeadlineTimer>

Simulator::~Simulator()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }
}

bool Simulator::start(const QStringList &arguments)
{
    const bool wantTcp = arguments.contains(QStringLiteral("--tcp"));
    const bool wantPty = arguments.contains(QStringLiteral("--pty"));
    process.start(QStringLiteral(OVRA_BINARY_DIR "/ovra-sim"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    // One deadline covers all the waiting, however many lines come.
    QDeadlineTimer deadline(10000);
    while ((wantTcp && tcp.isEmpty()) || (wantPty && pty.isEmpty())) {
        // Lines already buffered are looked for first, since waitForReadyRead() waits for new
        // data.
        if (!process.canReadLine() && !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        while (process.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("tcp ")))
                tcp = line.mid(4);
            else if (line.startsWith(QLatin1String("pty ")))
                pty = line.mid(4);
        }
        if (deadline.hasExpired())
            return false;
    }
    return true;
}

QString Simulator::trace()
{
    traced += QString::fromLocal8Bit(process.readAllStandardError());
    return traced;
}
