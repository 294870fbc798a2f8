#ifndef OVRAVISAPORT_H
#define OVRAVISAPORT_H

#include "listener.h"
#include "ovrabaseport.h"

#include <QByteArray>
#include <QString>

// The one place where a VISA library is bound. The library is loaded at run time, once per
// process; without one every operation fails quietly: open() yields 0, send() false, read() and
// description() nothing, scan() an empty list. A read waits at most 500 ms for a silent instrument.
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
    // The resources that match the expression, found through the resource manager session, each
    // with its identification.
    ListenerList findInstrument(const char *expression, unsigned long session);

private:
    Q_DISABLE_COPY(VisaCommunicator)

    // Opens the default resource manager on first use; false without a library.
    bool openResourceManager();

    unsigned long resourceManager;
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

    // The USB instruments reachable through VISA, each with its identification.
    static ListenerList findListener();

    // True when the address is a VISA resource name that this link serves (it begins with "USB",
    // letter case as written); other addresses from the GPIB picker belong to the GPIB link.
    static bool isVisaAddress(const QString &address);

private:
    bool synchronous;
    unsigned long handle;
    VisaCommunicator *communicator;
};

#endif // OVRAVISAPORT_H
