// SPDX-License-Identifier: GPL-3.0-or-later
#include "deviceaccess.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Listed as a member in the group database, which a new membership reaches before the session.
bool memberOnRecord(const struct group &owners, const char *userName, gid_t primaryGroup)
{
    // A primary group comes from the user's passwd entry and need not be listed in gr_mem, so it
    // is compared by number.
    if (owners.gr_gid == primaryGroup)
        return true;
    for (char **member = owners.gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, userName) == 0)
            return true;
    }
    return false;
}
}

QString deviceAccessHint(const QString &path)
{
    const QByteArray node = QFile::encodeName(path);
    struct stat info;
    if (node.isEmpty() || ::stat(node.constData(), &info) != 0)
        return QString();
    // Only EACCES leads to a hint: joining a group would not cure another error, such as a
    // read-only file system.
    if (::faccessat(AT_FDCWD, node.constData(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return QString();

    const struct group *owners = ::getgrgid(info.st_gid);
    // Both bits are needed: mode 0660 passes, 0640 does not, since a member still could not write.
    const bool groupMayUse = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (!owners || !groupMayUse || info.st_gid == 0) {
        return QCoreApplication::translate("DeviceAccess", "Your user may not open %1 and no group gives access to it: ask the "
                          "administrator for a udev rule that does.").arg(path);
    }
    const QString groupName = QString::fromLocal8Bit(owners->gr_name);
    const struct passwd *user = ::getpwuid(::geteuid());
    // Access was refused above, so a membership found on record is one that this process does not
    // carry yet.
    if (user && memberOnRecord(*owners, user->pw_name, user->pw_gid)) {
        return QCoreApplication::translate("DeviceAccess", "Your user is in the group '%1' that may open %2, but this session began "
                          "before it joined: log out and in again.").arg(groupName, path);
    }
    // The two-argument arg() fills both places of %2 and does not search the inserted path for
    // further markers.
    return QCoreApplication::translate("DeviceAccess", "Your user may not open %1: add it to the group '%2' that may "
                      "(sudo adduser $USER %2), then log out and in again.").arg(path, groupName);
}
