// SPDX-License-Identifier: GPL-3.0-or-later
#include "usbtmcdevice.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/usb/tmc.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An answer is read in pieces of this size; a piece that fills it is followed by another, since
// the message may go on.
const int pieceSize = 64 * 1024;
// The longest answer kept, as the other links keep.
const int longestAnswer = 16 * 1024 * 1024;

} // namespace

UsbtmcDevice::~UsbtmcDevice()
{
    close();
}

// stat() needs no permission on the node itself, so the owning group can be named even though
// open() was refused. A group id without an entry in the group database is shown as its number;
// when stat() fails too, the shorter text without a group is used.
QString UsbtmcDevice::permissionText(const QString &node)
{
    struct stat status;
    QString group;
    if (::stat(QFile::encodeName(node).constData(), &status) == 0) {
        if (const struct group *entry = ::getgrgid(status.st_gid))
            group = QString::fromLocal8Bit(entry->gr_name);
        else
            group = QString::number(status.st_gid);
    }
    if (group.isEmpty())
        return QCoreApplication::translate("UsbtmcDevice", "No permission to open %1: install the package's udev rule, then unplug and plug in the instrument.")
            .arg(node);
    return QCoreApplication::translate("UsbtmcDevice", "No permission to open %1 (owned by group '%2'): install the package's udev rule, then unplug and "
                "plug in the instrument, or add your user to that group.")
        .arg(node, group);
}

QString UsbtmcDevice::missingText(const QString &name)
{
    return QCoreApplication::translate("UsbtmcDevice", "USB instrument '%1' does not exist: is it plugged in and switched on?").arg(name);
}

bool UsbtmcDevice::open(const QString &path, const QString &given)
{
    // Opening again on the same object releases the earlier descriptor first; overwriting it would
    // leak it.
    close();
    node = path;
    name = given.isEmpty() ? path : given;
    // O_CLOEXEC keeps the node from staying open in a program started by this process.
    descriptor = ::open(QFile::encodeName(node).constData(), O_RDWR | O_CLOEXEC);
    if (descriptor >= 0) {
        lastError = 0;
        problem.clear();
        return true;
    }
    // errno is saved before any text is built, since the calls that do so may change it.
    lastError = errno;
    switch (lastError) {
    case EACCES:
    case EPERM:
        problem = permissionText(node);
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        problem = missingText(name);
        break;
    default:
        problem = QCoreApplication::translate("UsbtmcDevice", "Cannot open the USB instrument %1 (%2): %3")
                      .arg(name, node, QString::fromLocal8Bit(std::strerror(lastError)));
        break;
    }
    return false;
}

void UsbtmcDevice::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    // With -1 a second close() does nothing, as when the destructor runs after an explicit close.
    // The old number may by then belong to another open file.
    descriptor = -1;
}

// Takes the cause from errno, so it has to be called directly after the failing system call;
// callers without an open descriptor set errno to EBADF themselves. It returns false in both
// cases, so that a caller can end with "return failed(...)".
bool UsbtmcDevice::failed(const QString &what)
{
    lastError = errno;
    if (isGone())
        problem = QCoreApplication::translate("UsbtmcDevice", "The USB instrument %1 is gone: is it unplugged or switched off?").arg(name);
    else
        problem = QCoreApplication::translate("UsbtmcDevice", "The USB instrument %1: %2 failed: %3")
                      .arg(name, what, QString::fromLocal8Bit(std::strerror(lastError)));
    return false;
}

bool UsbtmcDevice::isGone() const
{
    // EBADF is in the list, so using a device that is not open also counts as gone.
    return lastError == ENODEV || lastError == ESHUTDOWN || lastError == ENXIO || lastError == EBADF;
}

bool UsbtmcDevice::setTimeout(int msecs)
{
    if (descriptor < 0) {
        errno = EBADF;
        return failed(QStringLiteral("SET_TIMEOUT"));
    }
    // The limit is applied while the value is still signed: 20 or -1 becomes 100, 3000 stays 3000.
    __u32 value = __u32(qMax(100, msecs));
    if (::ioctl(descriptor, USBTMC_IOCTL_SET_TIMEOUT, &value) < 0)
        return failed(QStringLiteral("SET_TIMEOUT"));
    return true;
}

bool UsbtmcDevice::send(const QByteArray &message)
{
    if (descriptor < 0) {
        errno = EBADF;
        return failed(QStringLiteral("write"));
    }
    qint64 done = 0;
    while (done < message.size()) {
        // A write that takes only part of the bytes is continued from done; one interrupted by a
        // signal before it took anything is repeated unchanged.
        const ssize_t sent = ::write(descriptor, message.constData() + done, size_t(message.size() - done));
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return failed(QStringLiteral("write"));
        }
        done += sent;
    }
    lastError = 0;
    return true;
}

QByteArray UsbtmcDevice::receive(ReadEnd *end)
{
    QByteArray answer;
    if (descriptor < 0) {
        errno = EBADF;
        failed(QStringLiteral("read"));
        *end = ReadEnd::Failed;
        return answer;
    }
    QByteArray piece(pieceSize, Qt::Uninitialized);
    for (;;) {
        // An answer of 150000 bytes comes as 65536, 65536 and 18928 bytes, and the last, shorter
        // read ends it. A count of 0 ends it as well.
        const ssize_t count = ::read(descriptor, piece.data(), size_t(piece.size()));
        if (count < 0) {
            // Kept apart from errno because failed() builds texts, which may change errno before
            // the time-out is told from other failures below.
            const int cause = errno;
            if (cause == EINTR)
                continue;
            failed(QStringLiteral("read"));
            *end = cause == ETIMEDOUT ? ReadEnd::TimedOut : ReadEnd::Failed;
            return answer;
        }
        answer.append(piece.constData(), int(count));
        // A read that did not fill its piece reached the end of the message.
        if (count < pieceSize || answer.size() >= longestAnswer) {
            // After 256 full pieces (16 MiB) reading stops and the end is reported as TimedOut,
            // which tells the caller that the message may not be complete. Unlike after a real
            // time-out, error() is then 0.
            lastError = 0;
            *end = count < pieceSize ? ReadEnd::Complete : ReadEnd::TimedOut;
            return answer;
        }
    }
}

bool UsbtmcDevice::clear()
{
    if (descriptor < 0)
        return false;
    if (::ioctl(descriptor, USBTMC_IOCTL_CLEAR) < 0)
        return failed(QStringLiteral("CLEAR"));
    return true;
}
