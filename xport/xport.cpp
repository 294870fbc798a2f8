// SPDX-License-Identifier: GPL-3.0-or-later
#include "xport.h"

#include "arp.h"

#include <QDebug>
#include <QTcpSocket>
#include <QUdpSocket>

namespace {
// The discovery query the modules answer.
const char HelloXportData[] = {'\x00', '\x00', '\x00', '\xF6'};
const quint16 discoveryLocalPort = 8000;
const quint16 discoveryModulePort = 30718;
const quint16 probePort = 80;
const int replyBufferSize = 1024;
} // namespace

Xport::Xport(QObject *parent)
    : QObject(parent)
    , udpSocket(nullptr)
{
}

void Xport::searchAll()
{
    if (!udpSocket) {
        udpSocket = new QUdpSocket(this);
        udpSocket->bind(discoveryLocalPort, QAbstractSocket::ShareAddress);
        connect(udpSocket, &QUdpSocket::readyRead, this, &Xport::udpDatagramReceived);
    }
    udpSocket->writeDatagram(HelloXportData, sizeof(HelloXportData), QHostAddress::Broadcast,
                             discoveryModulePort);
}

void Xport::udpDatagramReceived()
{
    // Only the sender matters; the contents are not examined.
    QByteArray reply(replyBufferSize, '\0');
    QHostAddress sender;
    // A notification without a datagram (a socket error) has no sender to probe.
    if (udpSocket->readDatagram(reply.data(), reply.size(), &sender) < 0)
        return;
    qDebug() << "udpDatagramReceived from" << sender;

    // The Xport is the parent only so that probes still under way go with it; a finished probe
    // deletes itself.
    auto *probe = new QTcpSocket(this);
    probe->connectToHost(sender, probePort, QIODevice::ReadWrite);
    // Connected only now, so the first state change that arrives is the outcome of the attempt.
    connect(probe, &QTcpSocket::stateChanged, this, &Xport::socketStateChanged);
    // An attempt can also end inside connectToHost() (no route back to the sender); its last
    // state change has then gone by, and the socket must not be left behind.
    const QAbstractSocket::SocketState state = probe->state();
    if (state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::ConnectedState)
        finishProbe(probe, state);
}

void Xport::socketStateChanged(QAbstractSocket::SocketState state)
{
    finishProbe(qobject_cast<QTcpSocket *>(sender()), state);
}

void Xport::finishProbe(QTcpSocket *probe, QAbstractSocket::SocketState state)
{
    qDebug() << "socketStateChanged" << state;
    if (!probe)
        return;
    disconnect(probe, nullptr, this, nullptr);
    probe->deleteLater();
    // A probe that failed has no peer to report.
    if (state == QAbstractSocket::ConnectedState)
        emitXportFound(probe->peerAddress());
}

void Xport::emitXportFound(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    const QString hostAddress = isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
    const QByteArray hardwareAddress = Arp::resolve(hostAddress.toLatin1());
    const QString macAddress = QString::fromLatin1(hardwareAddress.constData());
    emit xportFound(hostAddress, macAddress);
}
