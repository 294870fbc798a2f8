// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SIMVXI11_H
#define SIMVXI11_H

#include "simserver.h"

#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;
class SimInstrument;

// The simulated instrument as a VXI-11 instrument on one address (127.0.0.1 unless told): a
// portmapper that answers GETPORT over TCP and over UDP, there and, on another address than the
// loopback, to the broadcasts that reach that address's interface, as a search sends them; and
// the core channel (create_link for the device "inst0", device_write,
// device_read, device_clear, destroy_link) on the same instrument as the other links. A
// device_read with nothing to read waits for the I/O time-out it names and then reports it
// (error 15); a call that comes meanwhile ends that wait first, so replies stay in order.
// Honours the options silent, noLineEnd, lfOnly and log.
class SimVxi11Server : public QObject
{
    Q_OBJECT

public:
    SimVxi11Server(SimInstrument *instrument, const SimOptions &options, QObject *parent = nullptr);

    // Listens for the core channel on address:corePort (0: any free port). Returns false and
    // sets error when that fails.
    bool listen(const QHostAddress &address, quint16 corePort, QString *error);
    // Also answers GETPORT on TCP and UDP port (0: any free port) of the same address.
    bool listenPortmapper(quint16 port, QString *error);
    quint16 corePort() const;
    quint16 portmapperPort() const;

private:
    void coreConnection();
    void portmapperConnection();
    void portmapperDatagrams(QUdpSocket *socket, bool broadcast);
    bool bindDatagrams(QUdpSocket *socket, const QHostAddress &address, quint16 port, QString *error);

    class Connection;
    SimInstrument *instrument;
    SimOptions options;
    QHostAddress address;
    QTcpServer *core;
    QTcpServer *portmapper;
    QUdpSocket *datagrams = nullptr;          // GETPORT on UDP, sent to the address
    QUdpSocket *broadcasts = nullptr;         // GETPORT on UDP, broadcast
    int interfaceIndex = 0;                   // the interface that holds the address
};

#endif // SIMVXI11_H
