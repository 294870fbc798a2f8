// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef XPORT_H
#define XPORT_H

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpSocket;
class QUdpSocket;

// Finds serial-to-Ethernet modules on the local network. A search broadcasts the discovery
// datagram; every module that answers is probed with a TCP connection to its port 80, and a module
// that accepts the connection is reported with its address and its Ethernet hardware address.
class Xport : public QObject
{
    Q_OBJECT

public:
    // Creates the object without a socket; the first search creates and binds it.
    explicit Xport(QObject *parent = nullptr);

    // Sends one discovery datagram, four bytes 00 00 00 F6, from UDP port 8000 to
    // 255.255.255.255 port 30718. The first call binds the discovery socket to port 8000 (shared,
    // so that other sockets may bind it too), and it stays bound for the object's lifetime.
    // Returns at once; what answers arrives later through xportFound(). Failures to bind or
    // send are not reported.
    void searchAll();

    // Reports the module at address: its IPv4 address in dotted decimal (also for an
    // IPv4-mapped IPv6 address, otherwise the address's own text) and the hardware address from
    // the ARP cache, as Arp::resolve() gives it (empty when unknown).
    void emitXportFound(const QHostAddress &address);

signals:
    // One module that answered a search and accepted the probe. A module is reported again for
    // every answer it sends; callers remove duplicates.
    void xportFound(QString hostAddress, QString macAddress);

private slots:
    void udpDatagramReceived();
    void socketStateChanged(QAbstractSocket::SocketState state);

private:
    void finishProbe(QTcpSocket *probe, QAbstractSocket::SocketState state);

    QUdpSocket *udpSocket;
};

#endif // XPORT_H
