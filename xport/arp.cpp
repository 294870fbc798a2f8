// SPDX-License-Identifier: GPL-3.0-or-later
#include "arp.h"

#include <QDebug>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const int ethernetAddressLength = 6;
}

// A SIOCGARP request names one device, so the cache is queried once per interface, and a failure
// on one only moves the search on to the next.
QByteArray Arp::resolve(const QByteArray &ipAddress)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QString name = networkInterface.name();
        if (name == QLatin1String("lo"))
            continue;

        struct arpreq request;
        // The zeroed request also supplies the terminator of arp_dev, as the copy below leaves its
        // last byte untouched.
        std::memset(&request, 0, sizeof(request));
        auto *protocolAddress = reinterpret_cast<struct sockaddr_in *>(&request.arp_pa);
        protocolAddress->sin_family = AF_INET;
        protocolAddress->sin_addr.s_addr = inet_addr(ipAddress.constData());
        std::strncpy(request.arp_dev, name.toLatin1().constData(), sizeof(request.arp_dev) - 1);

        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            qDebug() << "ARP: socket() failed";
            continue;
        }
        const int result = ::ioctl(fd, SIOCGARP, &request);
        // Saved at once, because close() may overwrite errno before it is examined.
        const int error = errno;
        ::close(fd);

        if (result < 0) {
            if (error == ENXIO)
                qDebug() << "ARP: no entry for" << ipAddress << "on" << name;
            else
                qDebug() << "ARP: SIOCGARP";
            continue;
        }
        // An entry still waiting for its ARP reply exists without a usable hardware address;
        // ATF_COM marks the completed ones.
        if (!(request.arp_flags & ATF_COM)) {
            qDebug() << "ARP: incomplete";
            continue;
        }
        // The length is given explicitly because the address is raw bytes and may contain zeros.
        return QByteArray(request.arp_ha.sa_data, ethernetAddressLength).toHex('-').toUpper();
    }
    return QByteArray();
}
