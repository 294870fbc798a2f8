#ifndef TCPPEER_H
#define TCPPEER_H

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <atomic>
#include <thread>

// A TCP peer on 127.0.0.1 in a thread of its own, so that blocking links can be tested from the
// test's thread. It accepts one connection, records what it receives and answers the n-th command
// line with replies[n]: its chunks sent one by one, gapMsecs apart. Commands beyond the replies
// get no answer.
class TcpPeer
{
public:
    explicit TcpPeer(const QList<QList<QByteArray>> &replies = {}, int gapMsecs = 0,
                     quint16 port = 0);
    ~TcpPeer();

    bool isListening() const { return listener >= 0; }
    quint16 port() const { return boundPort; }
    QByteArray received() const;
    // True once the client has closed its end.
    bool clientClosed() const { return closed; }
    // Closes the connection from this side, as an instrument that is switched off, and returns
    // once it is closed (or no client came).
    void hangUp();

private:
    void serve();

    QList<QList<QByteArray>> replies;
    int gapMsecs;
    int listener = -1;
    quint16 boundPort = 0;
    std::atomic<bool> quit{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> hangUpRequested{false};
    std::atomic<bool> done{false};
    mutable QMutex mutex;
    QByteArray bytes;
    std::thread worker;
};

#endif // TCPPEER_H
