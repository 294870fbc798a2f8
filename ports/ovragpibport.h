#ifndef OVRAGPIBPORT_H
#define OVRAGPIBPORT_H

#include "listener.h"
#include "ovrabaseport.h"

// The link for instruments on a GPIB bus, through the NI-488.2 library loaded at run time. The
// address is the instrument's primary address in decimal. An answer is read 100 ms after its
// command.
class OvraGpibPort : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraGpibPort(bool synchronous);

    bool connectToPort(const QString &address) override;
    void waitForConnected(int msecs) override;
    void write(const QByteArray &command) override;
    void waitForReadyRead(int msecs) override;
    QByteArray read() override;
    void close() override;
    QString result() override;
    // Returns the library loading problem once, then an empty string.
    QString errorString() override;

    // Scans the bus for listeners and asks each for its identification. Blocks the calling
    // thread. Problem texts are written to error.
    static ListenerList findListener(QString *error);

private:
    int descriptor;
    bool synchronous;
    QString libraryError;
    // True from a successful connectToPort() until close(): only then does the port hold a
    // device of its own on the bus.
    bool online;
};

#endif // OVRAGPIBPORT_H
