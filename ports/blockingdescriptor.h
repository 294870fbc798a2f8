// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef BLOCKINGDESCRIPTOR_H
#define BLOCKINGDESCRIPTOR_H

#include <QByteArray>

// The descriptor of a connected socket, switched to blocking and used directly: a single system
// call then waits for bytes and reads them, as a plain client's would. It does not own the
// descriptor: the socket object that made the connection closes it.
//
// Every call returns a failure once the connection is gone (the peer closed it, it was reset, a
// send could not finish in time); error() then says why and the descriptor is detached.
class BlockingDescriptor
{
public:
    // Takes the descriptor into use, blocking, with a send wait of sendWaitMsecs for a whole
    // send(). False when that fails (an invalid descriptor, a refused option).
    bool attach(int descriptor, int sendWaitMsecs);
    bool isAttached() const { return descriptor >= 0; }
    // Stops using the descriptor; harmless when none is attached.
    void detach() { descriptor = -1; }

    // Sends all of bytes within the send wait; false when the connection went or the peer took
    // no more bytes in time (error() ETIMEDOUT).
    bool send(const QByteArray &bytes);
    // Reads at most size bytes into buffer, waiting up to msecs for the first of them (0: only
    // what is there now). Returns the count, 0 when nothing came in time, -1 once the connection
    // is gone.
    qint64 receive(char *buffer, qint64 size, int msecs);

    // Why the connection is gone: an errno value, 0 when the peer closed it.
    int error() const { return lastError; }

private:
    // Notes the error, detaches, and returns false.
    bool lost(int error);
    bool setTimeout(int option, int msecs);

    int descriptor = -1;
    int sendWaitMsecs = 0;
    int receiveTimeoutMsecs = -1; // what the receive time-out is set to
    int lastError = 0;
};

#endif // BLOCKINGDESCRIPTOR_H
