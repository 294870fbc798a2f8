// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovravisaport.h"
#include "ovralibraryloader.h"

#include <QDebug>
#include <QStringList>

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
// Also the count handed to viRead, so read() allocates one byte more to keep room for the closing
// zero.
const unsigned int answerBufferSize = 2048;
// viFindRsrc and viFindNext write a name into the caller's buffer without being told its size, so
// the buffer must be at least this long.
const int resourceNameSize = 256; // VI_FIND_BUFLEN
// Bounds the loop in findInstrument(): with a reported count of 300, the first 256 resources are
// listed.
const unsigned int mostResources = 256;
// In VISA's search expressions "?" stands for one character and "*" repeats what precedes it, so
// this matches names that begin with "USB" and end with "INSTR".
const char usbInstruments[] = "USB?*INSTR";

const ViStatus successTermChar = 0x3FFF0005;          // VI_SUCCESS_TERM_CHAR
// Error codes have the top bit set and turn negative in the 32-bit ViStatus, while warnings and
// special successes stay positive. The tests for "status < 0" and "status >= 0" rest on this.
const ViStatus errorTimeout = ViStatus(0xBFFF0015);    // VI_ERROR_TMO
const ViStatus errorNotFound = ViStatus(0xBFFF0011);   // VI_ERROR_RSRC_NFOUND

// The entry-point table, process-wide: written once by the loader, then only read.
struct EntryPoints
{
    LibraryFunction<OpenDefaultRmFunction> viOpenDefaultRM;
    LibraryFunction<OpenFunction> viOpen;
    LibraryFunction<CloseFunction> viClose;
    LibraryFunction<WriteFunction> viWrite;
    LibraryFunction<ReadFunction> viRead;
    LibraryFunction<SetAttributeFunction> viSetAttribute;
    LibraryFunction<FindRsrcFunction> viFindRsrc;
    LibraryFunction<FindNextFunction> viFindNext;
};
// Must stand before the loader below, whose initialiser takes the addresses of these members. A
// call through the table needs a loaded library: openResourceManager() loads it, and the methods
// that take a handle test isLoaded() first.
EntryPoints entry;

// Most operators have no VISA library: its absence is a note for the developer, not an error.
OvraLibraryLoader library({{"visa", -1}, {"visa", 0}, {"rsvisa", -1}, {"rsvisa", 0},
                           {"iovisa", -1}, {"iovisa", 0}},
                          {{"viOpenDefaultRM", &entry.viOpenDefaultRM.address},
                           {"viOpen", &entry.viOpen.address},
                           {"viClose", &entry.viClose.address},
                           {"viWrite", &entry.viWrite.address},
                           {"viRead", &entry.viRead.address},
                           {"viSetAttribute", &entry.viSetAttribute.address},
                           {"viFindRsrc", &entry.viFindRsrc.address},
                           {"viFindNext", &entry.viFindNext.address}},
                          QtDebugMsg);

} // namespace

VisaCommunicator::VisaCommunicator()
    : resourceManager(0)
{
}

// A non-zero session can only come from a loaded library, so isLoaded() is not asked here. By the
// VISA standard, closing the resource manager session also closes the sessions opened through it.
VisaCommunicator::~VisaCommunicator()
{
    if (resourceManager != 0)
        entry.viClose(ViSession(resourceManager));
}

// The session is opened once and kept for the object's life. A failure leaves resourceManager at
// 0, so the next call tries again from loading the library onwards; problem then holds the reason
// that errorString() gives.
bool VisaCommunicator::openResourceManager()
{
    if (resourceManager != 0)
        return true;
    if (!library.load()) {
        problem = OvraVisaPort::tr("No VISA library is available.");
        return false;
    }
    ViSession session = 0;
    if (entry.viOpenDefaultRM(&session) < 0) {
        qDebug() << "VISA resource manager could not be opened.";
        problem = OvraVisaPort::tr("The VISA resource manager cannot be opened.");
        return false;
    }
    resourceManager = session;
    return true;
}

unsigned long VisaCommunicator::open(const QString &resource)
{
    // Cleared before anything can fail, so that after a success no reason from an earlier attempt
    // remains.
    problem.clear();
    if (!openResourceManager())
        return 0;
    ViSession session = 0;
    const QByteArray name = resource.toLatin1();
    // The two zeros ask for no lock and, as there is no lock to wait for, no time to wait for it.
    const ViStatus status = entry.viOpen(ViSession(resourceManager), name.constData(), 0, 0, &session);
    if (status < 0) {
        // The status is printed as unsigned hexadecimal, the form VISA's documentation uses:
        // -1073807339 appears as bfff0015.
        problem = status == errorNotFound
                      ? OvraVisaPort::tr("VISA resource '%1' not found.").arg(resource)
                      : OvraVisaPort::tr("VISA resource '%1' cannot be opened (status %2).")
                            .arg(resource, QString::number(quint32(status), 16));
        return 0;
    }
    // The result is not looked at: a library that refuses the attribute still leaves a usable
    // session, with the time-out it had before.
    entry.viSetAttribute(session, attributeTimeout, readTimeoutMs);
    return session;
}

QString VisaCommunicator::errorString() const
{
    return problem;
}

void VisaCommunicator::close(unsigned long handle)
{
    if (handle != 0 && library.isLoaded())
        entry.viClose(ViSession(handle));
}

bool VisaCommunicator::send(unsigned long handle, const QByteArray &bytes)
{
    if (handle == 0 || !library.isLoaded())
        return false;
    unsigned int written = 0;
    const ViStatus status = entry.viWrite(
        ViSession(handle), reinterpret_cast<const unsigned char *>(bytes.constData()),
        unsigned(bytes.size()), &written);
    // A write that took only part of the bytes counts as failed, even if its status is a success.
    return status >= 0 && written == unsigned(bytes.size());
}

QByteArray VisaCommunicator::read(unsigned long handle, ReadEnd *end)
{
    // Set first, so that the early return and the error statuses not named below all report
    // Failed.
    if (end)
        *end = ReadEnd::Failed;
    if (handle == 0 || !library.isLoaded())
        return QByteArray();
    QByteArray buffer(answerBufferSize + 1, '\0');
    unsigned int count = 0;
    const ViStatus status = entry.viRead(ViSession(handle),
                                         reinterpret_cast<unsigned char *>(buffer.data()),
                                         answerBufferSize, &count);
    if (end) {
        // Success without more: the instrument ended its answer (END or the end character);
        // a full buffer (another success code) holds only part of it.
        if (status == 0 || status == successTermChar)
            *end = ReadEnd::Complete;
        else if (status >= 0 || status == errorTimeout)
            *end = ReadEnd::Incomplete;
    }
    // With count 12 the zero goes to index 12. qMin keeps the index at 2048 or below, the last
    // byte of the buffer, whatever count the library reports.
    buffer[qMin(count, answerBufferSize)] = '\0';
    return QByteArray(buffer.constData());
}

// The question carries no line feed, since VISA by default marks the last byte of a write as the
// end of the message. An answer cut short is returned as far as it came.
QByteArray VisaCommunicator::description(unsigned long handle)
{
    if (!send(handle, QByteArrayLiteral("*IDN?")))
        return QByteArray();
    return read(handle);
}

ListenerList VisaCommunicator::scan(const ScanAbandoned &abandoned)
{
    if (!openResourceManager())
        return ListenerList();
    return findInstrument(usbInstruments, resourceManager, abandoned);
}

// Works in two passes: first all names are collected and the find list is closed, then each
// resource is opened, asked and closed in turn. Asking may take the whole read time-out for each
// silent instrument.
ListenerList VisaCommunicator::findInstrument(const char *expression, unsigned long session,
                                              const ScanAbandoned &abandoned)
{
    ListenerList listeners;
    if (session == 0 || !library.isLoaded())
        return listeners;

    char name[resourceNameSize + 1] = {};
    ViSession findList = 0;
    unsigned int count = 0;
    // No match is reported as an error status.
    if (entry.viFindRsrc(ViSession(session), expression, &findList, &count, name) < 0)
        return listeners;
    QStringList resources;
    // viFindRsrc has already put the first match into name, so viFindNext is called from the
    // second turn on: for a count of 3 it runs twice. If it fails early, the names found so far
    // are kept.
    for (unsigned int i = 0; i < qMin(count, mostResources); ++i) {
        if (i > 0 && entry.viFindNext(findList, name) < 0)
            break;
        name[resourceNameSize] = '\0';
        resources << QString::fromLatin1(name);
    }
    if (findList != 0)
        entry.viClose(findList);

    for (const QString &resource : qAsConst(resources)) {
        // Tested before each resource is opened, so an abandoned scan returns what it has
        // gathered. The first test allows for a scan started without a callback.
        if (abandoned && abandoned())
            break;
        // Listed even when it cannot be opened or gives no answer; the description then stays
        // empty.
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
    : handle(0)
    , communicator(new VisaCommunicator)
    , answerRead(false)
    , timedAnswer(this, synchronous)
{
}

OvraVisaPort::~OvraVisaPort()
{
    delete communicator;
}

// The error string is taken over after a success too, where it is empty and so removes an earlier
// message.
bool OvraVisaPort::connectToPort(const QString &address)
{
    resource = address;
    handle = communicator->open(address);
    setErrorString(communicator->errorString());
    return handle != 0;
}

void OvraVisaPort::write(const QByteArray &command)
{
    beginExchange();
    answer.clear();
    answerRead = false;
    // With no open connection the send fails as well, but then the reason set by connectToPort()
    // must stay, so noteGone() is left to a connection that was open.
    if (!communicator->send(handle, command) && handle != 0)
        noteGone();
    // Started even after a failed send, so that a caller waiting for readyRead() is not left
    // hanging.
    timedAnswer.commandSent();
}

bool OvraVisaPort::waitForReadyRead(int msecs)
{
    Q_UNUSED(msecs)
    timedAnswer.waitForAnswer();
    if (handle == 0)
        return false;
    // An incomplete answer gives false, yet the bytes that came stay in answer for read().
    return readAnswer() == VisaCommunicator::ReadEnd::Complete;
}

// In signal-driven use the reading happens here, on the first call after readyRead(). answerRead
// makes further calls return the same bytes instead of waiting on the instrument again.
QByteArray OvraVisaPort::read()
{
    if (!answerRead && handle != 0)
        readAnswer();
    return answer;
}

// An incomplete read sets no outcome: the link still stands, but the answer did not end.
VisaCommunicator::ReadEnd OvraVisaPort::readAnswer()
{
    VisaCommunicator::ReadEnd end = VisaCommunicator::ReadEnd::Failed;
    answer = communicator->read(handle, &end);
    answerRead = true;
    if (end == VisaCommunicator::ReadEnd::Failed)
        noteGone();
    else if (end == VisaCommunicator::ReadEnd::Complete)
        setOutcome(Outcome::Answered);
    return end;
}

void OvraVisaPort::noteGone()
{
    setErrorString(tr("VISA resource '%1' is not available.").arg(resource));
    setOutcome(Outcome::LinkLost);
}

// The pending answer is cancelled before the connection goes. With handle at 0, a second close()
// and later sends and reads do nothing.
void OvraVisaPort::close()
{
    timedAnswer.cancel();
    communicator->close(handle);
    handle = 0;
}

// Uses a communicator of its own, whose resource manager session ends on return, so a scan leaves
// the handle of an open port alone.
ListenerList OvraVisaPort::findListener(const ScanAbandoned &abandoned)
{
    VisaCommunicator communicator;
    return communicator.scan(abandoned);
}

bool OvraVisaPort::isVisaAddress(const QString &address)
{
    return address.startsWith(QLatin1String("USB"), Qt::CaseSensitive);
}
