#ifndef OVRAVISAPORT_H
#define OVRAVISAPORT_H

#include "listener.h"
#include "ovrabaseport.h"

#include <QByteArray>
#include <QString>

// The one place where a VISA library is bound.
class VisaCommunicator
{
public:
    VisaCommunicator();
    ~VisaCommunicator();

    // Opens a connection to the resource; 0 on failure.
    unsigned long open(const QString &resource);
    void close(unsigned long handle);
    // Writes the bytes; true on success.
    bool send(unsigned long handle, const QByteArray &bytes);
    // Reads one answer.
    QByteArray read(unsigned long handle);
    // Sends "*IDN?" and reads the answer; empty when sending failed.
    QByteArray description(unsigned long handle);
    // The instruments reachable through VISA.
    ListenerList scan();
    ListenerList findInstrument(const char *expression, unsigned long session);
};

// The link for instruments addressed by a VISA resource name, such as USB instruments.
class OvraVisaPort : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraVisaPort(bool synchronous);
    ~OvraVisaPort() override;

    bool connectToPort(const QString &address) override;
    void waitForConnected(int msecs) override;
    void write(const QByteArray &command) override;
    void waitForReadyRead(int msecs) override;
    QByteArray read() override;
    void close() override;
    QString result() override;

    static ListenerList findListener();

private:
    bool synchronous;
    unsigned long handle;
    VisaCommunicator *communicator;
};

#endif // OVRAVISAPORT_H
