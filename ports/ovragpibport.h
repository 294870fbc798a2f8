#ifndef OVRAGPIBPORT_H
#define OVRAGPIBPORT_H

#include "listener.h"
#include "ovrabaseport.h"

// The link for instruments on a GPIB bus, through the NI-488.2 library loaded at run time. The
// address is the instrument's primary address in decimal. An answer is read 100 ms after its
// command.
//
// The library is searched as "ni4882", then libni4882.so.1, then the Linux GPIB library
// libgpib.so.0; the first file that provides all ten functions is used for the life of the
// process. Loading is safe when two threads reach it at once; a failed attempt is repeated by the
// next port or scan. Without a usable library the port does nothing and reads nothing.
class OvraGpibPort : public OvraBasePort
{
    Q_OBJECT

public:
    // Loads the library unless that has succeeded before; a problem is kept for errorString().
    explicit OvraGpibPort(bool synchronous);

    // Takes the device at the primary address online (time-out 300 ms, EOI with the last byte).
    // Returns false when the address is not a decimal number, the library is not usable or the
    // library refuses the device.
    bool connectToPort(const QString &address) override;
    // Does nothing: the device is online at once.
    void waitForConnected(int msecs) override;
    // Sends the bytes with a line feed appended unless they end in one; a write that does not
    // complete cleanly is repeated once after 20 ms. In signal-driven use readyRead() follows
    // 100 ms later, answer or not.
    void write(const QByteArray &command) override;
    // Sleeps 100 ms, whatever msecs says.
    void waitForReadyRead(int msecs) override;
    // Reads the answer from the bus now, trimmed of white space; blocks up to the device
    // time-out of 300 ms when the instrument has nothing to say, and then returns nothing.
    QByteArray read() override;
    // Takes the device offline. Harmless when it is not online.
    void close() override;
    // Always empty: silence cannot be told from an empty answer.
    QString result() override;
    // Returns the library loading problem once, then an empty string.
    QString errorString() override;

    // Scans the bus for listeners (addresses 1 to 30, at most 30 of them) and asks each for its
    // identification. Blocks the calling thread, 300 ms for every silent listener. error is
    // cleared and then receives the problem texts: the loading problem, or one text per listener
    // with a secondary address, run together. In a thread whose interruption was requested
    // (QThread::requestInterruption()) it ends after the listener it is asking.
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
