#include "ovragpibport.h"
#include "ovralibraryloader.h"

#include <QDebug>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <dlfcn.h>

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
const int answerDelayMs = 100;

struct EntryPoints
{
    IbdevFunction ibdev = nullptr;
    IbconfigFunction ibconfig = nullptr;
    IbrdFunction ibrd = nullptr;
    IbwrtFunction ibwrt = nullptr;
    IbonlFunction ibonl = nullptr;
    FindLstnFunction findLstn = nullptr;
    SendIfcFunction sendIfc = nullptr;
    ThreadValueFunction threadIbsta = nullptr;
    ThreadValueFunction threadIberr = nullptr;
    ThreadValueFunction threadIbcnt = nullptr;
};

// Process-wide: written once under loadMutex, then only read. libraryUsable is set last, so a
// thread that sees it true also sees the entry points.
EntryPoints entry;
std::atomic<bool> libraryUsable(false);
QMutex loadMutex;

// The full path of the file that was loaded, found through one of its functions.
QString loadedFilePath(QFunctionPointer function, const QString &fallback)
{
    Dl_info info;
    if (function && dladdr(reinterpret_cast<void *>(function), &info) != 0 && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return fallback;
}

template<typename Function>
Function resolve(QLibrary &library, const char *name, QStringList *problems)
{
    const QFunctionPointer function = library.resolve(name);
    if (function) {
        qDebug().noquote() << "Successfully resolved" << name << "to" << true;
    } else {
        problems->append(OvraGpibPort::tr("Cannot resolve: %1 in %2")
                             .arg(QLatin1String(name), library.fileName()));
        qCritical().noquote() << "Cannot resolve:" << name << "in" << library.fileName();
    }
    return reinterpret_cast<Function>(function);
}

// Loads the library once per process. A failed attempt is repeated at the next call.
bool resolveAll(QString *error)
{
    error->clear();
    if (libraryUsable.load(std::memory_order_acquire))
        return true;

    QMutexLocker locker(&loadMutex);
    if (libraryUsable.load(std::memory_order_acquire))
        return true;

    // The vendor library by its base name, then its versioned file, then the open-source Linux
    // GPIB library, which exports the same functions.
    QStringList problems;
    QString firstName;
    bool anyLoaded = false;
    const bool usable = loadFirstUsableLibrary(
        {{"ni4882", -1}, {"ni4882", 1}, {"gpib", 0}},
        [&problems](QLibrary &library) {
            qDebug().noquote() << "Library loaded succesfully:" << library.fileName()
                               << loadedFilePath(library.resolve("ibdev"), library.fileName());
            EntryPoints found;
            QStringList missing;
            found.ibdev = resolve<IbdevFunction>(library, "ibdev", &missing);
            found.ibconfig = resolve<IbconfigFunction>(library, "ibconfig", &missing);
            found.ibrd = resolve<IbrdFunction>(library, "ibrd", &missing);
            found.ibwrt = resolve<IbwrtFunction>(library, "ibwrt", &missing);
            found.ibonl = resolve<IbonlFunction>(library, "ibonl", &missing);
            found.findLstn = resolve<FindLstnFunction>(library, "FindLstn", &missing);
            found.sendIfc = resolve<SendIfcFunction>(library, "SendIFC", &missing);
            found.threadIbsta = resolve<ThreadValueFunction>(library, "ThreadIbsta", &missing);
            found.threadIberr = resolve<ThreadValueFunction>(library, "ThreadIberr", &missing);
            found.threadIbcnt = resolve<ThreadValueFunction>(library, "ThreadIbcnt", &missing);
            if (!missing.isEmpty()) {
                problems << missing;
                return false;
            }
            entry = found;
            return true;
        },
        &firstName, &anyLoaded);
    if (usable) {
        libraryUsable.store(true, std::memory_order_release);
        return true;
    }

    if (!anyLoaded) {
        *error = OvraGpibPort::tr("Error: Cannot load library %1.").arg(firstName);
        qCritical().noquote() << *error;
    } else {
        *error = problems.join(QLatin1Char('\n'));
    }
    return false;
}

void gpibWrite(int descriptor, const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (!data.endsWith('\n'))
        data.append('\n');
    const int status = entry.ibwrt(descriptor, data.constData(), data.size());
    if (status != statusComplete) {
        QThread::msleep(retryDelayMs);
        entry.ibwrt(descriptor, data.constData(), data.size());
    }
}

QByteArray gpibRead(int descriptor)
{
    QByteArray buffer(readCount + 1, '\0');
    entry.ibrd(descriptor, buffer.data(), readCount);
    // A count beyond the buffer would be a library fault; it must not reach past the buffer.
    const int count = qBound(0, entry.threadIbcnt(), readCount);
    buffer[count] = '\0';
    return QByteArray(buffer.constData()).trimmed();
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
    , synchronous(synchronous)
    , online(false)
{
    resolveAll(&libraryError);
}

bool OvraGpibPort::connectToPort(const QString &address)
{
    bool isNumber = false;
    const int primaryAddress = address.toInt(&isNumber, 10);
    if (!isNumber || !libraryUsable.load(std::memory_order_acquire))
        return false;
    descriptor = openDevice(primaryAddress);
    online = descriptor >= 0;
    return online;
}

void OvraGpibPort::waitForConnected(int msecs)
{
    Q_UNUSED(msecs)
}

void OvraGpibPort::write(const QByteArray &command)
{
    if (!libraryUsable.load(std::memory_order_acquire))
        return;
    // Without a device of its own the port would write through the board descriptor to whichever
    // instrument is addressed at the moment.
    if (online)
        gpibWrite(descriptor, command);
    if (!synchronous)
        QTimer::singleShot(answerDelayMs, this, &OvraBasePort::readyRead);
}

void OvraGpibPort::waitForReadyRead(int msecs)
{
    Q_UNUSED(msecs)
    QThread::msleep(answerDelayMs);
}

QByteArray OvraGpibPort::read()
{
    if (!online)
        return QByteArray();
    return gpibRead(descriptor);
}

void OvraGpibPort::close()
{
    // Once offline the descriptor may be handed to another device; it is not used again.
    if (online)
        entry.ibonl(descriptor, 0);
    online = false;
    descriptor = 0;
}

QString OvraGpibPort::result()
{
    return QString();
}

QString OvraGpibPort::errorString()
{
    const QString error = libraryError;
    libraryError.clear();
    return error;
}

ListenerList OvraGpibPort::findListener(QString *error)
{
    QString ownError;
    if (!error)
        error = &ownError;

    ListenerList listeners;
    if (!resolveAll(error))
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
        // A scan in a worker thread is abandoned between two listeners when asked to.
        if (found <= 0 || QThread::currentThread()->isInterruptionRequested())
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
