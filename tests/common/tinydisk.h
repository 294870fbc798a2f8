// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_TINYDISK_H
#define TESTS_TINYDISK_H

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

// A disk of a few kilobytes, for tests of what a full disk does to a writer: a tmpfs mounted in
// a mount namespace of the test's own, so that it goes with the process whatever happens.
class TinyDisk
{
public:
    // Moves the whole process into a private mount namespace. Call it once, while the process
    // has one thread (before QApplication, or in initTestCase() of a test without threads).
    // Returns an empty text on success, otherwise why no tiny disk can be made.
    static QString enterPrivateMountNamespace()
    {
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mount --make-rprivate /: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }

    // Mounts a tmpfs of the given size (e.g. "64k") at folder, which is created when missing.
    TinyDisk(const QString &folder, const char *size)
    {
        const QByteArray options = QByteArray("size=") + size;
        if (!QDir().mkpath(folder))
            problem = QStringLiteral("cannot make %1").arg(folder);
        else if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            problem = QStringLiteral("cannot mount a tiny disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            mountPoint = folder;
    }
    ~TinyDisk()
    {
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    // Empty once the disk is mounted.
    QString problem;
    QString mountPoint;
};

#endif // TESTS_TINYDISK_H
