// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef VXI11FINDER_H
#define VXI11FINDER_H

#include "discoveredinstrument.h"

#include <QObject>

class QUdpSocket;

// Finds VXI-11 instruments (LXI instruments among them) on the local network the way they expect
// to be found: a search broadcasts the portmapper's GETPORT call for the VXI-11 core channel
// (program 0x0607AF, version 1, TCP) on UDP, to 255.255.255.255 and to the broadcast address of
// every interface that has one, and every host whose portmapper answers with a port is reported
// as "TCPIP0::HOST::INSTR". A datagram that is no answer to the call, or names no port, is
// ignored.
class Vxi11Finder : public QObject
{
    Q_OBJECT

public:
    explicit Vxi11Finder(QObject *parent = nullptr);

    // The portmapper's UDP port the broadcast goes to: 111, where instruments answer.
    void setPortmapperPort(quint16 port) { portmapperPort = port; }

    // Sends the broadcast once. Returns at once; answers arrive later through found(). The first
    // call after construction or stop() opens the socket on a free port.
    void search();
    // Closes the socket: every later answer is ignored.
    void stop();

signals:
    // One answer: via Vxi11, resource and host set. A host is reported again for each answer it
    // sends; callers remove duplicates.
    void found(DiscoveredInstrument instrument);

private:
    void readAnswers();

    QUdpSocket *socket = nullptr;
    quint16 portmapperPort;
    // One call for every broadcast of this finder: an answer to an earlier one still counts.
    quint32 xid;
};

#endif // VXI11FINDER_H
