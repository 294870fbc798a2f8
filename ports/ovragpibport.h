// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRAGPIBPORT_H
#define OVRAGPIBPORT_H

#include "listener.h"
#include "ovrabaseport.h"
#include "timedanswer.h"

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
    // Returns false when the library is not usable, the address is not a decimal number or the
    // library refuses the device; errorString() then says which.
    bool connectToPort(const QString &address) override;
    // Sends the bytes with a line feed appended unless they end in one; a write that does not
    // complete cleanly is repeated once after 20 ms. In signal-driven use readyRead() follows
    // 100 ms later, answer or not.
    void write(const QByteArray &command) override;
    // Sleeps 100 ms, whatever msecs says, then reads the answer from the bus (up to the device
    // time-out of 300 ms when the instrument has nothing to say). Returns true when the
    // instrument ended its answer (EOI); false for silence or an answer cut short.
    bool waitForReadyRead(int msecs) override;
    // The answer, trimmed of white space. Unless waitForReadyRead() read it, it is read from
    // the bus now, which blocks up to the device time-out.
    QByteArray read() override;
    // Takes the device offline. Harmless when it is not online.
    void close() override;
    // Empty: the bus ends an answer, not a line end.
    QByteArray answerEnd() const override { return QByteArray(); }

    // Scans the bus for listeners (addresses 1 to 30, at most 30 of them) and asks each for its
    // identification. Blocks the calling thread, 300 ms for every silent listener. error is
    // cleared and then receives the problem texts: the loading problem, or one text per listener
    // with a secondary address, run together. It ends after the listener it is asking once
    // abandoned says so.
    static ListenerList findListener(QString *error, const ScanAbandoned &abandoned = ScanAbandoned());

private:
    // Reads the answer of the current exchange from the bus; returns the read's status word.
    int readAnswer();
    // Notes in errorString() that the instrument has left the bus, when the status says so.
    void noteGone(int status);

    int descriptor;
    // True from a successful connectToPort() until close(): only then does the port hold a
    // device of its own on the bus.
    bool online;
    int primary = 0;
    QByteArray answer;
    bool answerRead;
    TimedAnswer timedAnswer;
};

#endif // OVRAGPIBPORT_H
