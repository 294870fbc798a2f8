// SPDX-License-Identifier: GPL-3.0-or-later
#include "mdnsfinder.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

namespace {

const quint16 mdnsPort = 5353;
const char mdnsGroup[] = "224.0.0.251";
// Questions per query, so that a query stays well inside one Ethernet frame.
const int questionsPerQuery = 16;
// How long an instance whose host sent only AAAA records waits for the A record asked for.
const int addressWaitMsecs = 500;

enum class ResourceForm { Instr, Socket, Hislip };

struct ServiceType
{
    const char *name;
    ResourceForm form;
};

const ServiceType serviceTypes[] = {
    {"_lxi._tcp.local", ResourceForm::Instr},
    {"_vxi-11._tcp.local", ResourceForm::Instr},
    {"_scpi-raw._tcp.local", ResourceForm::Socket},
    {"_hislip._tcp.local", ResourceForm::Hislip},
};
const int serviceTypeCount = int(sizeof(serviceTypes) / sizeof(serviceTypes[0]));

Dns::Name serviceTypeName(int service)
{
    return Dns::nameFromText(QLatin1String(serviceTypes[service].name));
}

// The service type whose PTR record this is, or -1.
int serviceOf(const Dns::Name &name)
{
    const QByteArray key = Dns::nameKey(name);
    for (int service = 0; service < serviceTypeCount; ++service) {
        if (Dns::nameKey(serviceTypeName(service)) == key)
            return service;
    }
    return -1;
}

// An instance name is the instance's own label followed by its service type.
bool isInstanceOf(const Dns::Name &instance, const Dns::Name &serviceType)
{
    return instance.size() == serviceType.size() + 1
           && Dns::nameKey(instance.mid(1)) == Dns::nameKey(serviceType);
}

QString resourceName(ResourceForm form, const QString &host, quint16 port)
{
    switch (form) {
    case ResourceForm::Socket:
        return QStringLiteral("TCPIP0::%1::%2::SOCKET").arg(host).arg(port);
    case ResourceForm::Hislip:
        return QStringLiteral("TCPIP0::%1::hislip0::INSTR").arg(host);
    case ResourceForm::Instr:
        break;
    }
    return QStringLiteral("TCPIP0::%1::INSTR").arg(host);
}

} // namespace

MdnsFinder::MdnsFinder(QObject *parent)
    : QObject(parent)
    , lateAddresses(new QTimer(this))
{
    lateAddresses->setSingleShot(true);
    lateAddresses->setInterval(addressWaitMsecs);
    connect(lateAddresses, &QTimer::timeout, this, [this]() { resolve(true); });
}

MdnsFinder::~MdnsFinder() = default;

void MdnsFinder::search()
{
    if (!socket) {
        socket = new QUdpSocket(this);
        // Any free port: responders answer a query from a port other than 5353 by unicast to
        // it, and port 5353 stays free for a daemon.
        socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
        connect(socket, &QUdpSocket::readyRead, this, &MdnsFinder::readDatagrams);
    }
    listening = true;
    lateAddresses->stop();
    instanceService.clear();
    instances.clear();
    services.clear();
    hostAddresses.clear();
    asked.clear();

    QList<Dns::Question> questions;
    for (int service = 0; service < serviceTypeCount; ++service) {
        Dns::Question question;
        question.name = serviceTypeName(service);
        question.type = Dns::Ptr;
        questions.append(question);
    }
    ask(questions);
}

void MdnsFinder::stop()
{
    listening = false;
    lateAddresses->stop();
    // A search started after this one lists what it finds from scratch.
    reported.clear();
}

void MdnsFinder::readDatagrams()
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (listening)
            take(datagram);
    }
}

void MdnsFinder::take(const QNetworkDatagram &datagram)
{
    // Responders answer from port 5353; anything else is no mDNS response.
    if (!datagram.isValid() || datagram.senderPort() != mdnsPort)
        return;
    Dns::Message message;
    if (!message.decode(datagram.data()) || !message.isResponse() || message.opcode() != 0
        || message.responseCode() != 0)
        return;

    // Answers to a one-shot query may carry what belongs to them in any section.
    const QList<Dns::Record> records = message.answers + message.authorities
                                       + message.additionals;
    for (const Dns::Record &record : records) {
        if (record.ttl == 0)
            continue; // a goodbye: the record is withdrawn
        const QByteArray key = Dns::nameKey(record.name);
        switch (record.type) {
        case Dns::Ptr: {
            const int service = serviceOf(record.name);
            const QByteArray instance = Dns::nameKey(record.target);
            if (service >= 0 && isInstanceOf(record.target, record.name)
                && !instanceService.contains(instance)) {
                instanceService.insert(instance, service);
                instances.append(record.target);
            }
            break;
        }
        case Dns::Srv:
            services.insert(key, record);
            break;
        case Dns::A:
        case Dns::Aaaa: {
            QList<Address> &addresses = hostAddresses[key];
            bool known = false;
            for (const Address &address : addresses)
                known = known || address.address == record.address;
            if (!known)
                addresses.append({record.address, datagram.interfaceIndex()});
            break;
        }
        default:
            break;
        }
    }
    resolve(false);
}

void MdnsFinder::resolve(bool ipv6Alone)
{
    QList<Dns::Question> questions;
    // A slot connected to found() may stop the search, or start it over.
    const QList<Dns::Name> known = instances;
    for (const Dns::Name &instance : known) {
        if (!listening)
            return;
        const int service = instanceService.value(Dns::nameKey(instance), -1);
        if (service >= 0 && resolveInstance(instance, service, ipv6Alone, &questions))
            return;
    }
    if (!questions.isEmpty()) {
        ask(questions);
        lateAddresses->start();
    }
}

// Reports the instance when its SRV record and an address of its host are known, or adds the
// question for what is missing. Returns true when the search was stopped or started over
// meanwhile.
bool MdnsFinder::resolveInstance(const Dns::Name &instance, int service, bool ipv6Alone,
                                 QList<Dns::Question> *questions)
{
    const QByteArray key = Dns::nameKey(instance);
    const auto srv = services.constFind(key);
    if (srv == services.constEnd()) {
        if (!asked.contains(QByteArray("SRV ") + key)) {
            asked.insert(QByteArray("SRV ") + key);
            questions->append({instance, Dns::Srv});
        }
        return false;
    }

    const QByteArray hostKey = Dns::nameKey(srv->target);
    const QList<Address> addresses = hostAddresses.value(hostKey);
    const Address *ipv4 = nullptr;
    const Address *ipv6 = nullptr;
    for (const Address &address : addresses) {
        if (address.address.protocol() == QAbstractSocket::IPv4Protocol && !ipv4)
            ipv4 = &address;
        if (address.address.protocol() == QAbstractSocket::IPv6Protocol && !ipv6)
            ipv6 = &address;
    }
    const QByteArray askedA = QByteArray("A ") + hostKey;
    if (!ipv4 && !asked.contains(askedA)) {
        asked.insert(askedA);
        questions->append({srv->target, Dns::A});
        return false;
    }
    // Without an A record, an AAAA record serves once the A record asked for had its time.
    bool waitingForA = lateAddresses->isActive();
    for (const Dns::Question &question : qAsConst(*questions))
        waitingForA = waitingForA || Dns::nameKey(question.name) == hostKey;
    if (!ipv4 && !(ipv6 && (ipv6Alone || !waitingForA)))
        return false;

    QString host;
    QString resourceHost;
    if (ipv4) {
        host = QHostAddress(ipv4->address.toIPv4Address()).toString();
        resourceHost = host;
    } else {
        QHostAddress address = ipv6->address;
        // A link-local address is reachable only through the interface it came in on.
        if (address.isLinkLocal() && address.scopeId().isEmpty())
            address.setScopeId(QNetworkInterface::interfaceNameFromIndex(int(ipv6->interfaceIndex)));
        host = address.toString();
        resourceHost = QLatin1Char('[') + host + QLatin1Char(']');
    }
    const QString resource = resourceName(serviceTypes[service].form, resourceHost, srv->port);
    if (reported.value(key) == resource)
        return false;
    reported.insert(key, resource);

    DiscoveredInstrument instrument;
    instrument.via = DiscoveredInstrument::Via::Mdns;
    instrument.resource = resource;
    instrument.host = host;
    instrument.name = QString::fromUtf8(instance.first());
    const QList<Dns::Name> before = instances;
    emit found(instrument);
    return !listening || instances != before;
}

void MdnsFinder::ask(const QList<Dns::Question> &questions)
{
    if (!socket)
        return;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (int first = 0; first < questions.size(); first += questionsPerQuery) {
        Dns::Message query;
        query.questions = questions.mid(first, questionsPerQuery);
        const QByteArray bytes = query.encode();
        for (const QNetworkInterface &networkInterface : interfaces) {
            const auto flags = networkInterface.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
                || !(flags & QNetworkInterface::CanMulticast))
                continue;
            bool hasIpv4 = false;
            const auto entries = networkInterface.addressEntries();
            for (const QNetworkAddressEntry &entry : entries)
                hasIpv4 = hasIpv4 || entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
            if (!hasIpv4)
                continue;
            socket->setMulticastInterface(networkInterface);
            socket->writeDatagram(bytes, QHostAddress(QLatin1String(mdnsGroup)), mdnsPort);
        }
    }
}
