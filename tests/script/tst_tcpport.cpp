// The TCP link against a real TCP peer on 127.0.0.1.

#include "ports/ovratcpport.h"
#include "tcppeer.h"

#include <QtTest>

// Exchanges commands and answers between OvraTcpPort and a scripted TcpPeer on the loopback
// address. One case lets the event loop run and waits for the readyRead signal; the others
// construct the port with true and step through connecting, writing, waiting and reading
// themselves. Each test builds its own peer and port, so no state passes from one to the next.
class TestTcpPort : public QObject
{
    Q_OBJECT

private slots:
    void signalDrivenSingleExchange();
    void unusablePortPart_data();
    void unusablePortPart();
    void synchronousWriteBeforeConnection();
    void synchronousTwoChunks();
};

static QString localAddress(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

void TestTcpPort::signalDrivenSingleExchange()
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
    // The leading space and the trailing tab are gone, and CR LF has been added.
    QCOMPARE(peer.received(), QByteArray("*IDN?\r\n"));
    // The test never calls close(), so the port itself has to end the connection after the answer.
    QTRY_VERIFY_WITH_TIMEOUT(peer.clientClosed(), 5000);
    QCOMPARE(answered.count(), 1);
}

void TestTcpPort::unusablePortPart_data()
{
    QTest::addColumn<QString>("portPart");
    QTest::newRow("letters") << "abc";
    QTest::newRow("number followed by letters") << "PORTx";
    QTest::newRow("above 65535") << "WRAPPED";
}

void TestTcpPort::unusablePortPart()
{
    QFETCH(QString, portPart);
    TcpPeer peer({{"OVRA,HV,1\r\n"}});
    QVERIFY(peer.isListening());
    // A lax reading of the port part would reach the peer; port 0 must be used instead.
    portPart.replace(QLatin1String("PORT"), QString::number(peer.port()));
    // For a peer on port 40000 this gives 105536, which cut to 16 bits would be 40000 again.
    portPart.replace(QLatin1String("WRAPPED"), QString::number(peer.port() + 65536));
    const QString address = QStringLiteral("127.0.0.1:") + portPart;
    OvraTcpPort port(true);
    // Even an unusable port part is accepted here; the failure shows in result() after the
    // exchange.
    QVERIFY(port.connectToPort(address));
    port.waitForConnected(2000);
    port.write("*IDN?");
    port.waitForReadyRead(300);
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), QStringLiteral("Communication error."));
    QCOMPARE(peer.received(), QByteArray());
}

void TestTcpPort::synchronousWriteBeforeConnection()
{
    TcpPeer peer({{"0,0,0,0\r\n"}});
    QVERIFY(peer.isListening());
    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(localAddress(peer.port())));
    port.write("*IDN?");
    // Unlike in the signal-driven case, a command written too early is dropped, not held: the peer
    // later receives the second one alone.
    QCOMPARE(port.result(), QStringLiteral("Communication error."));

    port.waitForConnected(5000);
    port.write(":SYS:ERR?");
    QCOMPARE(port.result(), QString());
    port.waitForReadyRead(5000);
    QCOMPARE(port.read(), QByteArray("0,0,0,0\r\n"));
    QCOMPARE(peer.received(), QByteArray(":SYS:ERR?\r\n"));
    port.close();
    QTRY_VERIFY_WITH_TIMEOUT(peer.clientClosed(), 5000);
}

void TestTcpPort::synchronousTwoChunks()
{
    TcpPeer peer({{"12.", "50\r\n"}, {"B\r\n"}}, 100);
    QVERIFY(peer.isListening());
    OvraTcpPort port(true);
    port.connectToPort(localAddress(peer.port()));
    port.waitForConnected(5000);

    port.write(":MEAS:VOLT?");
    port.waitForReadyRead(5000);
    QCOMPARE(port.read(), QByteArray("12."));

    // The late second chunk must not pass for the answer to the next command.
    QThread::msleep(400);
    // Writing has to discard the unread "50\r\n" first, or read() would return it ahead of
    // "B\r\n".
    port.write("*IDN?");
    port.waitForReadyRead(5000);
    QCOMPARE(port.read(), QByteArray("B\r\n"));
}

QTEST_GUILESS_MAIN(TestTcpPort)
#include "tst_tcpport.moc"
