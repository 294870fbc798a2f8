// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a serial-to-Ethernet module on the test network: answers the discovery datagram
// on UDP port 30718 and accepts TCP connections on port 80. It reports what it sees on its
// standard output, one line per event, so that a test can follow it:
//   ready
//   query <sender address> <sender port> <destination address> <payload in hex>
//   probe <peer address>
//   portmapper <sender address> <answers sent>
//
// Options:
//   --reply-from <address>  answer from this local address (may be repeated: one answer from
//                           each); without it the answer leaves from the receiving socket
//   --reply-payload <hex>   the contents of each answer (default "0000 00f7"), may be empty
//   --no-tcp                do not listen on port 80, so that a probe is refused
//   --portmapper-answer <hex>  also listen on UDP port 111 (shared with a portmapper there) and
//                           answer each datagram with these bytes, from the same sockets as the
//                           discovery answers; "xid" in the text stands for the datagram's first
//                           four bytes, the RPC call's xid. May be repeated: the answers go out
//                           in order.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUdpSocket>

#include <cstdio>

namespace {

void report(const QString &line)
{
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

QString addressText(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4).toString() : address.toString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"reply-from", "Answers from this local address.", "address"});
    parser.addOption({"reply-payload", "Contents of each answer, in hex.", "hex", "000000f7"});
    parser.addOption({"no-tcp", "Refuses the TCP probe."});
    parser.addOption({"portmapper-answer", "Answers on UDP port 111, in hex; xid: the call's.", "hex"});
    parser.process(app);

    const QByteArray replyPayload = QByteArray::fromHex(parser.value("reply-payload").toLatin1());

    QUdpSocket discovery;
    if (!discovery.bind(QHostAddress::AnyIPv4, 30718)) {
        fprintf(stderr, "fake module: cannot bind UDP port 30718: %s\n",
                qPrintable(discovery.errorString()));
        return 1;
    }

    QList<QUdpSocket *> replySockets;
    for (const QString &text : parser.values("reply-from")) {
        auto *socket = new QUdpSocket(&app);
        if (!socket->bind(QHostAddress(text), 0)) {
            fprintf(stderr, "fake module: cannot bind %s: %s\n", qPrintable(text),
                    qPrintable(socket->errorString()));
            return 1;
        }
        replySockets.append(socket);
    }
    if (replySockets.isEmpty())
        replySockets.append(&discovery);

    QObject::connect(&discovery, &QUdpSocket::readyRead, [&]() {
        while (discovery.hasPendingDatagrams()) {
            const QNetworkDatagram query = discovery.receiveDatagram();
            report(QStringLiteral("query %1 %2 %3 %4")
                       .arg(addressText(query.senderAddress()))
                       .arg(query.senderPort())
                       .arg(addressText(query.destinationAddress()))
                       .arg(QString::fromLatin1(query.data().toHex())));
            for (QUdpSocket *socket : qAsConst(replySockets))
                socket->writeDatagram(replyPayload, query.senderAddress(), query.senderPort());
        }
    });

    QUdpSocket portmapper;
    const QStringList portmapperAnswers = parser.values("portmapper-answer");
    if (!portmapperAnswers.isEmpty()) {
        if (!portmapper.bind(QHostAddress::AnyIPv4, 111,
                             QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            fprintf(stderr, "fake module: cannot bind UDP port 111: %s\n",
                    qPrintable(portmapper.errorString()));
            return 1;
        }
        QObject::connect(&portmapper, &QUdpSocket::readyRead, [&]() {
            while (portmapper.hasPendingDatagrams()) {
                const QNetworkDatagram call = portmapper.receiveDatagram();
                const QString xid = QString::fromLatin1(call.data().left(4).toHex());
                for (const QString &answer : portmapperAnswers) {
                    const QByteArray bytes = QByteArray::fromHex(QString(answer).replace("xid", xid).toLatin1());
                    for (QUdpSocket *socket : qAsConst(replySockets))
                        socket->writeDatagram(bytes, call.senderAddress(), call.senderPort());
                }
                report(QStringLiteral("portmapper %1 %2")
                           .arg(addressText(call.senderAddress()))
                           .arg(portmapperAnswers.size()));
            }
        });
    }

    QTcpServer web;
    if (!parser.isSet("no-tcp")) {
        if (!web.listen(QHostAddress::AnyIPv4, 80)) {
            fprintf(stderr, "fake module: cannot listen on TCP port 80: %s\n",
                    qPrintable(web.errorString()));
            return 1;
        }
        QObject::connect(&web, &QTcpServer::newConnection, [&]() {
            while (QTcpSocket *connection = web.nextPendingConnection()) {
                report(QStringLiteral("probe %1").arg(addressText(connection->peerAddress())));
                connection->close();
                connection->deleteLater();
            }
        });
    }

    report(QStringLiteral("ready"));
    return app.exec();
}
