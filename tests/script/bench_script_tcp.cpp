// Benchmark, not a test: how many commands per second a script loop of one query reaches against
// the simulator over TCP on 127.0.0.1, next to a plain TCP client doing the same exchanges (the
// floor). Usage: bench_script_tcp [seconds per measurement, default 3]

#include "script/scriptthread.h"
#include "simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {
const QByteArray query("*IDN?");

// Runs the script in its own thread while the event loop here waits for the timer. The timer takes
// the rate and then stops the thread, whose end quits the loop, so the thread has finished before
// it is destroyed.
double scriptRate(const QString &address, int msecs)
{
    ScriptThread thread;
    thread.setPeerName(address);
    thread.setCommands({QString::fromLatin1(query)});
    int answers = 0;
    QElapsedTimer elapsed;
    double rate = 0;
    QObject::connect(&thread, &ScriptThread::dataReceived, [&answers, &elapsed](const QString &answer) {
        if (answer.isEmpty())
            return;
        if (answers == 0)
            elapsed.start(); // the connection set-up is not counted
        ++answers;
    });
    QObject::connect(&thread, &QThread::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    QTimer::singleShot(msecs, [&]() {
        // The clock starts with the first answer, so that one is not counted: 3001 answers in 3000
        // ms are 1000 per second. Without an answer the clock is not valid and the rate is 0.
        rate = elapsed.isValid() ? (answers - 1) * 1000.0 / qMax<qint64>(1, elapsed.elapsed()) : 0;
        thread.stop();
    });
    thread.start();
    QCoreApplication::exec();
    return rate;
}

// Uses blocking waits, without an event loop. The clock starts after the connection is made, so
// every answer counts.
double plainRate(const QString &address, int msecs)
{
    QTcpSocket socket;
    socket.connectToHost(address.section(':', 0, 0), quint16(address.section(':', 1).toUInt()));
    if (!socket.waitForConnected(5000))
        return 0;
    const QByteArray line = query + "\r\n";
    int answers = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < msecs) {
        socket.write(line);
        // A second of silence ends the measurement early; that wait still counts in the time.
        if (!socket.waitForReadyRead(1000))
            break;
        socket.readAll();
        ++answers;
    }
    return answers * 1000.0 / qMax<qint64>(1, elapsed.elapsed());
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, which becomes 1 second.
    const int seconds = argc > 1 ? qMax(1, atoi(argv[1])) : 3;

    Simulator simulator;
    if (!simulator.start({"--tcp", "0"})) {
        std::fprintf(stderr, "bench_script_tcp: ovra-sim did not start\n");
        return 1;
    }
    // Measured one after the other so that the two clients do not compete for the simulator.
    const double plain = plainRate(simulator.tcpAddress(), seconds * 1000);
    const double script = scriptRate(simulator.tcpAddress(), seconds * 1000);
    std::printf("plain TCP client: %.0f commands/s\n", plain);
    std::printf("script over TCP:  %.0f commands/s\n", script);
    std::printf("ratio script/plain: %.2f\n", plain > 0 ? script / plain : 0.0);
    return 0;
}
