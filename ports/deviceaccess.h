// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DEVICEACCESS_H
#define DEVICEACCESS_H

#include <QString>

// What the user can do when the device node at path refuses them, as one sentence for the log:
// join the group that owns it, or log in again when that membership is newer than the session.
// Empty when the node does not exist or this process may open it for reading and writing (its
// effective user and groups are asked, as open() asks them).
QString deviceAccessHint(const QString &path);

#endif // DEVICEACCESS_H
