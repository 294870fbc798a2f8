// SPDX-License-Identifier: GPL-3.0-or-later
#include "blockingdescriptor.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

// Bounds blocking calls on a connected socket by the socket's own time-outs. attach() must succeed
// before send() or receive() can do anything; both then work straight on the descriptor. A failure
// goes through lost(), which records the error and detaches, so that later calls fail at once
// until the next attach().
bool BlockingDescriptor::attach(int newDescriptor, int sendWait)
{
    descriptor = newDescriptor;
    sendWaitMsecs = sendWait;
    receiveTimeoutMsecs = -1;
    lastError = 0;
    const int flags = descriptor < 0 ? -1 : ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !setTimeout(SO_SNDTIMEO, sendWaitMsecs))
        return lost(errno);
    return true;
}

bool BlockingDescriptor::setTimeout(int option, int msecs)
{
    timeval time = {};
    time.tv_sec = msecs / 1000;
    // What is left below a second, in microseconds: 2500 ms gives 2 s and 500000 us.
    time.tv_usec = (msecs % 1000) * 1000;
    return ::setsockopt(descriptor, SOL_SOCKET, option, &time, sizeof time) == 0;
}

bool BlockingDescriptor::lost(int error)
{
    lastError = error;
    descriptor = -1;
    return false;
}

bool BlockingDescriptor::send(const QByteArray &bytes)
{
    if (!isAttached())
        return false;
    QElapsedTimer clock;
    clock.start();
    bool timeoutShortened = false;
    for (int sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns writing to a closed connection into an EPIPE error here, not a
        // SIGPIPE that could end the process.
        const ssize_t count = ::send(descriptor, bytes.constData() + sent,
                                     size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR)
            return lost(errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno);
        // An interrupted call counts as 0 bytes, so the loop tries the same part again with the
        // time left.
        sent += int(qMax<ssize_t>(0, count));
        if (sent < bytes.size()) {
            // The whole send has the send wait, not each part of it.
            const qint64 left = sendWaitMsecs - clock.elapsed();
            if (left <= 0 || !setTimeout(SO_SNDTIMEO, int(left)))
                return lost(ETIMEDOUT);
            timeoutShortened = true;
        }
    }
    if (timeoutShortened && !setTimeout(SO_SNDTIMEO, sendWaitMsecs))
        return lost(errno);
    return true;
}

qint64 BlockingDescriptor::receive(char *buffer, qint64 size, int msecs)
{
    if (!isAttached())
        return -1;
    // A time-out of 0 would mean no time-out at all: without time, only what is there.
    if (msecs > 0 && msecs != receiveTimeoutMsecs) {
        if (!setTimeout(SO_RCVTIMEO, msecs)) {
            lost(errno);
            return -1;
        }
        receiveTimeoutMsecs = msecs;
    }
    for (;;) {
        // MSG_DONTWAIT leaves the socket's time-out as it is, so receiveTimeoutMsecs still holds
        // for the next timed call.
        const ssize_t count = ::recv(descriptor, buffer, size_t(size), msecs > 0 ? 0 : MSG_DONTWAIT);
        if (count > 0)
            return count;
        if (count == 0) {
            lost(0);
            return -1;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR) {
            lost(errno);
            return -1;
        }
    }
}
