// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MDNSFINDER_H
#define MDNSFINDER_H

#include "discoveredinstrument.h"
#include "dnsmessage.h"

#include <QHash>
#include <QObject>
#include <QSet>

class QNetworkDatagram;
class QTimer;
class QUdpSocket;

// Finds instruments that announce themselves by mDNS/DNS-SD (_lxi._tcp, _vxi-11._tcp,
// _scpi-raw._tcp, _hislip._tcp) with one-shot queries of its own: a query goes from an
// ephemeral UDP port to 224.0.0.251 port 5353 on every interface that is up and can multicast,
// and every responder on the link answers by unicast to that port. From the PTR records of the
// answers it follows each service instance to its SRV record and the host's A (or AAAA) record,
// asking again for what did not come along.
//
// Why its own query and not the desktop's Avahi daemon: a one-shot query needs no daemon, no
// D-Bus and no library beyond Qt, finds the same instruments whether or not a daemon runs (the
// daemon of this machine answers it too, for services published here), and never binds port
// 5353, so it coexists with any daemon on it. The tests prove it against a real Avahi daemon
// as the responder, on a test network of its own.
//
// Each service instance is reported once per search (from the first search() after stop() to
// the next stop()), again only when its address changed. Nothing blocks: everything runs on the
// calling thread's event loop.
class MdnsFinder : public QObject
{
    Q_OBJECT

public:
    explicit MdnsFinder(QObject *parent = nullptr);
    ~MdnsFinder() override;

    // Sends one query for the four service types and returns at once; what answers comes
    // through found(). The first call opens the socket, which stays open for the object's
    // lifetime. A search may be repeated; it forgets the records of the one before (not what was
    // reported). Failures to open or send are not reported: nothing is then found.
    void search();
    // Ignores every answer from now on, until the next search(), which reports every instance
    // anew.
    void stop();

signals:
    // A service instance with via Mdns and resource, host and name set; identity is empty.
    void found(DiscoveredInstrument instrument);

private slots:
    void readDatagrams();

private:
    struct Address
    {
        QHostAddress address;
        uint interfaceIndex = 0;
    };

    void take(const QNetworkDatagram &datagram);
    void resolve(bool ipv6Alone);
    bool resolveInstance(const Dns::Name &instance, int service, bool ipv6Alone,
                         QList<Dns::Question> *questions);
    void ask(const QList<Dns::Question> &questions);

    QUdpSocket *socket = nullptr;
    QTimer *lateAddresses = nullptr;
    bool listening = false;
    // What this search heard: the instances of each service type by PTR, the SRV record of each
    // instance, the addresses of each host; keyed by Dns::nameKey().
    QHash<QByteArray, int> instanceService;
    QList<Dns::Name> instances;
    QHash<QByteArray, Dns::Record> services;
    QHash<QByteArray, QList<Address>> hostAddresses;
    QSet<QByteArray> asked;
    // The resource last reported for each instance.
    QHash<QByteArray, QString> reported;
};

#endif // MDNSFINDER_H
