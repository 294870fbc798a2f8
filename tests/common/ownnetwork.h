// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OWNNETWORK_H
#define OWNNETWORK_H

// For tests that must take a fixed, well-known port (10001, 111): the process moves into a network
// namespace of its own with only its loopback interface up, so nothing it does can reach or
// disturb the machine's network or a service on it.

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

// Returns whether the process now runs in a fresh network namespace with "lo" up; false when the
// namespace cannot be made (not root), and the caller skips.
inline bool enterOwnNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

#endif // OWNNETWORK_H
