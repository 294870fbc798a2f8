// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MINIMALPEER_H
#define MINIMALPEER_H

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The least an instrument can do, as a yardstick for the links: a child process that answers
// every command line with identification() on TCP 127.0.0.1 (any number of connections, no echo)
// and on a pseudo-terminal (every byte echoed at once, the answer after the echo of the line
// feed). Each read is answered with one write. Start it before any thread exists (it forks); it
// ends with the object.
class MinimalPeer
{
public:
    MinimalPeer() = default;
    MinimalPeer(const MinimalPeer &) = delete;
    MinimalPeer &operator=(const MinimalPeer &) = delete;
    ~MinimalPeer();

    // Returns false with a message on standard error when a socket, the pseudo-terminal or the
    // child cannot be made.
    bool start();

    quint16 tcpPort() const { return port; }
    QString tcpAddress() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QString pty() const { return ptyPath; }
    pid_t processId() const { return child; }

    // The answer line, 40 bytes with its "\r\n".
    static QByteArray identification();

private:
    pid_t child = -1;
    int control = -1; // closing it ends the child
    quint16 port = 0;
    QString ptyPath;
};

#endif // MINIMALPEER_H
