// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_PTYPEER_H
#define TESTS_PTYPEER_H

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// Opens a pseudo-terminal with its link side (slave, at *path) in raw mode and its far end
// (master) not blocking. Programs the test starts inherit neither end: a far end kept open in a
// child would keep the link alive after the test closed it. Returns false when none is left.
inline bool openRawPty(int *master, int *slave, QString *path)
{
    if (::openpty(master, slave, nullptr, nullptr, nullptr) != 0)
        return false;
    termios settings;
    ::tcgetattr(*slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(*slave, TCSANOW, &settings);
    ::fcntl(*master, F_SETFL, ::fcntl(*master, F_GETFL) | O_NONBLOCK);
    ::fcntl(*master, F_SETFD, FD_CLOEXEC);
    ::fcntl(*slave, F_SETFD, FD_CLOEXEC);
    *path = QString::fromLocal8Bit(::ttyname(*slave));
    return true;
}

// A pseudo-terminal whose far end the test plays itself, in raw mode at the link's side. Either
// the test reads and writes the master by hand, or serve() starts a thread that echoes every byte
// (if asked) and, after each line feed, writes the answer's chunks, gapMsecs apart.
class PtyPeer
{
public:
    PtyPeer() { openRawPty(&master, &slave, &path); }

    ~PtyPeer()
    {
        stopServing();
        closeMaster();
        if (slave >= 0)
            ::close(slave);
    }

    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool isOpen() const { return master >= 0; }

    // Everything the link has written so far and nobody took yet; empty when nothing is there.
    QByteArray take()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t count;
        while (master >= 0 && (count = ::read(master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, int(count));
        return bytes;
    }

    // Waits, running the event loop, until the link has written something, and takes it.
    QByteArray waitAndTake(int msecs)
    {
        QDeadlineTimer deadline(msecs);
        QByteArray bytes;
        while ((bytes = take()).isEmpty() && !deadline.hasExpired())
            QTest::qWait(5);
        return bytes;
    }

    void put(const QByteArray &bytes)
    {
        QCOMPARE(::write(master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }

    void serve(bool echo, const QByteArray &answer) { serve(echo, QByteArrayList{answer}, 0); }

    void serve(bool echo, const QByteArrayList &answer, int gapMsecs)
    {
        serveWith(echo, [answer](int) { return answer; }, gapMsecs);
    }

    // As serve(), but the n-th line gets replies[n] (its chunks gapMsecs apart; an empty first
    // chunk gives a pause before the answer); lines beyond the replies get none.
    void serveReplies(bool echo, const QList<QByteArrayList> &replies, int gapMsecs)
    {
        serveWith(echo, [replies](int line) { return replies.value(line); }, gapMsecs);
    }

    // As serve() with echo, but where the byte at index `at` of all the link sends would be
    // echoed, the instrument writes the chunks of `instead`, gapMsecs apart: bytes of its own
    // (a line nobody asked for, the late answer to an earlier command) before, after or without
    // that echo. After each line feed it writes the answer.
    void serveEchoInstead(int at, const QByteArrayList &instead, int gapMsecs, const QByteArray &answer)
    {
        worker = QThread::create([this, at, instead, gapMsecs, answer] {
            int index = 0;
            while (!stop) {
                const QByteArray bytes = takeServed();
                if (bytes.isEmpty())
                    continue;
                for (const char byte : bytes) {
                    if (index++ != at) {
                        writeAll(QByteArray(1, byte));
                    } else {
                        for (int i = 0; i < instead.size() && !stop; ++i) {
                            if (i > 0)
                                QThread::msleep(ulong(gapMsecs));
                            writeAll(instead.at(i));
                        }
                    }
                    if (byte == '\n')
                        writeAll(answer);
                }
            }
        });
        worker->start();
    }

    // What the serving thread received from the link.
    QByteArray received() const
    {
        QMutexLocker locker(&mutex);
        return served;
    }

    // Closes the far end, as a cable pulled out of an adapter; a serving thread stops first.
    void closeMaster()
    {
        stopServing();
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    QString path;

private:
    // In the serving thread: what the link wrote within 20 ms, kept for received(); empty when
    // nothing came.
    QByteArray takeServed()
    {
        pollfd fd = {master, POLLIN, 0};
        if (::poll(&fd, 1, 20) <= 0)
            return QByteArray();
        const QByteArray bytes = take();
        QMutexLocker locker(&mutex);
        served += bytes;
        return bytes;
    }

    // Starts a thread that echoes every byte (if asked) and answers the n-th line with
    // replyTo(n): its chunks one by one, gapMsecs apart.
    void serveWith(bool echo, const std::function<QByteArrayList(int line)> &replyTo, int gapMsecs)
    {
        worker = QThread::create([this, echo, replyTo, gapMsecs] {
            int line = 0;
            while (!stop) {
                const QByteArray bytes = takeServed();
                if (bytes.isEmpty())
                    continue;
                if (echo)
                    writeAll(bytes);
                for (int lineEnds = int(bytes.count('\n')); lineEnds > 0; --lineEnds, ++line) {
                    const QByteArrayList answer = replyTo(line);
                    for (int i = 0; i < answer.size() && !stop; ++i) {
                        if (i > 0)
                            QThread::msleep(ulong(gapMsecs));
                        writeAll(answer.at(i));
                    }
                }
            }
        });
        worker->start();
    }

    void writeAll(const QByteArray &bytes)
    {
        int done = 0;
        while (done < bytes.size() && !stop) {
            const ssize_t count = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (count > 0)
                done += int(count);
            else
                QThread::msleep(2);
        }
    }

    void stopServing()
    {
        if (!worker)
            return;
        stop = true;
        worker->wait();
        delete worker;
        worker = nullptr;
        stop = false;
    }

    int master = -1;
    int slave = -1;
    QThread *worker = nullptr;
    std::atomic<bool> stop{false};
    mutable QMutex mutex;
    QByteArray served;
};

#endif // TESTS_PTYPEER_H
