// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcppeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

// Plays the server end of a TCP connection on the loopback interface. The constructor binds and
// listens in the caller's thread, then starts a worker that runs serve(), which takes connections
// one after another and hands each to serveConnection(). The two threads share atomic flags and,
// under the mutex, the recorded bytes. The worker polls for at most 50 ms at a time, so it soon
// notices when the destructor or hangUp() wants it to end.
TcpPeer::TcpPeer(const QList<QList<QByteArray>> &replies, int gapMsecs, quint16 port, const Plan &plan)
    : replies(replies)
    , gapMsecs(gapMsecs)
    , plan(plan)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // With port 0 the kernel picks a free port, and getsockname() tells which. After a failure
    // listener stays -1, so isListening() is false and no thread starts.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 1) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    listener = fd;
    boundPort = ntohs(address.sin_port);
    worker = std::thread(&TcpPeer::serve, this);
}

void TcpPeer::hangUp()
{
    hangUpRequested = true;
    // Waits at most 200 times 10 ms, so 2 seconds, for the worker to finish.
    for (int i = 0; i < 200 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TcpPeer::~TcpPeer()
{
    quit = true;
    // Joining comes before closing: the worker may still be polling the listener.
    if (worker.joinable())
        worker.join();
    if (listener >= 0 && !listenerClosed)
        ::close(listener);
}

QByteArray TcpPeer::received() const
{
    QMutexLocker locker(&mutex);
    return bytes;
}

QByteArrayList TcpPeer::receivedPerConnection() const
{
    QMutexLocker locker(&mutex);
    return perConnection;
}

void TcpPeer::serve()
{
    // A hang-up stops further connections, but the first one is still taken.
    for (int index = 0; index < plan.connections && !quit && (index == 0 || !hangUpRequested); ++index) {
        pollfd waiting = {listener, POLLIN, 0};
        while (!quit && ::poll(&waiting, 1, 50) == 0)
            ;
        if (quit)
            break;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            break;
        if (plan.refuseAfterLast && index + 1 == plan.connections) {
            // Nobody listens any more: a new connection is refused, not left waiting.
            ::close(listener);
            listenerClosed = true;
        }
        {
            QMutexLocker locker(&mutex);
            // Added before any byte arrives, because serveConnection() appends to the last entry;
            // a silent connection shows up as an empty one.
            perConnection.append(QByteArray());
        }
        serveConnection(connection, index);
        ::close(connection);
    }
    done = true;
}

void TcpPeer::serveConnection(int connection, int index)
{
    int answered = 0;
    QByteArray line;
    // MSG_NOSIGNAL keeps a send to a client that has gone from raising SIGPIPE, which would end
    // the test process.
    if (!plan.kept.isEmpty())
        ::send(connection, plan.kept.constData(), size_t(plan.kept.size()), MSG_NOSIGNAL);
    pollfd reading = {connection, POLLIN, 0};
    while (!quit && !hangUpRequested) {
        if (index == 0 && plan.closeAfterAnswers >= 0 && answered >= plan.closeAfterAnswers)
            return;
        if (::poll(&reading, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(connection, buffer, sizeof buffer);
        if (count <= 0) {
            closed = true;
            return;
        }
        {
            QMutexLocker locker(&mutex);
            bytes.append(buffer, int(count));
            perConnection.last().append(buffer, int(count));
        }
        line.append(buffer, int(count));
        int end;
        // Reads need not match lines: after "A?\nB" one command is answered and "B" stays for the
        // next read.
        while ((end = line.indexOf('\n')) >= 0) {
            line.remove(0, end + 1);
            if (answered < replies.size()) {
                const QList<QByteArray> chunks = replies.at(answered);
                for (int i = 0; i < chunks.size(); ++i) {
                    if (i > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(gapMsecs));
                    ::send(connection, chunks.at(i).constData(), size_t(chunks.at(i).size()),
                           MSG_NOSIGNAL);
                }
            }
            // Lines beyond the replies count too, so closeAfterAnswers also sees them.
            ++answered;
        }
    }
}
