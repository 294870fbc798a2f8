// SPDX-License-Identifier: GPL-3.0-or-later
// The mDNS search on a test network of its own (tests/xport/run-in-netns.sh): a real Avahi daemon
// in the module namespace announces instruments, and a fake responder answers sparingly and
// badly. Nothing of this reaches a real network; without the namespaces every test skips.

#include "avahiannouncer.h"
#include "discovery/mdnsfinder.h"
#include "ports/resourcename.h"

#include <QtTest>

using namespace NetnsTest;

namespace {

// What the operator sees of each instrument found, in the order found: resource, name, host,
// and what else is not as an mDNS find has it before its identity is asked.
QStringList rows(const QList<DiscoveredInstrument> &found)
{
    QStringList result;
    for (const DiscoveredInstrument &instrument : found) {
        QString row = instrument.resource + QStringLiteral(" | ") + instrument.name
                      + QStringLiteral(" | ") + instrument.host;
        if (instrument.via != DiscoveredInstrument::Via::Mdns)
            row += QStringLiteral(" | not via mDNS");
        if (!instrument.identity.isEmpty() || !instrument.mac.isEmpty())
            row += QStringLiteral(" | ") + instrument.identity + instrument.mac;
        result << row;
    }
    return result;
}

} // namespace

class TestMdnsFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsWhatAvahiAnnounces();
    void followsSparseAnswersPastBrokenOnes();
};

void TestMdnsFinder::initTestCase()
{
    NETNS_REQUIRE_TEST_NETWORK();
    qRegisterMetaType<DiscoveredInstrument>();
}

void TestMdnsFinder::findsWhatAvahiAnnounces()
{
    const QString why = AvahiAnnouncer::whyNotAvailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    AvahiAnnouncer avahi;
    avahi.addGroup("Bench DMM", {AvahiAnnouncer::service("_scpi-raw._tcp", 5025),
                                 AvahiAnnouncer::service("_lxi._tcp", 80, "Manufacturer=Test"),
                                 AvahiAnnouncer::service("_http._tcp", 80)});
    avahi.addGroup("DC Load", {AvahiAnnouncer::service("_vxi-11._tcp", 1024),
                               AvahiAnnouncer::service("_hislip._tcp", 4880)});
    QVERIFY(avahi.start());

    MdnsFinder finder;
    QList<DiscoveredInstrument> found;
    connect(&finder, &MdnsFinder::found, this,
            [&found](const DiscoveredInstrument &instrument) { found << instrument; });

    // Stopped at once, the search reports none of the answers that come.
    finder.search();
    finder.stop();
    QTest::qWait(1000);
    QCOMPARE(rows(found), QStringList());

    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 4, 10000);
    QStringList sorted = rows(found);
    sorted.sort();
    QCOMPARE(sorted, QStringList({
                         "TCPIP0::10.77.0.2::5025::SOCKET | Bench DMM | 10.77.0.2",
                         "TCPIP0::10.77.0.2::INSTR | Bench DMM | 10.77.0.2",
                         "TCPIP0::10.77.0.2::INSTR | DC Load | 10.77.0.2",
                         "TCPIP0::10.77.0.2::hislip0::INSTR | DC Load | 10.77.0.2",
                     }));
    for (const DiscoveredInstrument &instrument : qAsConst(found))
        QVERIFY2(parseResourceName(instrument.resource).kind != ResourceName::Invalid,
                 qPrintable(instrument.resource));

    // The search repeats; what did not change is not reported again.
    finder.search();
    QTest::qWait(1500);
    QCOMPARE(found.size(), 4);

    // A search after stop() lists everything anew.
    finder.stop();
    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 8, 10000);
    QStringList again = rows(found.mid(4));
    again.sort();
    QCOMPARE(again, sorted);
}

void TestMdnsFinder::followsSparseAnswersPastBrokenOnes()
{
    ModuleProcess responder;
    QVERIFY(responder.start({QStringLiteral(OVRA_FAKE_MDNS_RESPONDER)}, QStringLiteral("ready")));

    MdnsFinder finder;
    QList<DiscoveredInstrument> found;
    connect(&finder, &MdnsFinder::found, this,
            [&found](const DiscoveredInstrument &instrument) { found << instrument; });

    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, 10000);
    QStringList sorted = rows(found);
    sorted.sort();
    // A host with only an IPv6 link-local address is reached through the interface it
    // answered on.
    QCOMPARE(sorted, QStringList({
                         "TCPIP0::10.77.0.2::5025::SOCKET | Power Supply | 10.77.0.2",
                         "TCPIP0::[fe80::2%xp0]::INSTR | IPv6 Meter | fe80::2%xp0",
                     }));
    for (const DiscoveredInstrument &instrument : qAsConst(found))
        QVERIFY2(parseResourceName(instrument.resource).kind != ResourceName::Invalid,
                 qPrintable(instrument.resource));
    // What the answers left out was asked for.
    QCOMPARE(responder.printed(QStringLiteral("query 33 Power Supply._scpi-raw._tcp.local")), 1);
    QCOMPARE(responder.printed(QStringLiteral("query 1 fake-psu.local")), 1);

    // The instrument moved: the next search reports it at its new address, and only it.
    responder.write("address 10.77.0.3");
    QTRY_COMPARE(responder.printed(QStringLiteral("address 10.77.0.3")), 1);
    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 3, 10000);
    QCOMPARE(rows(found).last(),
             QStringLiteral("TCPIP0::10.77.0.3::5025::SOCKET | Power Supply | 10.77.0.3"));
    QTest::qWait(1000);
    QCOMPARE(found.size(), 3);
}

QTEST_MAIN(TestMdnsFinder)
#include "tst_mdnsfinder.moc"
