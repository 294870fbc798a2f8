// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovragpibport.h"

#include "ovralibraryloader.h"
#include "resourcename.h"

#include <QThread>

namespace {

// The library's C interface, declared here as the program calls it. Counts and status words fit
// into int; wider return types of some library versions carry the same low 32 bits.
using Addr4882 = unsigned short;
using IbdevFunction = int (*)(int board, int pad, int sad, int tmo, int eot, int eos);
using IbconfigFunction = int (*)(int descriptor, int option, int value);
using IbrdFunction = int (*)(int descriptor, void *buffer, long count);
using IbwrtFunction = int (*)(int descriptor, const void *buffer, long count);
using IbonlFunction = int (*)(int descriptor, int online);
using FindLstnFunction = void (*)(int board, const Addr4882 *addresses, Addr4882 *results,
                                  int limit);
using SendIfcFunction = void (*)(int board);
using ThreadValueFunction = int (*)();

const int board = 0;
const int secondaryAddressNone = 0;
const int timeout300ms = 10; // T300ms
const int assertEoi = 1;
const int endOfStringNone = 0;
const int optionEndOfTransmission = 4; // IbcEOT
const int statusComplete = 0x100;      // CMPL
const Addr4882 noAddress = 0xFFFF;     // NOADDR
const int highestPrimaryAddress = 30;
const int readCount = 32768;
const int retryDelayMs = 20;
const int scanSettleMs = 50;
const int errorBit = 0x8000;           // ERR
const int endBit = 0x2000;             // END
const int noListener = 2;              // ENOL (iberr)

// The entry-point table, process-wide: written once by the loader, then only read.
struct EntryPoints
{
    LibraryFunction<IbdevFunction> ibdev;
    LibraryFunction<IbconfigFunction> ibconfig;
    LibraryFunction<IbrdFunction> ibrd;
    LibraryFunction<IbwrtFunction> ibwrt;
    LibraryFunction<IbonlFunction> ibonl;
    LibraryFunction<FindLstnFunction> findLstn;
    LibraryFunction<SendIfcFunction> sendIfc;
    LibraryFunction<ThreadValueFunction> threadIbsta;
    LibraryFunction<ThreadValueFunction> threadIberr;
    LibraryFunction<ThreadValueFunction> threadIbcnt;
};
EntryPoints entry;

// The vendor library by its base name, then its versioned file, then the open-source Linux GPIB
// library, which exports the same functions.
OvraLibraryLoader library({{"ni4882", -1}, {"ni4882", 1}, {"gpib", 0}},
                          {{"ibdev", &entry.ibdev.address},
                           {"ibconfig", &entry.ibconfig.address},
                           {"ibrd", &entry.ibrd.address},
                           {"ibwrt", &entry.ibwrt.address},
                           {"ibonl", &entry.ibonl.address},
                           {"FindLstn", &entry.findLstn.address},
                           {"SendIFC", &entry.sendIfc.address},
                           {"ThreadIbsta", &entry.threadIbsta.address},
                           {"ThreadIberr", &entry.threadIberr.address},
                           {"ThreadIbcnt", &entry.threadIbcnt.address}},
                          QtCriticalMsg);

// Writes the bytes with a line feed appended unless they end in one; a write that does not
// complete cleanly is repeated once. Returns the status word of the last write.
int gpibWrite(int descriptor, const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (!data.endsWith('\n'))
        data.append('\n');
    int status = entry.ibwrt(descriptor, data.constData(), long(data.size()));
    if (status != statusComplete) {
        QThread::msleep(retryDelayMs);
        status = entry.ibwrt(descriptor, data.constData(), long(data.size()));
    }
    return status;
}

// Reads one answer, trimmed of white space. *status receives the read's status word.
QByteArray gpibRead(int descriptor, int *status = nullptr)
{
    QByteArray buffer(readCount + 1, '\0');
    const int readStatus = entry.ibrd(descriptor, buffer.data(), long(readCount));
    if (status)
        *status = readStatus;
    // A count beyond the buffer would be a library fault; it must not reach past the buffer.
    const int count = qBound(0, entry.threadIbcnt(), readCount);
    buffer[count] = '\0';
    return QByteArray(buffer.constData()).trimmed();
}

// Whether the last call of this thread failed because no device listens at the address.
bool noListenerAfter(int status)
{
    return (status & errorBit) != 0 && entry.threadIberr() == noListener;
}

int openDevice(int primaryAddress)
{
    const int descriptor = entry.ibdev(board, primaryAddress, secondaryAddressNone, timeout300ms,
                                       assertEoi, endOfStringNone);
    entry.ibconfig(board, optionEndOfTransmission, 1);
    return descriptor;
}

} // namespace

OvraGpibPort::OvraGpibPort(bool synchronous)
    : descriptor(0)
    , online(false)
    , answerRead(false)
    , timedAnswer(this, synchronous)
{
    QString problem;
    library.load(&problem);
    setErrorString(problem);
}

bool OvraGpibPort::connectToPort(const QString &address)
{
    bool isNumber = false;
    const int primaryAddress = address.toInt(&isNumber, 10);
    // A resource name that cannot be read comes here: its own reason says more than the library's.
    const ResourceName resource = parseResourceName(address);
    if (resource.kind == ResourceName::Invalid) {
        setErrorString(resource.error);
        return false;
    }
    if (!library.isLoaded())
        return false; // the loading problem stays the reason
    if (!isNumber) {
        setErrorString(tr("'%1' is not a GPIB primary address.").arg(address));
        return false;
    }
    primary = primaryAddress;
    descriptor = openDevice(primaryAddress);
    online = descriptor >= 0;
    setErrorString(online ? QString()
                          : tr("The GPIB library refused the device at address %1.").arg(address));
    return online;
}

void OvraGpibPort::write(const QByteArray &command)
{
    beginExchange();
    answer.clear();
    answerRead = false;
    if (!library.isLoaded())
        return;
    // Without a device of its own the port would write through the board descriptor to whichever
    // instrument is addressed at the moment.
    if (online)
        noteGone(gpibWrite(descriptor, command));
    if (online && !errorString().isEmpty())
        setOutcome(Outcome::LinkLost);
    timedAnswer.commandSent();
}

bool OvraGpibPort::waitForReadyRead(int msecs)
{
    Q_UNUSED(msecs)
    timedAnswer.waitForAnswer();
    if (!online)
        return false;
    const int status = readAnswer();
    // The instrument ends its answer with EOI; a read that ran into the device time-out has
    // at most part of one.
    return (status & errorBit) == 0 && (status & endBit) != 0;
}

QByteArray OvraGpibPort::read()
{
    if (!answerRead && online)
        readAnswer();
    return answer;
}

int OvraGpibPort::readAnswer()
{
    int status = 0;
    answer = gpibRead(descriptor, &status);
    answerRead = true;
    noteGone(status);
    if (!errorString().isEmpty())
        setOutcome(Outcome::LinkLost);
    else if ((status & errorBit) == 0 && (status & endBit) != 0)
        setOutcome(Outcome::Answered);
    return status;
}

void OvraGpibPort::close()
{
    timedAnswer.cancel();
    // Once offline the descriptor may be handed to another device; it is not used again.
    if (online)
        entry.ibonl(descriptor, 0);
    online = false;
    descriptor = 0;
}

void OvraGpibPort::noteGone(int status)
{
    if (noListenerAfter(status))
        setErrorString(tr("No instrument listens at GPIB address %1.").arg(primary));
}

ListenerList OvraGpibPort::findListener(QString *error, const ScanAbandoned &abandoned)
{
    QString ownError;
    if (!error)
        error = &ownError;

    ListenerList listeners;
    if (!library.load(error))
        return listeners;

    Addr4882 addresses[highestPrimaryAddress + 1];
    for (int i = 0; i < highestPrimaryAddress; ++i)
        addresses[i] = Addr4882(i + 1);
    addresses[highestPrimaryAddress] = noAddress;
    Addr4882 results[highestPrimaryAddress + 2] = {};

    entry.sendIfc(board);
    entry.findLstn(board, addresses, results, highestPrimaryAddress);
    entry.ibonl(board, 0);
    QThread::msleep(scanSettleMs);

    for (const Addr4882 result : results) {
        const qint16 found = qint16(result);
        if (found <= 0 || (abandoned && abandoned()))
            break;
        // An entry with a secondary address in its high byte.
        if (found > highestPrimaryAddress) {
            error->append(tr("Error: Invalid GPIB address %1 scanned").arg(found));
            continue;
        }
        const int device = openDevice(found);
        gpibWrite(device, QByteArrayLiteral("*IDN?"));
        const QByteArray answer = gpibRead(device);
        entry.ibonl(device, 0);
        listeners.append(Listener{QString::fromLatin1(answer), QString::number(found)});
    }
    return listeners;
}
