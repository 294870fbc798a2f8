// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovravxi11port.h"

#include "answerwait.h"
#include "linksettle.h"
#include "ovratcpport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

namespace {
// Opening steps that no answer has completed by now are given up, as the TCP link does.
const int connectAnswerMsecs = 30000;
// The instrument's I/O time-out for taking a command, and how long write() waits for that.
const int writeWaitMsecs = 2000;
// A reply due at the end of the instrument's I/O time-out may come a little after it.
const int replyGraceMsecs = 250;
// Signal-driven reading asks for the answer in slices of this I/O time-out until it comes: short,
// so that what came of an answer that does not end shows within the window's time-out.
const int readSliceMsecs = 250;
// An I/O time-out the instrument reports with more than this left of the wait was cut short.
const int cutReadMsecs = 100;
// How long close() waits for the instrument to end the link.
const int closeWaitMsecs = 1000;
// Bytes asked for per device_read, and the answer limit (as the TCP link's).
const quint32 requestSize = 1024 * 1024;
// Tested before a piece is added, so the last piece may carry an answer past this size.
const int longestAnswer = 16 * 1024 * 1024;
const char termChar = '\n';
} // namespace

// Splits at the first slash: "scope/gpib0,2" gives host "scope" and device "gpib0,2". Without a
// slash, or with nothing after it as in "scope/", the default device stays.
Vxi11Address splitVxi11Address(const QString &address)
{
    Vxi11Address split;
    QString hostPart = address;
    const int slash = address.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        hostPart = address.left(slash);
        const QString device = address.mid(slash + 1);
        if (!device.isEmpty())
            split.device = device;
    }
    const TcpAddress tcp = splitTcpAddress(hostPart);
    split.host = tcp.host;
    if (tcp.portGiven)
        split.portmapperPort = tcp.port; // 0 when it is no port: it cannot connect
    return split;
}

// The reverse of splitVxi11Address(): a portmapper port or device equal to its default is left
// out, so an address that spells out the defaults comes back in its short form.
QString joinVxi11Address(const Vxi11Address &address)
{
    const Vxi11Address defaults;
    QString joined = joinTcpAddress(address.host, address.portmapperPort == defaults.portmapperPort
                                                      ? QString()
                                                      : QString::number(address.portmapperPort));
    if (address.device != defaults.device)
        joined += QLatin1Char('/') + address.device;
    return joined;
}

// The call numbers start at a random odd value, which cannot be 0; awaited uses 0 for "no call
// under way". Both sockets and the give-up timer report to slots here, which drive the phase from
// asking the portmapper to a link that is ready.
OvraVxi11Port::OvraVxi11Port(bool synchronous)
    : synchronous(synchronous)
    , nextXid(QRandomGenerator::global()->generate() | 1u)
{
    // Signal-driven use has no waitForConnected() to end an opening nobody answers.
    connectGiveUp.setSingleShot(true);
    connect(&connectGiveUp, &QTimer::timeout, this, &OvraVxi11Port::noAnswerInTime);
    connect(&mapper, &QTcpSocket::connected, this, &OvraVxi11Port::mapperConnected);
    connect(&mapper, &QTcpSocket::readyRead, this, &OvraVxi11Port::mapperReadyRead);
    connect(&mapper, &QAbstractSocket::errorOccurred, this, [this] { socketProblem(&mapper, true); });
    connect(&core, &QTcpSocket::connected, this, &OvraVxi11Port::coreConnected);
    connect(&core, &QTcpSocket::readyRead, this, &OvraVxi11Port::coreReadyRead);
    connect(&core, &QAbstractSocket::errorOccurred, this, [this] { socketProblem(&core, false); });
}

OvraVxi11Port::~OvraVxi11Port()
{
    // Without waiting: the link's end goes out, and the instrument drops the link with the
    // connection anyway.
    if (phase == Phase::Ready && core.state() == QAbstractSocket::ConnectedState) {
        sendDestroy();
        core.flush();
    }
    // The sockets are members and are destroyed after this body. Cut off here, they cannot call
    // slots of an object that is already half gone.
    disconnect(&mapper, nullptr, this, nullptr);
    disconnect(&core, nullptr, this, nullptr);
}

// True means only that the opening has begun; mapperConnected() and the slots after it carry it
// on, and waitForConnected() or the error string tells how it ended. Leftovers of an earlier
// connection go first, since half a record from it would garble the first reply of the new one.
bool OvraVxi11Port::connectToPort(const QString &address)
{
    mapper.abort();
    core.abort();
    mapperRecords.clear();
    coreRecords.clear();
    awaited = 0;
    lateReads.clear();
    commandSent = false;
    target = splitVxi11Address(address);
    peer = target.host;
    if (target.host.isEmpty()) {
        phase = Phase::Failed;
        setErrorString(tr("No host is given."));
        return false;
    }
    setErrorString(QString());
    // Set before the socket is started, because the mapper's slots act only in this phase.
    phase = Phase::AskingPort;
    connectClock.start();
    connectGiveUp.start(connectAnswerMsecs);
    mapper.connectToHost(target.host, target.portmapperPort);
    return true;
}

// Reached from the give-up timer and from waitForConnected(). The phase test makes it harmless
// once the opening has ended either way.
void OvraVxi11Port::noAnswerInTime()
{
    if (phase != Phase::AskingPort && phase != Phase::OpeningLink)
        return;
    commandQueued = false;
    fail(tr("no answer from %1 within %2 s").arg(peer).arg(connectAnswerMsecs / 1000));
}

// Waits no longer than the opening has left: with 25000 of the 30000 ms gone, a wait of 10000 is
// cut to 5000. A shorter wait that ends in false leaves the opening under way, and a later call
// can go on waiting for it.
bool OvraVxi11Port::waitForConnected(int msecs)
{
    const qint64 answerLeft = connectAnswerMsecs - connectClock.elapsed();
    runUntil([this] { return phase != Phase::AskingPort && phase != Phase::OpeningLink; },
             QDeadlineTimer(qBound(qint64(0), qint64(msecs), qMax(qint64(0), answerLeft))));
    if (connectClock.elapsed() >= connectAnswerMsecs)
        noAnswerInTime();
    return phase == Phase::Ready;
}

// Asks the portmapper at which TCP port the VXI-11 core channel listens; mapperReadyRead() takes
// the reply whose number matches awaited.
void OvraVxi11Port::mapperConnected()
{
    Rpc::Call request;
    request.xid = nextXid++;
    request.program = Portmap::program;
    request.version = Portmap::version;
    request.procedure = Portmap::getPort;
    Portmap::Mapping mapping;
    mapping.program = Vxi11::coreProgram;
    mapping.version = Vxi11::coreVersion;
    mapping.protocol = Portmap::tcp;
    request.arguments = mapping.encode();
    awaited = request.xid;
    mapper.write(Rpc::recordMarked(request.encode()));
}

// A reply may arrive in several pieces, so the bytes are gathered until a whole record can be
// taken. The loop tests the phase again because a good reply moves on to OpeningLink and a bad one
// to Failed.
void OvraVxi11Port::mapperReadyRead()
{
    if (phase != Phase::AskingPort)
        return;
    const QString portmapper = joinTcpAddress(target.host, QString::number(target.portmapperPort));
    if (!mapperRecords.add(mapper.readAll())) {
        fail(tr("The portmapper at %1 sent bytes that are no RPC reply.").arg(portmapper));
        return;
    }
    QByteArray record;
    while (phase == Phase::AskingPort && mapperRecords.takeRecord(&record)) {
        Rpc::Reply reply;
        if (!reply.decode(record)) {
            fail(tr("The portmapper at %1 sent bytes that are no RPC reply.").arg(portmapper));
            return;
        }
        if (reply.xid != awaited)
            continue;
        awaited = 0;
        quint32 port = 0;
        if (!reply.accepted || reply.acceptStat != Rpc::Success) {
            fail(tr("The portmapper at %1 did not accept the question for the VXI-11 port.").arg(portmapper));
            return;
        }
        if (!Portmap::decodePort(reply.results, &port)) {
            fail(tr("The portmapper at %1 sent bytes that are no RPC reply.").arg(portmapper));
            return;
        }
        // A portmapper answers 0 for a program it does not know. A value above 65535 must be
        // stopped here, as the cast below would turn 66560 into port 1024.
        if (port == 0 || port > 65535) {
            fail(tr("%1 offers no VXI-11 instrument: its portmapper knows no VXI-11 core channel.").arg(peer));
            return;
        }
        // The portmapper has served its purpose. The phase changes before the core socket starts,
        // so that an error on it is reported as one of the core channel.
        mapper.abort();
        phase = Phase::OpeningLink;
        core.connectToHost(target.host, quint16(port));
        emit stepped();
    }
}

// The mask keeps the process number within 31 bits, so the signed client id does not turn
// negative.
void OvraVxi11Port::coreConnected()
{
    Vxi11::CreateLinkParms parms;
    parms.clientId = qint32(QCoreApplication::applicationPid() & 0x7FFFFFFF);
    parms.device = target.device.toLatin1();
    call(Vxi11::CreateLink, parms.encode());
}

// Sends one call and makes it the awaited one. There is a single awaited number, so a call sent
// before an earlier reply has come gives that reply up: coreReadyRead() then passes it over, or
// keeps its data if lateReads holds its number.
quint32 OvraVxi11Port::call(quint32 procedure, const QByteArray &arguments)
{
    Rpc::Call request;
    request.xid = nextXid++;
    // After 0xFFFFFFFF the counter wraps to 0, which would read as "no call under way"; 1 is used
    // instead.
    if (request.xid == 0)
        request.xid = nextXid++;
    request.program = Vxi11::coreProgram;
    request.version = Vxi11::coreVersion;
    request.procedure = procedure;
    request.arguments = arguments;
    awaited = request.xid;
    awaitedProcedure = procedure;
    core.write(Rpc::recordMarked(request.encode()));
    if (synchronous)
        core.flush();
    return request.xid;
}

void OvraVxi11Port::coreReadyRead()
{
    const QString notRpc = tr("%1 sent bytes that are no VXI-11 reply; the link is closed.").arg(peer);
    if (!coreRecords.add(core.readAll())) {
        // While the link is being opened a broken reply is a failed opening; afterwards it is a
        // lost link, which also sets the outcome of an unanswered command.
        phase == Phase::OpeningLink ? fail(notRpc) : lose(notRpc);
        return;
    }
    QByteArray record;
    // Handling a reply can end the link, so the phase is tested before each further record.
    while ((phase == Phase::OpeningLink || phase == Phase::Ready) && coreRecords.takeRecord(&record)) {
        Rpc::Reply reply;
        if (!reply.decode(record)) {
            phase == Phase::OpeningLink ? fail(notRpc) : lose(notRpc);
            return;
        }
        // A reply nobody waits for any more: the late end of an abandoned call. What a read of an
        // earlier exchange brings is kept as dropped.
        if (reply.xid != awaited) {
            if (lateReads.remove(reply.xid))
                lateReadDone(reply);
            continue;
        }
        handleCoreReply(reply);
    }
}

bool OvraVxi11Port::acceptedResults(const Rpc::Reply &reply, const QString &what)
{
    if (reply.accepted && reply.acceptStat == Rpc::Success)
        return true;
    // A refused call shows its reject status plus 100, to tell it from the accept statuses: reject
    // status 1 appears as 101.
    const QString reason = tr("%1 did not accept the call %2 (RPC status %3).")
                               .arg(peer, what)
                               .arg(reply.accepted ? reply.acceptStat : 100 + reply.rejectStat);
    phase == Phase::OpeningLink ? fail(reason) : lose(reason);
    return false;
}

void OvraVxi11Port::handleCoreReply(const Rpc::Reply &reply)
{
    const quint32 procedure = awaitedProcedure;
    // Cleared before the handlers run, because they may send the next call: writeDone() starts a
    // read, and clearing afterwards would make that read's reply look like a late one.
    awaited = 0;
    const QString notRpc = tr("%1 sent bytes that are no VXI-11 reply; the link is closed.").arg(peer);
    switch (procedure) {
    case Vxi11::CreateLink: {
        Vxi11::CreateLinkResp response;
        if (!acceptedResults(reply, QStringLiteral("create_link")))
            break;
        if (!response.decode(reply.results))
            fail(notRpc);
        else
            linkMade(response);
        break;
    }
    case Vxi11::DeviceWrite: {
        Vxi11::WriteResp response;
        if (!acceptedResults(reply, QStringLiteral("device_write")))
            break;
        if (!response.decode(reply.results))
            lose(notRpc);
        else
            writeDone(response);
        break;
    }
    case Vxi11::DeviceRead: {
        Vxi11::ReadResp response;
        if (!acceptedResults(reply, QStringLiteral("device_read")))
            break;
        if (!response.decode(reply.results))
            lose(notRpc);
        else
            readDone(response);
        break;
    }
    default:
        break; // device_clear and destroy_link: nothing waits on their result
    }
    // Emitted after the handler has updated the state, since runUntil() tests its condition on
    // this signal.
    emit stepped();
}

// Makes the port ready. In signal-driven use a command may have been given while the link was
// still opening; it goes out now.
void OvraVxi11Port::linkMade(const Vxi11::CreateLinkResp &response)
{
    if (response.error != Vxi11::NoError) {
        fail(tr("%1 did not open a link to its device '%2': %3 (VXI-11 error %4).")
                 .arg(peer, target.device, errorText(response.error))
                 .arg(response.error));
        return;
    }
    link = response.link;
    maxRecvSize = response.maxRecvSize;
    connectGiveUp.stop();
    phase = Phase::Ready;
    setErrorString(QString());
    if (commandQueued) {
        commandQueued = false;
        sendWrite();
    }
}

void OvraVxi11Port::write(const QByteArray &bytes)
{
    // The previous exchange still under way (signal-driven: its answer time-out passed): its
    // answer may yet come, and must not pass for this command's.
    if (phase == Phase::Ready && (pending() || (commandSent && !answerComplete))) {
        outOfStep = true;
        if (pending() && awaitedProcedure == Vxi11::DeviceRead)
            lateReads.insert(awaited);
        awaited = 0;
    }
    beginExchange();
    received.clear();
    answerComplete = false;
    commandSent = false;
    readFinished = false;
    lastReadError = 0;
    // White space goes from both ends and one line feed is added: " *IDN? \r\n" goes out as
    // "*IDN?\n".
    command = bytes.trimmed() + '\n';
    if (phase == Phase::AskingPort || phase == Phase::OpeningLink) {
        // In synchronous use a command given before the link is ready is not sent later;
        // commandSent stays false and result() reports the error.
        commandQueued = !synchronous; // sent once the link stands
        return;
    }
    if (phase != Phase::Ready)
        return;
    sendWrite();
    if (synchronous) {
        // Waits up to 2250 ms: the instrument's own 2000 ms for taking the command, plus the grace
        // for its reply.
        runUntil([this] { return !pending() || phase != Phase::Ready; },
                 QDeadlineTimer(writeWaitMsecs + replyGraceMsecs));
        // Without a good reply the instrument may still have taken some or all of the command, so
        // the next write clears it first.
        if (!commandSent)
            outOfStep = true;
    }
}

void OvraVxi11Port::sendWrite()
{
    // A late answer to an earlier command must not pass for this one's: what the instrument has
    // of it by now is read and kept as dropped, then the device is cleared, which also ends an
    // answer still under way. Their replies are not waited for; the instrument handles the calls
    // in order, before the write.
    if (outOfStep) {
        // A time-out of 0 fetches what is ready without waiting, and without the end character the
        // read does not stop at the first line feed. sendRead() has just set awaited, so that is
        // the number to remember; the clear after it replaces awaited.
        sendRead(0, false);
        lateReads.insert(awaited);
        sendClear();
    }
    outOfStep = false;
    Vxi11::WriteParms parms;
    parms.link = link;
    parms.ioTimeout = writeWaitMsecs;
    // Marks the last byte as the end of the message, so the instrument need not wait for more.
    parms.flags = Vxi11::End;
    parms.data = command;
    call(Vxi11::DeviceWrite, parms.encode());
}

// Only an accepted write sets commandSent, on which result() and waitForReadyRead() rely.
// Signal-driven use starts reading at once; synchronous use leaves that to waitForReadyRead().
void OvraVxi11Port::writeDone(const Vxi11::WriteResp &response)
{
    if (response.error != Vxi11::NoError) {
        instrumentRefused(response.error, false);
        return;
    }
    commandSent = true;
    if (!synchronous)
        sendRead(readSliceMsecs);
}

// Asks for one piece of the answer. toTermChar is false only for the clean-up read in sendWrite(),
// which leaves readFinished alone because nothing waits for its reply.
void OvraVxi11Port::sendRead(int ioTimeoutMsecs, bool toTermChar)
{
    Vxi11::ReadParms parms;
    parms.link = link;
    // The smaller of the two sizes is asked for; an instrument that reports 0 gets the full 1 MiB
    // request.
    parms.requestSize = maxRecvSize > 0 ? qMin(requestSize, maxRecvSize) : requestSize;
    parms.ioTimeout = quint32(qMax(0, ioTimeoutMsecs));
    if (toTermChar) {
        parms.flags = Vxi11::TermCharSet;
        parms.termChar = quint32(uchar(termChar));
        readFinished = false;
    }
    call(Vxi11::DeviceRead, parms.encode());
}

// Bytes from a late read go to the dropped record and leave received untouched. A reply that was
// refused or cannot be decoded brings nothing to keep and is passed over, without ending the link.
void OvraVxi11Port::lateReadDone(const Rpc::Reply &reply)
{
    Vxi11::ReadResp response;
    if (!reply.accepted || reply.acceptStat != Rpc::Success || !response.decode(reply.results))
        return;
    LateBytes late;
    late.add(response.data);
    for (const QByteArray &piece : late.pieces())
        addDropped(piece);
}

// Adds a piece to the answer, then decides whether it is complete, failed or needs another read.
// An I/O time-out is no failure here: the data that came with it is kept and reading can go on.
void OvraVxi11Port::readDone(const Vxi11::ReadResp &response)
{
    readFinished = true;
    lastReadError = response.error;
    if (received.size() < longestAnswer)
        received += response.data;
    if (response.error != Vxi11::NoError && response.error != Vxi11::IoTimeout) {
        instrumentRefused(response.error, true);
        return;
    }
    // A read that stopped only because its size was reached has more to follow. An answer of 2.5
    // MiB read by 1 MiB takes three reads, and only the third reports the end.
    if (response.error == Vxi11::NoError
        && (response.reason & (Vxi11::EndReached | Vxi11::TermChar)) != 0) {
        answerComplete = true;
        outOfStep = false;
        setOutcome(Outcome::Answered);
        if (!synchronous)
            emit readyRead();
        return;
    }
    // In signal-driven use the reads follow one another, each started by the reply to the one
    // before. A new write() breaks the chain: the reply no longer matches awaited and goes to
    // lateReadDone().
    if (!synchronous && received.size() < longestAnswer)
        sendRead(readSliceMsecs);
}

// Synchronous reading: sends reads until the answer completes, the wait is over, an error comes or
// the size limit is reached. On false, the pieces that came stay available through read().
bool OvraVxi11Port::waitForReadyRead(int msecs)
{
    const AnswerWait wait(msecs);
    if (answerComplete)
        return true;
    if (commandSent && phase == Phase::Ready) {
        // Unless the answer completes, what is left of it may still come.
        outOfStep = true;
        for (;;) {
            // The instrument gets the whole remaining wait as its I/O time-out, and the local wait
            // runs 250 ms longer so that its time-out reply can still arrive.
            sendRead(wait.remaining());
            runUntil([this] { return readFinished || phase != Phase::Ready; },
                     QDeadlineTimer(wait.remaining() + replyGraceMsecs));
            if (answerComplete)
                return true;
            // An instrument may cut the I/O time-out asked for: a read it ended well before the
            // wait is over is followed by another.
            const bool cutShort = lastReadError == Vxi11::IoTimeout && wait.remaining() > cutReadMsecs;
            // If readFinished is still false, no reply came even within the grace. That read stays
            // awaited, and the next write() adds it to lateReads. A read that ended without error
            // but without the end of the answer goes round again.
            if (phase != Phase::Ready || !readFinished
                || (lastReadError != Vxi11::NoError && !cutShort)
                || wait.isOver() || received.size() >= longestAnswer)
                break;
        }
    }
    // A port that failed to open or was closed returns false at once; only a link lost after it
    // was ready sets this outcome.
    if (phase == Phase::Lost) {
        setOutcome(Outcome::LinkLost);
        // A link that is gone ends the wait at once; the exchange still takes its time.
        if (received.isEmpty())
            wait.waitOut();
    }
    return false;
}

QByteArray OvraVxi11Port::read()
{
    return received;
}

void OvraVxi11Port::sendClear()
{
    Vxi11::GenericParms parms;
    parms.link = link;
    parms.ioTimeout = writeWaitMsecs;
    call(Vxi11::DeviceClear, parms.encode());
}

void OvraVxi11Port::sendDestroy()
{
    call(Vxi11::DestroyLink, Vxi11::encodeUint(link));
}

// Clears the device if it still owes an answer, then ends the link, then drops the connection.
// Synchronous use waits up to 1000 ms for the last of these calls; signal-driven use hands over
// the bytes and does not wait.
void OvraVxi11Port::close()
{
    commandQueued = false;
    if (phase == Phase::Ready && core.state() == QAbstractSocket::ConnectedState) {
        // An exchange that ended without its answer (a time-out, a stop) leaves the instrument
        // busy with it: cleared before the link ends.
        if (outOfStep || (commandSent && !answerComplete))
            sendClear();
        sendDestroy();
        if (synchronous)
            runUntil([this] { return !pending() || phase != Phase::Ready; }, QDeadlineTimer(closeWaitMsecs));
        core.flush();
    }
    awaited = 0;
    lateReads.clear();
    outOfStep = false;
    connectGiveUp.stop();
    mapper.abort();
    core.abort();
    // Failed and Lost are kept, so closing does not hide how the link ended.
    if (phase != Phase::Failed && phase != Phase::Lost)
        phase = Phase::Closed;
}

QString OvraVxi11Port::result()
{
    return commandSent ? QString() : tr("Communication error.");
}

// Two codes say that the link itself is gone, and end it. After the others the link stays up, but
// the exchange is spoilt: outOfStep makes the next write clear the device first.
void OvraVxi11Port::instrumentRefused(quint32 code, bool reading)
{
    const QString reason = errorText(code);
    if (code == Vxi11::InvalidLinkIdentifier || code == Vxi11::ChannelNotEstablished) {
        lose(tr("%1 no longer knows the link: %2 (VXI-11 error %3).").arg(peer, reason).arg(code));
        return;
    }
    outOfStep = true;
    setOutcome(Outcome::EchoFailed,
               reading ? tr("The instrument did not give the answer: %1 (VXI-11 error %2).").arg(reason).arg(code)
                       : tr("The instrument did not take the command: %1 (VXI-11 error %2).").arg(reason).arg(code));
}

// Turns a socket error into a message that fits the phase: a failed opening while asking the
// portmapper or opening the link, a lost link once it is ready. In other phases the end has been
// dealt with already and the error is ignored.
void OvraVxi11Port::socketProblem(QTcpSocket *socket, bool isMapper)
{
    const QString portmapper = joinTcpAddress(target.host, QString::number(target.portmapperPort));
    const QString address = isMapper ? portmapper
                                     : joinTcpAddress(target.host, QString::number(socket->peerPort()));
    if (isMapper && phase == Phase::AskingPort) {
        switch (socket->error()) {
        case QAbstractSocket::ConnectionRefusedError:
            fail(tr("The connection to the portmapper at %1 was refused: is it a VXI-11 instrument?").arg(portmapper));
            return;
        case QAbstractSocket::HostNotFoundError:
            fail(tr("Host of %1 not found.").arg(peer));
            return;
        default:
            fail(tr("No connection to the portmapper at %1: %2").arg(portmapper, socket->errorString()));
            return;
        }
    }
    // Once the port number is known, the end of the portmapper connection no longer matters.
    if (isMapper)
        return;
    if (phase == Phase::OpeningLink) {
        if (socket->error() == QAbstractSocket::ConnectionRefusedError)
            fail(tr("The connection to the VXI-11 core channel of %1 was refused.").arg(peer));
        else
            fail(tr("No connection to the VXI-11 core channel of %1: %2").arg(peer, socket->errorString()));
        return;
    }
    if (phase != Phase::Ready)
        return;
    if (socket->error() == QAbstractSocket::RemoteHostClosedError)
        lose(tr("%1 closed the connection.").arg(peer));
    else
        lose(tr("No connection to %1: %2").arg(address, socket->errorString()));
}

// Ends an opening. The phase changes before the sockets are aborted, so that signals from them
// find no opening to fail again; stepped() comes last and wakes waitForConnected().
void OvraVxi11Port::fail(const QString &reason)
{
    setErrorString(reason);
    phase = Phase::Failed;
    connectGiveUp.stop();
    awaited = 0;
    mapper.abort();
    core.abort();
    emit stepped();
}

// Ends a link that was ready. The first reason stands, as later calls return at once. The outcome
// becomes LinkLost only if a command was given and its answer is not complete.
void OvraVxi11Port::lose(const QString &reason)
{
    if (phase == Phase::Lost)
        return;
    setErrorString(reason);
    phase = Phase::Lost;
    awaited = 0;
    if (!command.isEmpty() && !answerComplete)
        setOutcome(Outcome::LinkLost);
    core.abort();
    emit stepped();
}

// Waits in a nested event loop, so socket slots keep running and each stepped() signal tests the
// condition again. It is tested before the loop too, as no further signal may come once it holds,
// and once more at the end, where it decides the result.
bool OvraVxi11Port::runUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The loop is the receiver, so the connection ends with it and the captured references are not
    // used after this call.
    connect(this, &OvraVxi11Port::stepped, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    timer.start(int(qMax<qint64>(0, deadline.remainingTime())));
    // User input is held back, so a click cannot start another action on the port in the middle of
    // a wait; it is delivered later.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return done();
}

// Gives phrases without capital or full stop, since the callers place them inside a sentence. The
// callers add the number, so a code without a name here can still be identified.
QString OvraVxi11Port::errorText(quint32 code)
{
    switch (code) {
    case Vxi11::SyntaxError:
        return tr("the instrument did not understand the request");
    case Vxi11::DeviceNotAccessible:
        return tr("the device is not accessible (is the device name right?)");
    case Vxi11::InvalidLinkIdentifier:
        return tr("the link is not known to the instrument");
    case Vxi11::ParameterError:
        return tr("a value of the request is out of range");
    case Vxi11::ChannelNotEstablished:
        return tr("the channel is not established");
    case Vxi11::OperationNotSupported:
        return tr("the instrument does not support this operation");
    case Vxi11::OutOfResources:
        return tr("the instrument is out of resources (too many links open?)");
    case Vxi11::DeviceLocked:
        return tr("the device is locked by another link");
    case Vxi11::NoLockHeld:
        return tr("this link holds no lock");
    case Vxi11::IoTimeout:
        return tr("the instrument's I/O time-out passed");
    case Vxi11::IoError:
        return tr("an I/O error in the instrument");
    case Vxi11::InvalidAddress:
        return tr("the address is not valid");
    case Vxi11::Abort:
        return tr("the operation was aborted");
    case Vxi11::ChannelAlreadyEstablished:
        return tr("the channel is already established");
    default:
        return tr("an error the VXI-11 standard does not name");
    }
}
