#ifndef OVRATCPPORT_H
#define OVRATCPPORT_H

#include "ovrabaseport.h"

#include <QTcpSocket>

// The link for instruments reached over TCP, usually through a serial-to-Ethernet module. The
// command goes out in one piece; the first chunk of data that comes back is the answer. The
// address is "host:port"; without a port part the port is 10001.
class OvraTcpPort : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraTcpPort(bool synchronous);

    bool connectToPort(const QString &address) override;
    void waitForConnected(int msecs) override;
    void write(const QByteArray &command) override;
    void waitForReadyRead(int msecs) override;
    QByteArray read() override;
    void close() override;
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
