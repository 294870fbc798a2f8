// SPDX-License-Identifier: GPL-3.0-or-later
#include "minimalpeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
const char answerLine[] = "ovra Quellmark GmbH,HV-MINIMAL,0,2.2.0\r\n";
// sizeof also counts the terminating NUL, 41 bytes here, so the subtraction leaves the 40 that go
// out on the link.
const size_t answerSize = sizeof answerLine - 1;
const int mostClients = 16;

void writeAll(int fd, const char *bytes, size_t size)
{
    // A write may take only part of the buffer: if 100 of 160 bytes go out, the pointer moves on
    // by 100 and the next round sends the other 60.
    while (size > 0) {
        const ssize_t count = ::write(fd, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        bytes += count;
        size -= size_t(count);
    }
}

// Reads what is there and answers it in one write: the echo (pty only), then one answer for every
// line feed. Returns false when the other side is gone.
bool serveReadable(int fd, bool echo, std::string *reply)
{
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // An interrupted or empty read keeps the connection; any other error counts as the other side
    // being gone.
    if (count < 0)
        return errno == EINTR || errno == EAGAIN;
    if (count == 0)
        return false;
    reply->clear();
    for (ssize_t i = 0; i < count; ++i) {
        if (echo)
            reply->push_back(buffer[i]);
        // Only the line feed matters, so a command split over two reads needs no saved state. On
        // the pty, "*IDN?\n" gives 6 echoed bytes and then the 40 of the answer, 46 in one write.
        if (buffer[i] == '\n')
            reply->append(answerLine, answerSize);
    }
    writeAll(fd, reply->data(), reply->size());
    return true;
}

// Runs in the forked child only and leaves through _exit(), so exit handlers and stdio buffers
// copied from the parent are not run or flushed a second time.
[[noreturn]] void serve(int control, int listener, int master)
{
    // Entries 0 to 2 stay fixed as control, listener and master; TCP clients follow from index 3.
    std::vector<pollfd> waiting;
    waiting.push_back({control, POLLIN, 0});
    waiting.push_back({listener, POLLIN, 0});
    waiting.push_back({master, POLLIN, 0});
    std::string reply;
    reply.reserve(8192);
    for (;;) {
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            _exit(1);
        }
        // Any event counts, not just POLLIN: closing the last write end shows up as POLLHUP, which
        // poll() reports unasked.
        if (waiting[0].revents)
            _exit(0); // the benchmark closed its end, or is gone
        if (waiting[1].revents & POLLIN) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            // The limit is 3 + 16 = 19 entries. A seventeenth client is accepted and closed at
            // once, since leaving it queued would make poll() return again and again.
            if (client >= 0 && waiting.size() < size_t(3 + mostClients))
                waiting.push_back({client, POLLIN, 0});
            else if (client >= 0)
                ::close(client);
        }
        if (waiting[2].revents & POLLIN)
            serveReadable(master, true, &reply);
        for (size_t i = 3; i < waiting.size();) {
            if (waiting[i].revents && !serveReadable(waiting[i].fd, false, &reply)) {
                ::close(waiting[i].fd);
                // Erasing moves the next client to index i, so i must not advance here or that
                // client would be skipped.
                waiting.erase(waiting.begin() + long(i));
                continue;
            }
            ++i;
        }
    }
}
} // namespace

QByteArray MinimalPeer::identification()
{
    return QByteArray(answerLine, int(answerSize));
}

bool MinimalPeer::start()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so bind() lets the kernel choose a free one and getsockname()
    // reads it back.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("minimal peer: TCP listener");
        return false;
    }
    port = ntohs(address.sin_port);

    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("minimal peer: openpty");
        return false;
    }
    ptyPath = QString::fromLocal8Bit(::ttyname(slave));
    termios settings;
    // Raw mode turns off the terminal's own echo and line-end translation, so the client sees only
    // the echo that serve() writes.
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
    }

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        std::perror("minimal peer: pipe");
        return false;
    }
    // The listener already listens before the fork, so a client may connect as soon as start()
    // returns, even if the child has not run yet.
    child = ::fork();
    if (child < 0) {
        std::perror("minimal peer: fork");
        return false;
    }
    if (child == 0) {
        ::close(pipeEnds[1]);
        // The slave stays open here, so the master never sees a hang-up between two clients.
        serve(pipeEnds[0], listener, master);
    }
    ::close(pipeEnds[0]);
    ::close(listener);
    ::close(master);
    ::close(slave);
    control = pipeEnds[1];
    return true;
}

MinimalPeer::~MinimalPeer()
{
    // The pipe must close before the wait: it is what makes the child exit, and waitpid() would
    // otherwise block forever.
    if (control >= 0)
        ::close(control);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
}
