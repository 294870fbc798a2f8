// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRAVISAPORT_H
#define OVRAVISAPORT_H

#include "listener.h"
#include "ovrabaseport.h"
#include "timedanswer.h"

#include <QByteArray>
#include <QString>

// The one place where a VISA library is bound. The library (libvisa.so, librsvisa.so or
// libiovisa.so, plain or with version 0) is loaded at run time, once per process and safely from
// two threads; a failed attempt is repeated at the next use and noted only in the debug output.
// Without a library every operation fails quietly: open() yields 0, send() false, read() and
// description() nothing, scan() an empty list. A read waits at most 500 ms for a silent
// instrument.
class VisaCommunicator
{
public:
    VisaCommunicator();
    ~VisaCommunicator();

    // How a read ended: the instrument ended its answer, the read stopped before that (time-out,
    // full buffer), or it failed (no connection, the resource gone).
    enum class ReadEnd { Complete, Incomplete, Failed };

    // Opens a connection to the resource; 0 on failure, and errorString() then says why.
    unsigned long open(const QString &resource);
    // Why the last open() failed (no library, resource not found, ...); empty after a success.
    QString errorString() const;
    // Closes the connection; does nothing for 0.
    void close(unsigned long handle);
    // Writes the bytes; true on success.
    bool send(unsigned long handle, const QByteArray &bytes);
    // Reads one answer of at most 2048 bytes, up to its first zero byte; what came before a
    // time-out, possibly nothing. end, when given, receives how the read ended.
    QByteArray read(unsigned long handle, ReadEnd *end = nullptr);
    // Sends "*IDN?" and reads the answer; empty when sending failed.
    QByteArray description(unsigned long handle);
    // The USB instruments reachable through VISA, each with its identification trimmed of white
    // space (empty when it gave none). Ends after the resource it is asking once abandoned says so.
    ListenerList scan(const ScanAbandoned &abandoned = ScanAbandoned());
    // The resources that match the expression, found through the resource manager session, each
    // with its identification. Ends after the resource it is asking once abandoned says so.
    ListenerList findInstrument(const char *expression, unsigned long session,
                                const ScanAbandoned &abandoned = ScanAbandoned());

private:
    Q_DISABLE_COPY(VisaCommunicator)

    // Opens the default resource manager on first use; false without a library.
    bool openResourceManager();

    unsigned long resourceManager;
    QString problem;
};

// The link for instruments addressed by a VISA resource name, such as USB instruments. An answer
// is read 100 ms after its command.
class OvraVisaPort : public OvraBasePort
{
    Q_OBJECT

public:
    explicit OvraVisaPort(bool synchronous);
    ~OvraVisaPort() override;

    // Opens the resource; false when it cannot be opened or no VISA library is present, and
    // errorString() then says which.
    bool connectToPort(const QString &address) override;
    // Sends the bytes unchanged. In signal-driven use readyRead() follows 100 ms later, whether
    // or not the port is open or anything can be read.
    void write(const QByteArray &command) override;
    // Sleeps 100 ms, whatever msecs says, then reads the answer (waiting up to 500 ms for a
    // silent instrument). Returns true when the instrument ended its answer; false for silence,
    // an answer cut short or a resource that has gone.
    bool waitForReadyRead(int msecs) override;
    // The answer; unless waitForReadyRead() read it, it is read now. Empty when the port is
    // closed or the instrument stayed silent.
    QByteArray read() override;
    // Closes the connection. Harmless when it is not open.
    void close() override;
    // Empty: the VISA library ends an answer, not a line end.
    QByteArray answerEnd() const override { return QByteArray(); }

    // The USB instruments reachable through VISA, each with its identification. Ends after the
    // instrument it is asking once abandoned says so.
    static ListenerList findListener(const ScanAbandoned &abandoned = ScanAbandoned());

    // True when the address is a VISA resource name that this link serves (it begins with "USB",
    // letter case as written); other addresses from the GPIB picker belong to the GPIB link.
    static bool isVisaAddress(const QString &address);

private:
    VisaCommunicator::ReadEnd readAnswer();
    void noteGone();

    unsigned long handle;
    VisaCommunicator *communicator;
    QString resource;
    QByteArray answer;
    bool answerRead;
    TimedAnswer timedAnswer;
};

#endif // OVRAVISAPORT_H
