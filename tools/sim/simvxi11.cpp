// SPDX-License-Identifier: GPL-3.0-or-later
#include "simvxi11.h"

#include "ports/vxi11rpc.h"
#include "siminstrument.h"

#include <QHostAddress>
#include <QMap>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace {
// Offers the simulated instrument over VXI-11: a core channel on TCP, and a portmapper on TCP and
// UDP that tells clients the core channel's port. Each TCP client gets a Connection, which cuts
// the stream into RPC records and answers the calls one after the other. A device write gathers
// input until its END flag, runs the lines through the shared instrument and stores the answers
// with the link; a device read fetches them from there or waits on a timer. listen has to come
// before listenPortmapper, which reuses the address stored by it.
const quint32 maxReceiveSize = 1024 * 1024;

// Bytes for the trace, with C escapes for line ends, backslashes and other control bytes.
QString escaped(const QByteArray &bytes)
{
    QString text;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (c == '\r')
            text += QLatin1String("\\r");
        else if (c == '\n')
            text += QLatin1String("\\n");
        else if (c == '\\')
            text += QLatin1String("\\\\");
        else if (u >= 0x20 && u < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return text;
}

Rpc::Reply acceptedReply(quint32 xid, quint32 version, const QByteArray &results,
                         quint32 status = Rpc::Success)
{
    Rpc::Reply answer;
    answer.xid = xid;
    answer.acceptStat = status;
    answer.results = results;
    // A version mismatch reply names the range of supported versions; with a single version both
    // ends are the same.
    answer.low = answer.high = version;
    return answer;
}

// The portmapper's answer to a call, on TCP and UDP alike: GETPORT knows the core channel on TCP
// only. trace tells what was asked, for the log.
Rpc::Reply portmapperReply(const Rpc::Call &call, quint16 corePort, QString *trace)
{
    // The checks below go from program to version to procedure to arguments, so the caller learns
    // of the first one that does not fit.
    const auto failed = [&call](quint32 status) {
        return acceptedReply(call.xid, Portmap::version, QByteArray(), status);
    };
    if (call.program != Portmap::program)
        return failed(Rpc::ProgramUnavailable);
    if (call.version != Portmap::version)
        return failed(Rpc::ProgramMismatch);
    // Procedure 0 is the customary RPC null call: it takes nothing, returns nothing and shows that
    // the service is alive.
    if (call.procedure == 0)
        return failed(Rpc::Success);
    if (call.procedure != Portmap::getPort)
        return failed(Rpc::ProcedureUnavailable);
    Portmap::Mapping mapping;
    if (!mapping.decode(call.arguments))
        return failed(Rpc::GarbageArguments);
    const bool known = mapping.program == Vxi11::coreProgram && mapping.version == Vxi11::coreVersion
                       && mapping.protocol == Portmap::tcp;
    // Port 0 is the portmapper's way of saying "not registered"; the call itself still succeeds.
    const quint32 port = known ? corePort : 0;
    *trace = QStringLiteral("GETPORT %1 version %2 protocol %3: %4")
                 .arg(mapping.program).arg(mapping.version).arg(mapping.protocol).arg(port);
    return acceptedReply(call.xid, Portmap::version, Portmap::encodePort(port));
}
}

// One client connection, to the portmapper or to the core channel.
class SimVxi11Server::Connection : public QObject
{
public:
    // The connection belongs to the server and owns its socket, so deleting either one cleans up
    // what is below it. Both timers are single-shot and are started only when a read has to wait
    // or half an answer is held back.
    Connection(QTcpSocket *socket, bool isPortmapper, SimVxi11Server *server)
        : QObject(server)
        , socket(socket)
        , isPortmapper(isPortmapper)
        , server(server)
    {
        socket->setParent(this);
        readTimer.setSingleShot(true);
        connect(&readTimer, &QTimer::timeout, this, [this] { endPendingRead(); });
        restTimer.setSingleShot(true);
        connect(&restTimer, &QTimer::timeout, this, [this] { answerRestCame(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { receive(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            log(QStringLiteral("client left"));
            // The signal comes from the socket, a child of this object, so deletion has to wait
            // for the event loop.
            deleteLater();
        });
        log(QStringLiteral("client came"));
    }

private:
    // State of one device link. Input and output are kept apart per link, so links on the same
    // connection do not mix their answers.
    struct Link
    {
        // Bytes of device writes whose END flag has not come yet.
        QByteArray input;
        // Answer bytes ready for device reads; what a read does not take stays for the next.
        QByteArray output;
        QByteArray rest;       // split answers: the second half, due when restTimer fires
    };

    void log(const QString &text) const
    {
        if (server->options.log) {
            std::fprintf(stderr, "%s %s\n", isPortmapper ? "portmapper" : "vxi11", qPrintable(text));
            std::fflush(stderr);
        }
    }

    // Takes in whatever has arrived, which may be part of a record or several at once. Bytes that
    // are not valid records, or a record that is not a call, end the connection, since there is no
    // call to reply to.
    void receive()
    {
        if (!records.add(socket->readAll())) {
            log(QStringLiteral("not RPC records: connection closed"));
            socket->abort();
            return;
        }
        QByteArray record;
        while (records.takeRecord(&record)) {
            Rpc::Call call;
            if (!call.decode(record)) {
                log(QStringLiteral("not an RPC call: connection closed"));
                socket->abort();
                return;
            }
            // Replies go out in the order of the calls: a read still waiting ends first.
            if (readTimer.isActive())
                endPendingRead();
            if (isPortmapper)
                portmapperCall(call);
            else
                coreCall(call);
        }
    }

    void reply(const Rpc::Reply &answer)
    {
        // The record mark is for TCP, where the stream has no message borders; the UDP side sends
        // the encoded reply bare.
        socket->write(Rpc::recordMarked(answer.encode()));
    }

    void accepted(quint32 xid, const QByteArray &results, quint32 status = Rpc::Success)
    {
        // The status here is RPC's own. Device errors travel inside the results of a call that RPC
        // regards as successful.
        reply(acceptedReply(xid, Vxi11::coreVersion, results, status));
    }

    void portmapperCall(const Rpc::Call &call)
    {
        QString trace;
        reply(portmapperReply(call, server->corePort(), &trace));
        // Filled in for a decoded GETPORT only, so other calls leave no line here.
        if (!trace.isEmpty())
            log(trace);
    }

    // Checks program and version before looking at the procedure. Each path sends one reply at
    // once, except a device read, which may put its reply off.
    void coreCall(const Rpc::Call &call)
    {
        if (call.program != Vxi11::coreProgram)
            return accepted(call.xid, QByteArray(), Rpc::ProgramUnavailable);
        if (call.version != Vxi11::coreVersion)
            return accepted(call.xid, QByteArray(), Rpc::ProgramMismatch);
        switch (call.procedure) {
        case Vxi11::CreateLink: return createLink(call);
        case Vxi11::DeviceWrite: return deviceWrite(call);
        case Vxi11::DeviceRead: return deviceRead(call);
        case Vxi11::DeviceClear: return deviceClear(call);
        case Vxi11::DestroyLink: return destroyLink(call);
        default: return accepted(call.xid, QByteArray(), Rpc::ProcedureUnavailable);
        }
    }

    void createLink(const Rpc::Call &call)
    {
        Vxi11::CreateLinkParms parms;
        if (!parms.decode(call.arguments))
            return accepted(call.xid, QByteArray(), Rpc::GarbageArguments);
        Vxi11::CreateLinkResp response;
        // A wrong device name is a device error, not an RPC error: the reply carries it together
        // with the response's default link, and no link is stored.
        if (parms.device != "inst0") {
            response.error = Vxi11::DeviceNotAccessible;
        } else {
            // Numbers start at 1 and are not handed out again after a link is destroyed. They
            // count per connection, so two clients can both hold link 1 without sharing data.
            response.link = ++lastLink;
            response.maxRecvSize = maxReceiveSize;
            links.insert(response.link, Link());
        }
        log(QStringLiteral("create_link '%1': error %2, link %3")
                .arg(QString::fromLatin1(parms.device)).arg(response.error).arg(response.link));
        accepted(call.xid, response.encode());
    }

    void deviceWrite(const Rpc::Call &call)
    {
        Vxi11::WriteParms parms;
        if (!parms.decode(call.arguments))
            return accepted(call.xid, QByteArray(), Rpc::GarbageArguments);
        Vxi11::WriteResp response;
        auto link = links.find(parms.link);
        if (link == links.end()) {
            response.error = Vxi11::InvalidLinkIdentifier;
            return accepted(call.xid, response.encode());
        }
        log(QStringLiteral("device_write %1 bytes%2: %3")
                .arg(parms.data.size())
                .arg((parms.flags & Vxi11::End) ? QStringLiteral(", END") : QString())
                .arg(escaped(parms.data)));
        // A command may be spread over several writes; nothing is interpreted until one of them
        // carries the END flag.
        link->input += parms.data;
        // Input that grows too long is discarded, while the write is still acknowledged with its
        // full size.
        if (link->input.size() > SimLink::maxLineLength)
            link->input.clear();
        if (parms.flags & Vxi11::End) {
            QByteArray answers;
            // Text ending in a line feed yields an empty last part, which is skipped. In silent
            // mode the lines are skipped too and do not reach the instrument, so they change no
            // settings either.
            for (const QByteArray &line : link->input.split('\n')) {
                if (line.trimmed().isEmpty() || server->options.silent)
                    continue;
                QByteArray answer = server->instrument->handle(line);
                // The same changes to the line end as on the serial and plain TCP links; an empty
                // answer stays empty.
                if (server->options.noLineEnd)
                    answer.chop(2);
                else if (server->options.lfOnly && answer.endsWith("\r\n"))
                    answer.remove(answer.size() - 2, 1);
                answers += answer;
            }
            link->input.clear();
            // A split answer: its first half now, the rest (and with it the END) later.
            if (server->options.splitAnswerMs >= 0 && !answers.isEmpty()) {
                // For "0.5s" with its line end, 6 bytes, 3 are readable now and 3 later; of an odd
                // count the second half gets the extra byte.
                link->output += answers.left(answers.size() / 2);
                link->rest += answers.mid(answers.size() / 2);
                // Remembered because the timer is shared by all links of the connection and has to
                // find the right one when it fires.
                restLink = parms.link;
                restTimer.start(server->options.splitAnswerMs);
            } else {
                link->output += answers;
            }
        }
        response.size = quint32(parms.data.size());
        accepted(call.xid, response.encode());
    }

    // Answers at once if it can, otherwise keeps the call's number and parameters and starts the
    // timer. One slot is enough for that: receive ends a waiting read before it hands on the next
    // call.
    void deviceRead(const Rpc::Call &call)
    {
        Vxi11::ReadParms parms;
        if (!parms.decode(call.arguments))
            return accepted(call.xid, QByteArray(), Rpc::GarbageArguments);
        if (!links.contains(parms.link)) {
            Vxi11::ReadResp response;
            response.error = Vxi11::InvalidLinkIdentifier;
            return accepted(call.xid, response.encode());
        }
        pendingXid = call.xid;
        pendingRead = parms;
        // The wait is capped at 600000 ms, ten minutes, which also keeps the unsigned value within
        // the range of int.
        if (!serveRead(false))
            readTimer.start(int(qMin<quint32>(parms.ioTimeout, 600000)));
    }

    // Answers the pending read when its answer is there: up to the term character, the request
    // size, or the answer's end. Otherwise, at the end of its I/O time-out (timedOut), with the
    // time-out and what there is. Returns whether it answered.
    bool serveRead(bool timedOut)
    {
        const Vxi11::ReadParms &parms = pendingRead;
        // The subscript would create a missing link. It cannot be missing here: deviceRead has
        // checked it, and a call that destroys it is handled only after the waiting read has
        // ended.
        Link &link = links[parms.link];
        Vxi11::ReadResp response;
        // The upper limit for this reply; a term character can only lower it.
        int size = int(qMin<quint32>(parms.requestSize, quint32(link.output.size())));
        if (parms.flags & Vxi11::TermCharSet) {
            const int end = link.output.indexOf(char(parms.termChar));
            // The term character is part of the data: in "12;34" with ";" it sits at index 2, so 3
            // bytes are returned. If only 2 were requested it lies outside them and the request
            // size decides instead.
            if (end >= 0 && end < size) {
                size = end + 1;
                response.reason |= Vxi11::TermChar;
            }
        }
        // A half still held back means that the answer is not complete, so emptying the output
        // must not be reported as its end.
        const bool whole = link.rest.isEmpty() && size == link.output.size();
        // The end can be reported together with the term character. A request filled exactly by
        // the last bytes counts as the end, not as a reached request size.
        if (size > 0 && whole)
            response.reason |= Vxi11::EndReached;
        else if (size > 0 && quint32(size) == parms.requestSize)
            response.reason |= Vxi11::RequestCount;
        // No reason to finish yet: either nothing is there or only part of an answer. Before the
        // time-out nothing is taken out, so a later attempt sees the same bytes.
        if (response.reason == 0) {
            if (!timedOut)
                return false;
            response.error = Vxi11::IoTimeout;
        }
        // This also applies to a time-out: the partial data goes out with the error and is gone
        // from the link afterwards.
        response.data = link.output.left(size);
        link.output.remove(0, size);
        // Needed when the read is answered before its time, by the second half of an answer; the
        // timer would otherwise fire with no read waiting.
        readTimer.stop();
        if (response.error == Vxi11::IoTimeout)
            log(QStringLiteral("device_read: I/O time-out, %1 bytes").arg(size));
        else
            log(QStringLiteral("device_read: %1 bytes, reason %2").arg(size).arg(response.reason));
        accepted(pendingXid, response.encode());
        pendingXid = 0;
        return true;
    }

    void endPendingRead()
    {
        // Called by the timer, or early when another call arrives; in both cases the client gets a
        // reply, if need be with the time-out error.
        serveRead(true);
    }

    void answerRestCame()
    {
        auto link = links.find(restLink);
        // The link may have been destroyed during the pause; its held-back half went with it.
        if (link == links.end())
            return;
        link->output += link->rest;
        link->rest.clear();
        log(QStringLiteral("answer rest"));
        // A waiting read on another link is not affected. This is no time-out, so the read goes on
        // waiting if its conditions are still not met.
        if (readTimer.isActive() && pendingRead.link == restLink)
            serveRead(false);
    }

    void deviceClear(const Rpc::Call &call)
    {
        Vxi11::GenericParms parms;
        if (!parms.decode(call.arguments))
            return accepted(call.xid, QByteArray(), Rpc::GarbageArguments);
        auto link = links.find(parms.link);
        quint32 error = Vxi11::InvalidLinkIdentifier;
        // Clears the data of this link alone and leaves the instrument's settings as they are. A
        // rest timer already running may still fire, but then finds nothing to add.
        if (link != links.end()) {
            // Also ends an answer still under way.
            link->input.clear();
            link->output.clear();
            link->rest.clear();
            error = Vxi11::NoError;
        }
        log(QStringLiteral("device_clear: error %1").arg(error));
        accepted(call.xid, Vxi11::encodeUint(error));
    }

    void destroyLink(const Rpc::Call &call)
    {
        quint32 id = 0;
        if (!Vxi11::decodeUint(call.arguments, &id))
            return accepted(call.xid, QByteArray(), Rpc::GarbageArguments);
        // remove returns how many entries it took out, so 0 means that the link was not there.
        const quint32 error = links.remove(id) > 0 ? Vxi11::NoError : Vxi11::InvalidLinkIdentifier;
        log(QStringLiteral("destroy_link %1: error %2").arg(id).arg(error));
        accepted(call.xid, Vxi11::encodeUint(error));
    }

    QTcpSocket *socket;
    bool isPortmapper;
    SimVxi11Server *server;
    Rpc::RecordReader records{64 * 1024 * 1024};
    // Ends with the connection, so a client that leaves without destroying its links leaves none
    // behind.
    QMap<quint32, Link> links;
    quint32 lastLink = 0;
    QTimer readTimer;
    // Number of the call that the waiting read has to answer; a reply is matched to its call by
    // it.
    quint32 pendingXid = 0;
    Vxi11::ReadParms pendingRead;
    QTimer restTimer;
    // The link whose second half restTimer is to release.
    quint32 restLink = 0;
};

SimVxi11Server::SimVxi11Server(SimInstrument *instrument, const SimOptions &options, QObject *parent)
    : QObject(parent)
    , instrument(instrument)
    , options(options)
    , core(new QTcpServer(this))
    , portmapper(new QTcpServer(this))
{
    connect(core, &QTcpServer::newConnection, this, &SimVxi11Server::coreConnection);
    connect(portmapper, &QTcpServer::newConnection, this, &SimVxi11Server::portmapperConnection);
}

bool SimVxi11Server::listen(const QHostAddress &on, quint16 port, QString *error)
{
    // Stored before the attempt, because listenPortmapper binds its TCP and UDP sockets to the
    // same address.
    address = on;
    if (core->listen(address, port))
        return true;
    *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(core->errorString());
    return false;
}

// Opens TCP first and then UDP on the resulting port, so both agree even if port 0 was asked for.
// A failure on UDP returns false with the TCP side already listening.
bool SimVxi11Server::listenPortmapper(quint16 port, QString *error)
{
    if (!portmapper->listen(address, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address.toString()).arg(port).arg(portmapper->errorString());
        return false;
    }
    // UDP on the port TCP got. Shared, so that a test's fake answerer may listen on it too.
    datagrams = new QUdpSocket(this);
    if (!bindDatagrams(datagrams, address, portmapper->serverPort(), error))
        return false;
    connect(datagrams, &QUdpSocket::readyRead, this, [this] { portmapperDatagrams(datagrams, false); });
    // A socket on one address hears no broadcast: one bound to the broadcast address does, and
    // it answers only what came in on the address's own interface.
    if (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4))
        return true;
    // Finds the interface that carries the address; its index is later compared with the one each
    // broadcast came in on.
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            if (entry.ip().isEqual(address))
                interfaceIndex = networkInterface.index();
        }
    }
    // This socket only receives: answers to broadcasts are written through the other one.
    broadcasts = new QUdpSocket(this);
    if (!bindDatagrams(broadcasts, QHostAddress(QHostAddress::Broadcast), portmapper->serverPort(), error))
        return false;
    connect(broadcasts, &QUdpSocket::readyRead, this, [this] { portmapperDatagrams(broadcasts, true); });
    return true;
}

bool SimVxi11Server::bindDatagrams(QUdpSocket *socket, const QHostAddress &on, quint16 port, QString *error)
{
    if (socket->bind(on, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return true;
    *error = QStringLiteral("cannot listen on UDP %1:%2: %3").arg(on.toString()).arg(port).arg(socket->errorString());
    return false;
}

void SimVxi11Server::portmapperDatagrams(QUdpSocket *socket, bool broadcast)
{
    // One signal can stand for several datagrams, so the loop runs until none is waiting.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram(64 * 1024);
        // Broadcasts from other interfaces are passed over without a reply, since the address is
        // not reachable through them in the same way.
        if (!datagram.isValid() || (broadcast && datagram.interfaceIndex() != uint(interfaceIndex)))
            continue;
        Rpc::Call call;
        // On UDP a bad datagram is simply skipped; there is no connection to close as on TCP.
        if (!call.decode(datagram.data())) {
            if (options.log)
                std::fprintf(stderr, "portmapper not an RPC call on UDP: ignored\n");
            continue;
        }
        QString trace;
        // The port is asked for anew with each call, so the answer gives the one the core channel
        // is listening on at that moment.
        const Rpc::Reply reply = portmapperReply(call, corePort(), &trace);
        // The answer leaves from the address itself, also for a broadcast.
        datagrams->writeDatagram(reply.encode(), datagram.senderAddress(), quint16(datagram.senderPort()));
        if (options.log && !trace.isEmpty())
            std::fprintf(stderr, "portmapper UDP from %s: %s\n", qPrintable(datagram.senderAddress().toString()),
                         qPrintable(trace));
        std::fflush(stderr);
    }
}

quint16 SimVxi11Server::corePort() const
{
    // The port actually in use, also when listen was given 0; GETPORT passes on this value.
    return core->serverPort();
}

quint16 SimVxi11Server::portmapperPort() const
{
    return portmapper->serverPort();
}

void SimVxi11Server::coreConnection()
{
    // Several clients may be waiting behind one signal, so all are fetched. The pointer is not
    // kept: a connection deletes itself when its client leaves and otherwise goes with the server.
    while (QTcpSocket *socket = core->nextPendingConnection())
        new Connection(socket, false, this);
}

void SimVxi11Server::portmapperConnection()
{
    // The flag makes the connection answer portmapper calls instead of core channel calls and
    // names it so in the trace.
    while (QTcpSocket *socket = portmapper->nextPendingConnection())
        new Connection(socket, true, this);
}
