// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for mDNS responders on the test network that answer as sparingly as a responder
// may, and badly now and then: on UDP port 5353 of the module namespace it answers one-shot
// queries by unicast from port 5353, as responders answer a query from another port.
//
//   _scpi-raw._tcp.local PTR   first a datagram whose PTR target is a compression loop, then
//                              one whose record runs beyond its end, then the good answer:
//                              "Power Supply._scpi-raw._tcp.local", nothing else along
//   Power Supply...      SRV   port 5025 on fake-psu.local, nothing else along
//   fake-psu.local       A     the current address (10.77.0.2 until told otherwise)
//   _lxi._tcp.local      PTR   "IPv6 Meter._lxi._tcp.local" with its SRV (port 80 on
//                              v6-meter.local) and that host's only address, AAAA fe80::2
//
// It reports on its standard output, one line per event:
//   ready
//   query <type number> <name>      for every question it receives
// and reads from its standard input:
//   address <IPv4 address>          the A record of fake-psu.local from now on
#include "discovery/dnsmessage.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTextStream>
#include <QUdpSocket>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QString &line)
{
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

Dns::Name name(const char *dotted)
{
    return Dns::nameFromText(QLatin1String(dotted));
}

Dns::Record record(const char *owner, Dns::Type type)
{
    Dns::Record record;
    record.name = name(owner);
    record.type = type;
    record.ttl = 10;
    return record;
}

Dns::Record ptr(const char *service, const char *instance)
{
    Dns::Record record = ::record(service, Dns::Ptr);
    record.target = name(instance);
    return record;
}

Dns::Record srv(const char *instance, quint16 port, const char *host)
{
    Dns::Record record = ::record(instance, Dns::Srv);
    record.port = port;
    record.target = name(host);
    return record;
}

Dns::Record address(const char *host, const QHostAddress &address)
{
    Dns::Record record = ::record(host, address.protocol() == QAbstractSocket::IPv4Protocol
                                            ? Dns::A
                                            : Dns::Aaaa);
    record.address = address;
    return record;
}

// A response with the question repeated and the id of the query, as a one-shot query wants it.
QByteArray response(const Dns::Message &query, const Dns::Question &question,
                    const QList<Dns::Record> &answers,
                    const QList<Dns::Record> &additionals = QList<Dns::Record>())
{
    Dns::Message message;
    message.id = query.id;
    message.flags = 0x8400;
    message.questions.append(question);
    message.answers = answers;
    message.additionals = additionals;
    return message.encode();
}

// The answer to the PTR question with its target pointing into itself: two labels, then a
// pointer back to the first of them.
QByteArray compressionLoop(const Dns::Message &query, const Dns::Question &question)
{
    QByteArray bytes = response(query, question, {ptr("_scpi-raw._tcp.local", "Loop")});
    const QByteArray target = QByteArray("\x04Loop\0", 6);
    const int at = bytes.lastIndexOf(target);
    bytes.replace(at, target.size(), QByteArray("\x04Loop\x04Loop\xc0", 11) + char(at));
    const int length = bytes.size() - at;
    bytes[at - 2] = char(length >> 8);
    bytes[at - 1] = char(length & 0xFF);
    return bytes;
}

// The answer to the PTR question with its record cut off: its data length counts more bytes
// than the datagram holds after the full target name.
QByteArray truncatedRecord(const Dns::Message &query, const Dns::Question &question)
{
    QByteArray bytes = response(query, question,
                                {ptr("_scpi-raw._tcp.local", "Truncated._scpi-raw._tcp.local")});
    const int length = bytes.size() - bytes.lastIndexOf("\x09Truncated");
    bytes[bytes.size() - length - 1] = char(length + 8);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QUdpSocket socket;
    const QHostAddress group(QStringLiteral("224.0.0.251"));
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 5353,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
        || !socket.joinMulticastGroup(group, QNetworkInterface::interfaceFromName("xm0"))) {
        fprintf(stderr, "fake mDNS responder: cannot listen on port 5353 of xm0: %s\n",
                qPrintable(socket.errorString()));
        return 1;
    }

    QHostAddress psuAddress(QStringLiteral("10.77.0.2"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char line[256];
        const ssize_t length = read(STDIN_FILENO, line, sizeof(line) - 1);
        if (length <= 0) {
            input.setEnabled(false);
            return;
        }
        const QStringList words = QString::fromLatin1(line, int(length)).simplified().split(' ');
        if (words.value(0) == QLatin1String("address")) {
            psuAddress = QHostAddress(words.value(1));
            report(QStringLiteral("address ") + psuAddress.toString());
        }
    });

    QObject::connect(&socket, &QUdpSocket::readyRead, [&]() {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram();
            Dns::Message query;
            if (!query.decode(datagram.data()) || query.isResponse())
                continue;
            const auto answer = [&](const QByteArray &bytes) {
                socket.writeDatagram(bytes, datagram.senderAddress(), quint16(datagram.senderPort()));
            };
            for (const Dns::Question &question : qAsConst(query.questions)) {
                const QString asked = Dns::nameText(question.name);
                report(QStringLiteral("query %1 %2").arg(question.type).arg(asked));
                if (question.type == Dns::Ptr && asked == QLatin1String("_scpi-raw._tcp.local")) {
                    answer(compressionLoop(query, question));
                    answer(truncatedRecord(query, question));
                    answer(response(query, question,
                                    {ptr("_scpi-raw._tcp.local",
                                         "Power Supply._scpi-raw._tcp.local")}));
                } else if (question.type == Dns::Srv
                           && asked == QLatin1String("Power Supply._scpi-raw._tcp.local")) {
                    answer(response(query, question,
                                    {srv("Power Supply._scpi-raw._tcp.local", 5025,
                                         "fake-psu.local")}));
                } else if (question.type == Dns::A && asked == QLatin1String("fake-psu.local")) {
                    answer(response(query, question, {address("fake-psu.local", psuAddress)}));
                } else if (question.type == Dns::Ptr && asked == QLatin1String("_lxi._tcp.local")) {
                    answer(response(query, question,
                                    {ptr("_lxi._tcp.local", "IPv6 Meter._lxi._tcp.local")},
                                    {srv("IPv6 Meter._lxi._tcp.local", 80, "v6-meter.local"),
                                     address("v6-meter.local",
                                             QHostAddress(QStringLiteral("fe80::2")))}));
                }
            }
        }
    });

    report(QStringLiteral("ready"));
    return app.exec();
}
