#include "ovravisaport.h"
#include "ovralibraryloader.h"

#include <QDebug>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// The part of the VISA C interface the program uses, declared from the public standard. Session
// handles are 32-bit; the attribute value is passed in a 64-bit register, which libraries with a
// 32-bit attribute type read as its low half.
using ViStatus = int;
using ViSession = unsigned int;
using OpenDefaultRmFunction = ViStatus (*)(ViSession *session);
using OpenFunction = ViStatus (*)(ViSession resourceManager, const char *resource,
                                  unsigned int accessMode, unsigned int openTimeout,
                                  ViSession *session);
using CloseFunction = ViStatus (*)(ViSession object);
using WriteFunction = ViStatus (*)(ViSession session, const unsigned char *buffer,
                                   unsigned int count, unsigned int *written);
using ReadFunction = ViStatus (*)(ViSession session, unsigned char *buffer, unsigned int count,
                                  unsigned int *read);
using SetAttributeFunction = ViStatus (*)(ViSession object, unsigned int attribute,
                                          unsigned long long value);
using FindRsrcFunction = ViStatus (*)(ViSession resourceManager, const char *expression,
                                      ViSession *findList, unsigned int *count,
                                      char *description);
using FindNextFunction = ViStatus (*)(ViSession findList, char *description);

const unsigned int attributeTimeout = 0x3FFF001A; // VI_ATTR_TMO_VALUE
// Long enough for an instrument to answer "*IDN?", short enough that a silent one holds up the
// window only briefly during a scan.
const unsigned int readTimeoutMs = 500;
const unsigned int answerBufferSize = 2048;
const int resourceNameSize = 256; // VI_FIND_BUFLEN
const unsigned int mostResources = 256;
const int answerDelayMs = 100;
const char usbInstruments[] = "USB?*INSTR";

struct EntryPoints
{
    OpenDefaultRmFunction viOpenDefaultRM = nullptr;
    OpenFunction viOpen = nullptr;
    CloseFunction viClose = nullptr;
    WriteFunction viWrite = nullptr;
    ReadFunction viRead = nullptr;
    SetAttributeFunction viSetAttribute = nullptr;
    FindRsrcFunction viFindRsrc = nullptr;
    FindNextFunction viFindNext = nullptr;
};

// Process-wide, loaded the same way as the GPIB library: written once under loadMutex,
// libraryUsable set last.
EntryPoints entry;
std::atomic<bool> libraryUsable(false);
QMutex loadMutex;

template<typename Function>
Function resolve(QLibrary &library, const char *name, QStringList *missing)
{
    const QFunctionPointer function = library.resolve(name);
    if (!function)
        missing->append(QLatin1String(name));
    return reinterpret_cast<Function>(function);
}

// Most operators have no VISA library: its absence is a note for the developer, not an error.
bool loadVisa()
{
    if (libraryUsable.load(std::memory_order_acquire))
        return true;

    QMutexLocker locker(&loadMutex);
    if (libraryUsable.load(std::memory_order_acquire))
        return true;

    QString firstName;
    bool anyLoaded = false;
    const bool usable = loadFirstUsableLibrary(
        {{"visa", -1}, {"visa", 0}, {"rsvisa", -1}, {"rsvisa", 0}, {"iovisa", -1}, {"iovisa", 0}},
        [](QLibrary &library) {
            EntryPoints found;
            QStringList missing;
            found.viOpenDefaultRM = resolve<OpenDefaultRmFunction>(library, "viOpenDefaultRM", &missing);
            found.viOpen = resolve<OpenFunction>(library, "viOpen", &missing);
            found.viClose = resolve<CloseFunction>(library, "viClose", &missing);
            found.viWrite = resolve<WriteFunction>(library, "viWrite", &missing);
            found.viRead = resolve<ReadFunction>(library, "viRead", &missing);
            found.viSetAttribute = resolve<SetAttributeFunction>(library, "viSetAttribute", &missing);
            found.viFindRsrc = resolve<FindRsrcFunction>(library, "viFindRsrc", &missing);
            found.viFindNext = resolve<FindNextFunction>(library, "viFindNext", &missing);
            if (!missing.isEmpty()) {
                qDebug() << "VISA library" << library.fileName() << "lacks" << missing;
                return false;
            }
            qDebug().noquote() << "VISA library loaded:" << library.fileName();
            entry = found;
            return true;
        },
        &firstName, &anyLoaded);
    if (usable) {
        libraryUsable.store(true, std::memory_order_release);
        return true;
    }
    if (!anyLoaded)
        qDebug() << "No VISA library found; VISA instruments are not available.";
    return false;
}

} // namespace

VisaCommunicator::VisaCommunicator()
    : resourceManager(0)
{
}

VisaCommunicator::~VisaCommunicator()
{
    if (resourceManager != 0)
        entry.viClose(ViSession(resourceManager));
}

bool VisaCommunicator::openResourceManager()
{
    if (resourceManager != 0)
        return true;
    if (!loadVisa())
        return false;
    ViSession session = 0;
    if (entry.viOpenDefaultRM(&session) < 0) {
        qDebug() << "VISA resource manager could not be opened.";
        return false;
    }
    resourceManager = session;
    return true;
}

unsigned long VisaCommunicator::open(const QString &resource)
{
    if (!openResourceManager())
        return 0;
    ViSession session = 0;
    const QByteArray name = resource.toLatin1();
    if (entry.viOpen(ViSession(resourceManager), name.constData(), 0, 0, &session) < 0)
        return 0;
    entry.viSetAttribute(session, attributeTimeout, readTimeoutMs);
    return session;
}

void VisaCommunicator::close(unsigned long handle)
{
    if (handle != 0 && libraryUsable.load(std::memory_order_acquire))
        entry.viClose(ViSession(handle));
}

bool VisaCommunicator::send(unsigned long handle, const QByteArray &bytes)
{
    if (handle == 0 || !libraryUsable.load(std::memory_order_acquire))
        return false;
    unsigned int written = 0;
    const ViStatus status = entry.viWrite(
        ViSession(handle), reinterpret_cast<const unsigned char *>(bytes.constData()),
        unsigned(bytes.size()), &written);
    return status >= 0 && written == unsigned(bytes.size());
}

QByteArray VisaCommunicator::read(unsigned long handle)
{
    if (handle == 0 || !libraryUsable.load(std::memory_order_acquire))
        return QByteArray();
    QByteArray buffer(answerBufferSize + 1, '\0');
    unsigned int count = 0;
    entry.viRead(ViSession(handle), reinterpret_cast<unsigned char *>(buffer.data()),
                 answerBufferSize, &count);
    buffer[qMin(count, answerBufferSize)] = '\0';
    return QByteArray(buffer.constData());
}

QByteArray VisaCommunicator::description(unsigned long handle)
{
    if (!send(handle, QByteArrayLiteral("*IDN?")))
        return QByteArray();
    return read(handle);
}

ListenerList VisaCommunicator::scan()
{
    if (!openResourceManager())
        return ListenerList();
    return findInstrument(usbInstruments, resourceManager);
}

ListenerList VisaCommunicator::findInstrument(const char *expression, unsigned long session)
{
    ListenerList listeners;
    if (session == 0 || !libraryUsable.load(std::memory_order_acquire))
        return listeners;

    char name[resourceNameSize + 1] = {};
    ViSession findList = 0;
    unsigned int count = 0;
    // No match is reported as an error status.
    if (entry.viFindRsrc(ViSession(session), expression, &findList, &count, name) < 0)
        return listeners;
    QStringList resources;
    for (unsigned int i = 0; i < qMin(count, mostResources); ++i) {
        if (i > 0 && entry.viFindNext(findList, name) < 0)
            break;
        name[resourceNameSize] = '\0';
        resources << QString::fromLatin1(name);
    }
    if (findList != 0)
        entry.viClose(findList);

    for (const QString &resource : qAsConst(resources)) {
        // A scan in a worker thread is abandoned between two resources when asked to.
        if (QThread::currentThread()->isInterruptionRequested())
            break;
        Listener listener{QString(), resource};
        const unsigned long handle = open(resource);
        if (handle != 0) {
            listener.description = QString::fromLatin1(description(handle)).trimmed();
            close(handle);
        }
        listeners.append(listener);
    }
    return listeners;
}

OvraVisaPort::OvraVisaPort(bool synchronous)
    : synchronous(synchronous)
    , handle(0)
    , communicator(new VisaCommunicator)
{
}

OvraVisaPort::~OvraVisaPort()
{
    delete communicator;
}

bool OvraVisaPort::connectToPort(const QString &address)
{
    handle = communicator->open(address);
    return handle != 0;
}

void OvraVisaPort::waitForConnected(int msecs)
{
    Q_UNUSED(msecs)
}

void OvraVisaPort::write(const QByteArray &command)
{
    communicator->send(handle, command);
    if (!synchronous)
        QTimer::singleShot(answerDelayMs, this, &OvraBasePort::readyRead);
}

void OvraVisaPort::waitForReadyRead(int msecs)
{
    Q_UNUSED(msecs)
    QThread::msleep(answerDelayMs);
}

QByteArray OvraVisaPort::read()
{
    return communicator->read(handle);
}

void OvraVisaPort::close()
{
    communicator->close(handle);
    handle = 0;
}

QString OvraVisaPort::result()
{
    return QString();
}

ListenerList OvraVisaPort::findListener()
{
    VisaCommunicator communicator;
    return communicator.scan();
}

bool OvraVisaPort::isVisaAddress(const QString &address)
{
    return address.startsWith(QLatin1String("USB"), Qt::CaseSensitive);
}
