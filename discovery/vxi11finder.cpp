// SPDX-License-Identifier: GPL-3.0-or-later
#include "vxi11finder.h"

#include "ports/vxi11rpc.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSet>
#include <QUdpSocket>

namespace {
// A GETPORT reply holds 28 bytes; anything much longer is no reply to it.
const int largestAnswer = 1024;
}

// The transaction id is drawn at random once, so that a reply to some other caller's request is
// unlikely to match when readAnswers() compares it.
Vxi11Finder::Vxi11Finder(QObject *parent)
    : QObject(parent)
    , portmapperPort(Portmap::defaultPort)
    , xid(QRandomGenerator::global()->generate())
{
}

void Vxi11Finder::search()
{
    if (!socket) {
        socket = new QUdpSocket(this);
        // Port 0 lets the system choose a free port. The socket is IPv4 only, as broadcast does
        // not exist in IPv6.
        socket->bind(QHostAddress::AnyIPv4, 0);
        connect(socket, &QUdpSocket::readyRead, this, &Vxi11Finder::readAnswers);
    }
    Portmap::Mapping core;
    core.program = Vxi11::coreProgram;
    core.version = Vxi11::coreVersion;
    core.protocol = Portmap::tcp;
    const QByteArray call = Portmap::getPortDatagram(xid, core);

    // The limited broadcast leaves by one interface only (the default route's); the broadcast
    // address of each interface reaches the others.
    QSet<quint32> targets{QHostAddress(QHostAddress::Broadcast).toIPv4Address()};
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const auto flags = networkInterface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::CanBroadcast)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            // An interface without a broadcast address gives a null QHostAddress, whose protocol
            // is not IPv4. The set sends one datagram where two interfaces share a broadcast
            // address.
            if (broadcast.protocol() == QAbstractSocket::IPv4Protocol && broadcast.toIPv4Address() != 0)
                targets.insert(broadcast.toIPv4Address());
        }
    }
    for (const quint32 target : qAsConst(targets))
        socket->writeDatagram(call, QHostAddress(target), portmapperPort);
}

void Vxi11Finder::stop()
{
    if (!socket)
        return;
    // stop() may come from a receiver of found(), inside the socket's own notification.
    socket->disconnect(this);
    socket->close();
    // Deletion waits for the event loop because the socket may still be on the call stack. The
    // null pointer ends the loop in readAnswers() and makes the next search() open a new socket.
    socket->deleteLater();
    socket = nullptr;
}

void Vxi11Finder::readAnswers()
{
    // The pointer is tested again in each round because a receiver of found() may call stop().
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram answer = socket->receiveDatagram(largestAnswer);
        quint32 port = 0;
        // GETPORT carries the port as a 32-bit number: 0 means that the program is not registered,
        // and above 65535 there is no TCP port.
        if (!answer.isValid() || !Portmap::decodeGetPortReply(answer.data(), xid, &port) || port == 0
            || port > 65535)
            continue;
        bool isIPv4 = false;
        const quint32 ipv4 = answer.senderAddress().toIPv4Address(&isIPv4);
        if (!isIPv4)
            continue;
        // The port only proves that the core channel is registered; it is not passed on.
        DiscoveredInstrument instrument;
        instrument.via = DiscoveredInstrument::Via::Vxi11;
        instrument.host = QHostAddress(ipv4).toString();
        instrument.resource = QStringLiteral("TCPIP0::%1::INSTR").arg(instrument.host);
        emit found(instrument);
    }
}
