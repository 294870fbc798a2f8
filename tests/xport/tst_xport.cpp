// SPDX-License-Identifier: GPL-3.0-or-later
#include "netnstest.h"

#include "xport/arp.h"
#include "xport/xport.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using namespace NetnsTest;

// Runs the discovery code against a fake module: searchAll() broadcasts a datagram, the module
// answers, the answer's sender is probed over TCP, and xportFound reports its host and MAC
// address. The search tests start their module before they search, so that no datagram goes out
// unheard, and they check both the module's records and the program's signals. Results arrive
// through the event loop, so they are awaited with the QTRY_ macros. The ARP lookup is tested by
// itself, against neighbour entries prepared in the kernel.
class tst_Xport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoveryDatagram();
    void replyLeadsToProbeAndReport_data();
    void replyLeadsToProbeAndReport();
    void everyAnswerReported();
    void failedProbeReportsNothing_data();
    void failedProbeReportsNothing();
    void resolve_data();
    void resolve();
};

void tst_Xport::initTestCase()
{
    // QtTest runs none of the test functions when initTestCase() fails or skips, so the
    // requirement needs to stand only here.
    NETNS_REQUIRE_TEST_NETWORK();
}

void tst_Xport::discoveryDatagram()
{
    FakeModule module;
    QVERIFY(module.start());
    Xport xport;

    xport.searchAll();
    QTRY_COMPARE(module.queries().size(), 1);
    // Looked up between the two searches, so that the child list compared further down shows
    // whether the second search used the same socket or opened another.
    const QUdpSocket *discoverySocket = xport.findChild<QUdpSocket *>();
    QVERIFY(discoverySocket);
    xport.searchAll();
    QTRY_COMPARE(module.queries().size(), 2);

    // The second datagram is held to the same values as the first: using the socket again must not
    // change its source port or its payload.
    for (const Query &query : module.queries()) {
        QCOMPARE(query.sender, QLatin1String(programAddress));
        QCOMPARE(query.senderPort, 8000);
        QCOMPARE(query.destination, QStringLiteral("255.255.255.255"));
        QCOMPARE(query.payloadHex, QByteArray("000000f6"));
    }
    QCOMPARE(xport.findChildren<QUdpSocket *>(), QList<QUdpSocket *>{
        const_cast<QUdpSocket *>(discoverySocket)});
    // The port stays open to others.
    QUdpSocket other;
    // On Linux a shared bind succeeds only when the socket already on the port was bound as shared
    // too, so this fails if discovery takes port 8000 for itself.
    QVERIFY2(other.bind(QHostAddress::AnyIPv4, 8000, QUdpSocket::ShareAddress),
             qPrintable(other.errorString()));
}

void tst_Xport::replyLeadsToProbeAndReport_data()
{
    QTest::addColumn<QStringList>("moduleOptions");
    QTest::addColumn<QString>("hostAddress");
    QTest::addColumn<QString>("macAddress");

    QTest::newRow("module on the link") << QStringList() << moduleAddress << moduleMac();
    // The payload of a reply must not matter: no bytes at all, or 3000, which IP has to fragment
    // at an MTU of 1500, lead to the same report as the default reply.
    QTest::newRow("empty reply") << QStringList{"--reply-payload", ""} << moduleAddress
                                 << moduleMac();
    QTest::newRow("long reply") << QStringList{"--reply-payload", QString(3000, QLatin1Char('a'))}
                                << moduleAddress << moduleMac();
    // ARP reaches only the local link, so a routed address has no entry of its own. The module is
    // still reported, with an empty MAC address.
    QTest::newRow("module behind a router, no ARP entry")
        << QStringList{"--reply-from", routedModuleAddress} << routedModuleAddress << QString();
}

void tst_Xport::replyLeadsToProbeAndReport()
{
    QFETCH(QStringList, moduleOptions);
    QFETCH(QString, hostAddress);
    QFETCH(QString, macAddress);

    FakeModule module;
    QVERIFY(module.start(moduleOptions));
    Xport xport;
    QSignalSpy found(&xport, &Xport::xportFound);

    xport.searchAll();
    QTRY_COMPARE(found.size(), 1);
    QCOMPARE(found.at(0), (QVariantList{hostAddress, macAddress}));
    // Awaited separately, as the module may record the connection later than the report arrives
    // here.
    QTRY_COMPARE(module.probes(), QStringList{programAddress});
}

void tst_Xport::everyAnswerReported()
{
    FakeModule module;
    QVERIFY(module.start());
    Xport xport;
    QSignalSpy found(&xport, &Xport::xportFound);

    // Each search waits for its report before the next begins, so the count goes 1, 2, 3. If a
    // known address were reported only once, it would stay at 1.
    for (int search = 1; search <= 3; ++search) {
        xport.searchAll();
        QTRY_COMPARE(found.size(), search);
    }
    QTRY_COMPARE(module.probes().size(), 3);
    // Counted again once all three probes are recorded, so that a surplus report that came
    // meanwhile shows.
    QCOMPARE(found.size(), 3);
    for (const QVariantList &report : qAsConst(found))
        QCOMPARE(report, (QVariantList{moduleAddress, moduleMac()}));
}

void tst_Xport::failedProbeReportsNothing_data()
{
    QTest::addColumn<QStringList>("moduleOptions");

    // In both rows the reply arrives and only the TCP connection to its sender fails.
    QTest::newRow("probe refused") << QStringList{"--no-tcp"};
    QTest::newRow("no route back to the sender")
        << QStringList{"--reply-from", unreachableModuleAddress};
}

void tst_Xport::failedProbeReportsNothing()
{
    QFETCH(QStringList, moduleOptions);

    FakeModule module;
    QVERIFY(module.start(moduleOptions));
    Xport xport;
    QSignalSpy found(&xport, &Xport::xportFound);
    DebugLines debug;

    xport.searchAll();
    // No event loop has run since searchAll(), so the reply is still unread and no probe socket is
    // counted. The count must come back to this number.
    const int withDiscoverySocket = openFileDescriptors();
    QTRY_COMPARE(debug.startingWith("udpDatagramReceived from").size(), 1);
    QTRY_COMPARE(debug.startingWith("socketStateChanged"),
                 QStringList{"socketStateChanged QAbstractSocket::UnconnectedState"});
    // The probe's socket is gone once the event loop has deleted it.
    QTRY_COMPARE(openFileDescriptors(), withDiscoverySocket);
    // Checked last: right after the search a count of 0 would prove nothing, but now the probe has
    // ended.
    QCOMPARE(found.size(), 0);
}

// How the kernel's neighbour table is prepared: left alone, given a fixed entry, or left with an
// incomplete one by traffic that gets no answer.
enum ArpSetup { NoSetup, PermanentEntry, UnansweredTraffic };
// QtTest stores column values by their metatype, so addColumn() and QFETCH need this declaration.
Q_DECLARE_METATYPE(ArpSetup)

void tst_Xport::resolve_data()
{
    QTest::addColumn<ArpSetup>("setup");
    QTest::addColumn<QByteArray>("ipAddress");
    QTest::addColumn<QByteArray>("macAddress");
    QTest::addColumn<QStringList>("debugLines");

    // Also pins the format: the entry is set as 0a:1b:2c:3d:4e:5f and must come back in upper case
    // with dashes.
    QTest::newRow("complete entry") << PermanentEntry << QByteArray("10.77.0.50")
                                    << QByteArray("0A-1B-2C-3D-4E-5F") << QStringList();
    QTest::newRow("no entry") << NoSetup << QByteArray("10.77.0.60") << QByteArray()
                              << QStringList{"ARP: no entry for \"10.77.0.60\" on \"xp0\""};
    QTest::newRow("incomplete entry") << UnansweredTraffic << QByteArray("10.77.0.70")
                                      << QByteArray() << QStringList{"ARP: incomplete"};
    QTest::newRow("IPv6 address") << NoSetup << QByteArray("fe80::1") << QByteArray()
                                  << QStringList{"ARP: no entry for \"fe80::1\" on \"xp0\""};
}

void tst_Xport::resolve()
{
    QFETCH(ArpSetup, setup);
    QFETCH(QByteArray, ipAddress);
    QFETCH(QByteArray, macAddress);
    QFETCH(QStringList, debugLines);

    const QString address = QString::fromLatin1(ipAddress);
    if (setup == PermanentEntry) {
        // "replace" works whether or not the entry exists, and "permanent" keeps the kernel from
        // ageing it.
        QVERIFY(ip({"neigh", "replace", address, "lladdr", "0a:1b:2c:3d:4e:5f", "dev",
                    programInterface, "nud", "permanent"}));
    } else if (setup == UnansweredTraffic) {
        // Nobody holds this address, so the kernel's ARP request stays unanswered.
        QUdpSocket socket;
        QCOMPARE(socket.writeDatagram("x", 1, QHostAddress(address), 9), qint64(1));
    }
    DebugLines debug;
    // Taken after the setup, whose socket is closed by now, so that a descriptor resolve() leaves
    // open shows on each of its outcomes.
    const int before = openFileDescriptors();

    QCOMPARE(Arp::resolve(ipAddress), macAddress);
    QCOMPARE(debug.startingWith("ARP:"), debugLines);
    QCOMPARE(openFileDescriptors(), before);
}

// The sockets need an event loop but no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_Xport)
#include "tst_xport.moc"
