// SPDX-License-Identifier: GPL-3.0-or-later
// What only the TCP link has: one exchange per port when signal-driven, the address with its
// port part, a command written before the connection stands, what follows an answer's line end,
// and the reasons a connection does not come about. The contract all links share is proven in
// tst_portcontract.

#include "ports/linksettings.h"
#include "ports/ovratcpport.h"
#include "tcppeer.h"

#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString localAddress(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// A listener on 127.0.0.1 that never accepts. Full, its queue is taken: a further connection
// attempt gets no answer at all, as with a host that is not there. Otherwise it has room for one
// connection, which then stands but whose bytes nobody takes beyond the kernel's buffers.
class SilentListener
{
public:
    enum Queue { Full, RoomForOne };
    explicit SilentListener(Queue queue)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        if (queue == RoomForOne)
            return;
        // Fill the queue: clients whose connection completes take its places.
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
            clients.append(client);
        }
        QThread::msleep(100);
    }
    ~SilentListener()
    {
        for (int client : clients)
            ::close(client);
        if (listener >= 0)
            ::close(listener);
    }

    quint16 port = 0;

private:
    int listener = -1;
    QList<int> clients;
};

} // namespace

class TestTcpLink : public QObject
{
    Q_OBJECT

private slots:
    void signalDrivenSingleExchange();
    void unusablePortPart_data();
    void unusablePortPart();
    void synchronousWriteBeforeConnection();
    void bytesAfterTheLineEndBelongToNoCommand();
    void connectionProblems_data();
    void connectionProblems();
    void floodingPeerIsCutAtTheAnswerLimit();
    void addresses_data();
    void addresses();
    void ipv6Loopback_data();
    void ipv6Loopback();
    void silentRouteIsNoAnswer();
    void peerThatTakesNothingEndsTheLink();
};

void TestTcpLink::signalDrivenSingleExchange()
{
    TcpPeer peer({{"OVRA,HV,1\r\n"}});
    QVERIFY(peer.isListening());
    OvraTcpPort port(false);
    QSignalSpy answered(&port, &OvraBasePort::readyRead);
    QVERIFY(port.connectToPort(localAddress(peer.port())));
    // Written before the event loop ran: held until the connection stands.
    port.write(" *IDN?\t");

    QVERIFY(answered.wait(5000));
    QCOMPARE(port.read(), QByteArray("OVRA,HV,1\r\n"));
    QCOMPARE(port.result(), QString());
    QCOMPARE(port.errorString(), QString());
    QCOMPARE(peer.received(), QByteArray("*IDN?\r\n"));
    // One exchange per port: the port closes itself after the answer.
    QTRY_VERIFY_WITH_TIMEOUT(peer.clientClosed(), 5000);
    QCOMPARE(answered.count(), 1);
}

void TestTcpLink::unusablePortPart_data()
{
    QTest::addColumn<QString>("portPart");
    QTest::newRow("letters") << "abc";
    QTest::newRow("number followed by letters") << "PORTx";
    QTest::newRow("above 65535") << "WRAPPED";
}

void TestTcpLink::unusablePortPart()
{
    QFETCH(QString, portPart);
    TcpPeer peer({{"OVRA,HV,1\r\n"}});
    QVERIFY(peer.isListening());
    // A lax reading of the port part would reach the peer; port 0 must be used instead.
    portPart.replace(QLatin1String("PORT"), QString::number(peer.port()));
    portPart.replace(QLatin1String("WRAPPED"), QString::number(peer.port() + 65536));
    const QString address = QStringLiteral("127.0.0.1:") + portPart;
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(address));
    QVERIFY(!port.waitForConnected(2000));
    QVERIFY(port.errorString().contains(QLatin1String("127.0.0.1:0")));
    port.write("*IDN?");
    QVERIFY(!port.waitForReadyRead(300));
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), QStringLiteral("Communication error."));
    QCOMPARE(peer.received(), QByteArray());
}

void TestTcpLink::synchronousWriteBeforeConnection()
{
    TcpPeer peer({{"0,0,0,0\r\n"}});
    QVERIFY(peer.isListening());
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(localAddress(peer.port())));
    port.write("*IDN?");
    QCOMPARE(port.result(), QStringLiteral("Communication error."));

    QVERIFY(port.waitForConnected(5000));
    port.write(":SYS:ERR?");
    QCOMPARE(port.result(), QString());
    QVERIFY(port.waitForReadyRead(5000));
    QCOMPARE(port.read(), QByteArray("0,0,0,0\r\n"));
    QCOMPARE(peer.received(), QByteArray(":SYS:ERR?\r\n"));
    port.close();
    QTRY_VERIFY_WITH_TIMEOUT(peer.clientClosed(), 5000);
}

// The answer ends at its line end; what comes with it or after it, also late, is no answer to
// the next command.
void TestTcpLink::bytesAfterTheLineEndBelongToNoCommand()
{
    TcpPeer peer({{"12.", "50\r\nLATE", " REST\r\n"}, {"B\r\n"}}, 100);
    QVERIFY(peer.isListening());
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(localAddress(peer.port())));
    QVERIFY(port.waitForConnected(5000));

    port.write(":MEAS:VOLT?");
    QVERIFY(port.waitForReadyRead(5000));
    QCOMPARE(port.read(), QByteArray("12.50\r\n"));

    QThread::msleep(400); // the late rest arrives meanwhile
    port.write("*IDN?");
    QVERIFY(port.waitForReadyRead(5000));
    QCOMPARE(port.read(), QByteArray("B\r\n"));
}

void TestTcpLink::connectionProblems_data()
{
    QTest::addColumn<QString>("address"); // "REFUSED" or "FULL": a port of that kind
    QTest::addColumn<bool>("opening");
    QTest::addColumn<QString>("reason");

    QTest::newRow("refused") << "REFUSED" << true << "The connection to 127.0.0.1:%1 was refused.";
    // Still being made when the wait ends: no reason yet, and a later wait may still succeed.
    QTest::newRow("no answer in time") << "FULL" << true << "";
    QTest::newRow("no host") << ":10001" << false << "No host is given.";
}

void TestTcpLink::connectionProblems()
{
    QFETCH(QString, address);
    QFETCH(bool, opening);
    QFETCH(QString, reason);

    SilentListener full(SilentListener::Full);
    quint16 port = 0;
    if (address == QLatin1String("REFUSED")) {
        TcpPeer gone;
        port = gone.port(); // nobody listens there once the peer is gone
    } else if (address == QLatin1String("FULL")) {
        QVERIFY(full.port != 0);
        port = full.port;
    }
    if (port != 0) {
        address = localAddress(port);
        if (!reason.isEmpty())
            reason = reason.arg(port);
    }
    OvraTcpPort link(true);
    QCOMPARE(link.connectToPort(address), opening);
    QVERIFY(!link.waitForConnected(500));
    QCOMPARE(link.errorString(), reason);
}

// A peer that sends without a line end fills no more than the answer limit: the wait ends
// without an answer, and what came is kept up to the limit.
void TestTcpLink::floodingPeerIsCutAtTheAnswerLimit()
{
    const int limit = 16 * 1024 * 1024;
    TcpPeer peer({{QByteArray(limit + 1024 * 1024, 'x')}});
    QVERIFY(peer.isListening());
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(localAddress(peer.port())));
    QVERIFY(port.waitForConnected(5000));

    port.write("*IDN?");
    QVERIFY(!port.waitForReadyRead(5000));
    const QByteArray answer = port.read();
    QVERIFY2(answer.size() >= limit && answer.size() < limit + 64 * 1024, qPrintable(QString::number(answer.size())));
    port.close();
}

// A peer that takes no more bytes (an instrument that hangs with the module's buffers full) must
// not hold the script for ever, nor be left with half a command for the next one to follow: the
// command counts as not sent, and the link as gone.
void TestTcpLink::peerThatTakesNothingEndsTheLink()
{
    SilentListener listener(SilentListener::RoomForOne);
    QVERIFY(listener.port != 0);
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(localAddress(listener.port)));
    QVERIFY(port.waitForConnected(5000));

    port.write(QByteArray(64 * 1024 * 1024, 'A')); // more than the kernel's buffers hold
    QCOMPARE(port.result(), QStringLiteral("Communication error."));
    QVERIFY2(port.errorString().startsWith(QStringLiteral("No connection to %1: ").arg(localAddress(listener.port))),
             qPrintable(port.errorString()));
    QVERIFY(!port.waitForReadyRead(100));
    QCOMPARE(port.read(), QByteArray());
}

void TestTcpLink::addresses_data()
{
    QTest::addColumn<QString>("hostField");
    QTest::addColumn<QString>("portField"); // the window's port field; ovra-script has none
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("name") << "xport.lab" << "" << "xport.lab" << 10001;
    QTest::newRow("name with port") << "xport.lab:5025" << "" << "xport.lab" << 5025;
    QTest::newRow("port field") << "192.0.2.20" << "5025" << "192.0.2.20" << 5025;
    QTest::newRow("port in the host field wins") << "192.0.2.20:4000" << "5025" << "192.0.2.20" << 4000;
    QTest::newRow("IPv6 in brackets with port") << "[::1]:5025" << "" << "::1" << 5025;
    QTest::newRow("IPv6 with scope, in brackets") << "[fe80::1%eth0]:5025" << "" << "fe80::1%eth0" << 5025;
    QTest::newRow("IPv6 in brackets, port field") << "[::1]" << "5025" << "::1" << 5025;
    QTest::newRow("IPv6 in brackets, no port") << "[::1]" << "" << "::1" << 10001;
    QTest::newRow("bare IPv6, no port") << "::1" << "" << "::1" << 10001;
    QTest::newRow("bare IPv6 with scope, port field") << "fe80::1%eth0" << "5025" << "fe80::1%eth0" << 5025;
    QTest::newRow("IPv6 in brackets, port not a number") << "[::1]:abc" << "" << "::1" << 0;
}

// Wherever a host is given (the window's host and port fields, its command line, ovra-script's
// --tcp), the link gets the address LinkSettings joins, and takes it apart the same way.
void TestTcpLink::addresses()
{
    QFETCH(QString, hostField);
    QFETCH(QString, portField);
    QFETCH(QString, host);
    QFETCH(int, port);

    LinkSettings settings;
    settings.kind = LinkSettings::Tcp;
    settings.host = hostField;
    settings.port = portField;
    const TcpAddress split = splitTcpAddress(settings.address());
    QCOMPARE(split.host, host);
    QCOMPARE(int(split.port), port);
}

void TestTcpLink::ipv6Loopback_data()
{
    QTest::addColumn<QString>("form"); // PORT is the peer's port
    QTest::newRow("in brackets with port") << "[::1]:PORT";
    QTest::newRow("in brackets, long form") << "[0:0:0:0:0:0:0:1]:PORT";
}

void TestTcpLink::ipv6Loopback()
{
    QFETCH(QString, form);
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address = {};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    const bool listening = listener >= 0
                           && ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                           && ::listen(listener, 1) == 0
                           && ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    if (!listening) {
        if (listener >= 0)
            ::close(listener);
        QSKIP("The loopback interface has no IPv6 here.");
    }
    const QString peer = form.replace(QLatin1String("PORT"), QString::number(ntohs(address.sin6_port)));
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(peer));
    const bool connected = port.waitForConnected(5000);
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY2(connected, qPrintable(port.errorString()));
    QVERIFY(accepted >= 0);
    port.write("*IDN?");
    char bytes[16] = {};
    QCOMPARE(::recv(accepted, bytes, sizeof bytes, 0), ssize_t(7));
    QCOMPARE(QByteArray(bytes), QByteArray("*IDN?\r\n"));
    port.close();
    ::close(accepted);
    ::close(listener);
}

// A connection attempt nobody answers, neither accepting nor refusing (the full queue of a
// listener that takes no connections drops the attempts, as a route that drops packets does):
// after 30 s the link says so, and never calls it refused.
void TestTcpLink::silentRouteIsNoAnswer()
{
    SilentListener full(SilentListener::Full);
    QVERIFY(full.port != 0);
    OvraTcpPort link(true);
    QVERIFY(link.connectToPort(localAddress(full.port)));
    QElapsedTimer clock;
    clock.start();
    // In slices, as the script waits.
    while (!link.waitForConnected(100) && link.errorString().isEmpty() && clock.elapsed() < 60000)
        ;
    QCOMPARE(link.errorString(), QStringLiteral("no answer from 127.0.0.1:%1 within 30 s").arg(full.port));
    QVERIFY2(clock.elapsed() >= 29000 && clock.elapsed() < 45000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestTcpLink)
#include "tst_tcplink.moc"
