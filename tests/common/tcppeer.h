// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TCPPEER_H
#define TCPPEER_H

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QMutex>

#include <atomic>
#include <thread>

// A TCP peer on 127.0.0.1 in a thread of its own, so that blocking links can be tested from the
// test's thread. It accepts one connection, records what it receives and answers the n-th command
// line with replies[n]: its chunks sent one by one, gapMsecs apart. Commands beyond the replies
// get no answer.
//
// A plan makes it an instrument that goes away and comes back: it closes a connection after so
// many commands were answered, takes further connections one after another (each answered from
// replies[0] on again), and refuses connections once it has taken its last one.
struct TcpPeerPlan
{
    int closeAfterAnswers = -1;   // close the first connection after that many answers (-1: never)
    int connections = 1;          // how many connections it takes, one after another
    bool refuseAfterLast = false; // stop listening once the last connection is taken
    // What a serial-to-Ethernet module kept of the instrument's output while no connection was
    // open: sent on each connection as soon as it is taken, before any command came.
    QByteArray kept;
};

class TcpPeer
{
public:
    using Plan = TcpPeerPlan;

    explicit TcpPeer(const QList<QList<QByteArray>> &replies = {}, int gapMsecs = 0,
                     quint16 port = 0, const Plan &plan = Plan());
    ~TcpPeer();

    bool isListening() const { return listener >= 0; }
    quint16 port() const { return boundPort; }
    QByteArray received() const;
    // What each connection taken so far received, in the order they came.
    QByteArrayList receivedPerConnection() const;
    // True once the client has closed its end.
    bool clientClosed() const { return closed; }
    // Closes the connection from this side, as an instrument that is switched off, and returns
    // once it is closed (or no client came).
    void hangUp();

private:
    void serve();
    // Serves one connection until it closes, the peer hangs up or the plan closes it.
    void serveConnection(int connection, int index);

    QList<QList<QByteArray>> replies;
    int gapMsecs;
    Plan plan;
    int listener = -1;
    std::atomic<bool> listenerClosed{false};
    quint16 boundPort = 0;
    std::atomic<bool> quit{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> hangUpRequested{false};
    std::atomic<bool> done{false};
    mutable QMutex mutex;
    QByteArray bytes;
    QByteArrayList perConnection;
    std::thread worker;
};

#endif // TCPPEER_H
