#ifndef SIMVXI11_H
#define SIMVXI11_H

#include "simserver.h"

#include <QObject>

class QTcpServer;
class QTcpSocket;
class SimInstrument;

// The simulated instrument as a VXI-11 instrument on 127.0.0.1: a portmapper that answers GETPORT
// over TCP, and the core channel (create_link for the device "inst0", device_write,
// device_read, device_clear, destroy_link) on the same instrument as the other links. A
// device_read with nothing to read waits for the I/O time-out it names and then reports it
// (error 15); a call that comes meanwhile ends that wait first, so replies stay in order.
// Honours the options silent, noLineEnd, lfOnly and log.
class SimVxi11Server : public QObject
{
    Q_OBJECT

public:
    SimVxi11Server(SimInstrument *instrument, const SimOptions &options, QObject *parent = nullptr);

    // Listens for the core channel on 127.0.0.1:corePort (0: any free port). Returns false and
    // sets error when that fails.
    bool listen(quint16 corePort, QString *error);
    // Also answers GETPORT on 127.0.0.1:port (0: any free port).
    bool listenPortmapper(quint16 port, QString *error);
    quint16 corePort() const;
    quint16 portmapperPort() const;

private:
    void coreConnection();
    void portmapperConnection();

    class Connection;
    SimInstrument *instrument;
    SimOptions options;
    QTcpServer *core;
    QTcpServer *portmapper;
};

#endif // SIMVXI11_H
