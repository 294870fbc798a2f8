// SPDX-License-Identifier: GPL-3.0-or-later
// An address without a port part reaches port 10001. A fixed port is only safe to take inside a
// network namespace of our own, so this test runs in one.

#include "ownnetwork.h"
#include "ports/ovratcpport.h"
#include "tcppeer.h"

#include <QtTest>

class TestTcpDefaultPort : public QObject
{
    Q_OBJECT

private slots:
    void addressWithoutPortPart();
};

void TestTcpDefaultPort::addressWithoutPortPart()
{
    if (!enterOwnNetwork())
        QSKIP("Cannot create a network namespace here (needs root); port 10001 is not tried.");
    TcpPeer peer({{"OVRA,HV,1\r\n"}}, 0, 10001);
    QVERIFY(peer.isListening());

    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(QStringLiteral("127.0.0.1")));
    QVERIFY(port.waitForConnected(5000));
    port.write("*IDN?");
    QVERIFY(port.waitForReadyRead(5000));
    QCOMPARE(port.read(), QByteArray("OVRA,HV,1\r\n"));
    QCOMPARE(peer.received(), QByteArray("*IDN?\r\n"));
}

QTEST_GUILESS_MAIN(TestTcpDefaultPort)
#include "tst_tcpdefaultport.moc"
