#ifndef OVRATCPPORT_H
#define OVRATCPPORT_H

#include "ovrabaseport.h"

#include <QTcpSocket>

// A TCP link address taken apart: "host:port" split at every ":", the host is the first part,
// the port the second read as a decimal number from 0 to 65535 (0 when it is none), 10001 when
// there is no second part; further parts are ignored.
struct TcpAddress
{
    QString host;
    quint16 port = 0;
};
TcpAddress splitTcpAddress(const QString &address);

// The link for instruments reached over TCP, usually through a serial-to-Ethernet module. The
// command goes out in one piece; the first chunk of data that comes back is the answer. The
// address is "host:port"; without a port part the port is 10001, a port part that is not a
// number from 0 to 65535 gives port 0 (which cannot connect).
//
// Signal-driven use carries one exchange per port: the command is held until the connection
// stands, the first chunk of data is delivered by readyRead(), then the port closes itself.
// Synchronous use keeps the connection open for any number of exchanges until close().
class OvraTcpPort : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraTcpPort(bool synchronous);

    // Starts connecting to the host and port of address; always returns true, the outcome shows
    // later (a command that never went out makes result() a failure text).
    bool connectToPort(const QString &address) override;
    // Blocks until the connection stands or msecs have passed.
    void waitForConnected(int msecs) override;
    // Sends the trimmed command with EndOfLine at once if connected. Signal-driven, it is held
    // and sent when the connection comes about; synchronous, it is lost. In synchronous use the
    // bytes a previous answer left behind are discarded first.
    void write(const QByteArray &command) override;
    // Blocks until the socket has data or msecs have passed, then takes all it holds.
    void waitForReadyRead(int msecs) override;
    // The last chunk as received, EndOfLine included; empty when nothing came.
    QByteArray read() override;
    // Closes the connection if it is open.
    void close() override;
    // Empty once the current command went out, otherwise "Communication error.".
    QString result() override;

private slots:
    void connected();
    void socketReadyRead();

private:
    bool synchronous;
    bool commandSent;
    QByteArray command;
    QByteArray received;
    QTcpSocket socket;
};

#endif // OVRATCPPORT_H
