// SPDX-License-Identifier: GPL-3.0-or-later
// The search for instruments on a LAN of its own: the simulator plays a VXI-11 instrument with
// its portmapper on port 111 of the module namespace (and a raw socket that Avahi announces by
// mDNS there), the fake XPORT module answers the XPORT broadcast there, and the search runs in
// the program namespace (see run-in-netns.sh).

#include "avahiannouncer.h"
#include "simulator.h"

#include "discovery/instrumentsearch.h"
#include "discovery/vxi11finder.h"
#include "ports/vxi11rpc.h"

#include <QSignalSpy>
#include <QtTest>

using namespace NetnsTest;

namespace {
const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");
const QString instrumentResource = QStringLiteral("TCPIP0::10.77.0.2::INSTR");
const QString xportResource = QStringLiteral("10.77.0.2:10001");
// The simulator's raw socket, on the port such instruments use.
const QString socketResource = QStringLiteral("TCPIP0::10.77.0.2::5025::SOCKET");

// The simulator as the instrument on the module's address, its portmapper where instruments
// have it.
QStringList instrumentOptions(const QStringList &more = QStringList())
{
    return QStringList{"--listen", moduleAddress, "--vxi11", "0", "--portmapper", "111"} + more;
}

// With these the simulator also serves a raw socket with LF answers on the port such
// instruments use.
const QStringList socketOptions{"--tcp", "5025", "--lf-only"};

// An answer to a GETPORT call for the fake module: "xid" stands for the call's xid.
QString portmapperAnswer(const Rpc::Reply &reply)
{
    return QStringLiteral("xid") + QString::fromLatin1(reply.encode().mid(4).toHex());
}

QString portAnswer(quint32 port)
{
    Rpc::Reply reply;
    reply.results = Portmap::encodePort(port);
    return portmapperAnswer(reply);
}

DiscoveredInstrument instrumentAt(const QVariantList &signalArguments)
{
    return signalArguments.value(0).value<DiscoveredInstrument>();
}

QStringList rows(const QSignalSpy &spy)
{
    QStringList result;
    for (const QVariantList &arguments : spy) {
        const DiscoveredInstrument instrument = instrumentAt(arguments);
        result << QStringList{viaWord(instrument.via), instrument.resource, instrument.host,
                              instrument.identity, instrument.mac}
                      .join(QLatin1Char('|'));
    }
    result.sort();
    return result;
}

// "resource|identity" of each instrument reported, sorted.
QStringList identities(const QSignalSpy &spy)
{
    QStringList result;
    for (const QVariantList &arguments : spy)
        result << instrumentAt(arguments).resource + "|" + instrumentAt(arguments).identity;
    result.sort();
    return result;
}

struct Run
{
    int exitCode = -1;
    QStringList lines;
};

Run discover(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"), arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.lines.sort();
    return run;
}
} // namespace

class tst_Discovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finderFindsInstrument();
    void finderIgnoresBadAnswers_data();
    void finderIgnoresBadAnswers();
    void searchFindsEveryKind();
    void searchFindsAnnouncedInstrument();
    void stopEndsAtOnce();
    void deletedMidSearch();
    void discoverCommand_data();
    void discoverCommand();

private:
    bool startInstrument(Simulator &sim, const QStringList &more = QStringList());
    // Starts Avahi announcing the simulator's raw socket, and its VXI-11 side if vxi11; skips
    // the test when the daemon cannot run here.
    bool announce(AvahiAnnouncer &avahi, bool vxi11);
};

void tst_Discovery::initTestCase()
{
    NETNS_REQUIRE_TEST_NETWORK();
}

bool tst_Discovery::startInstrument(Simulator &sim, const QStringList &more)
{
    sim.runInNamespace(environment("OVRA_XPORT_MODULE_NETNS"));
    return sim.start(instrumentOptions(more));
}

bool tst_Discovery::announce(AvahiAnnouncer &avahi, bool vxi11)
{
    QStringList services{AvahiAnnouncer::service("_scpi-raw._tcp", 5025)};
    if (vxi11)
        services << AvahiAnnouncer::service("_vxi-11._tcp", 111);
    avahi.addGroup("Bench Supply", services);
    return avahi.start();
}

void tst_Discovery::finderFindsInstrument()
{
    Simulator sim;
    QVERIFY(startInstrument(sim));
    Vxi11Finder finder;
    QSignalSpy found(&finder, &Vxi11Finder::found);

    finder.search();
    QTRY_COMPARE(found.size(), 1);
    const DiscoveredInstrument instrument = instrumentAt(found.at(0));
    QCOMPARE(instrument.via, DiscoveredInstrument::Via::Vxi11);
    QCOMPARE(instrument.resource, instrumentResource);
    QCOMPARE(instrument.host, QLatin1String(moduleAddress));
    QVERIFY(instrument.identity.isEmpty());

    finder.stop();
    finder.search();
    QTRY_COMPARE(found.size(), 2);
}

void tst_Discovery::finderIgnoresBadAnswers_data()
{
    QTest::addColumn<QString>("answer");

    Rpc::Reply unavailable;
    unavailable.acceptStat = Rpc::ProgramUnavailable;
    Rpc::Reply denied;
    denied.accepted = false;
    Rpc::Reply otherCall;
    otherCall.xid = 0x0badf00d;
    otherCall.results = Portmap::encodePort(4000);
    QTest::newRow("no RPC at all") << QString::fromLatin1(QByteArray("portmapper here").toHex());
    QTest::newRow("empty datagram") << QString();
    QTest::newRow("the xid alone") << QStringLiteral("xid");
    QTest::newRow("not registered: port 0") << portAnswer(0);
    QTest::newRow("port beyond 65535") << portAnswer(70000);
    QTest::newRow("program unavailable") << portmapperAnswer(unavailable);
    QTest::newRow("denied") << portmapperAnswer(denied);
    QTest::newRow("another call's answer") << QString::fromLatin1(otherCall.encode().toHex());
    QTest::newRow("the call sent back")
        << QStringLiteral("xid") + QString::fromLatin1(Portmap::getPortDatagram(0, Portmap::Mapping()).mid(4).toHex());
}

// Each bad answer comes just before a good one from the same host: only the good ones are found,
// one for each call the module answered (the broadcast goes to each broadcast address).
void tst_Discovery::finderIgnoresBadAnswers()
{
    QFETCH(QString, answer);

    FakeModule module;
    QVERIFY(module.start({"--reply-from", routedModuleAddress, "--portmapper-answer", answer,
                          "--portmapper-answer", portAnswer(4000)}));
    Vxi11Finder finder;
    QSignalSpy found(&finder, &Vxi11Finder::found);

    finder.search();
    QTRY_VERIFY(!module.portmapperCalls().isEmpty());
    QTRY_VERIFY(!found.isEmpty());
    // The answers to a call left together; a bad one, had it counted, came first.
    // The module notes its calls in its own time, so the count is compared until it has.
    QTest::qWait(200);
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), module.portmapperCalls().size(), 3000);
    for (const QVariantList &arguments : qAsConst(found))
        QCOMPARE(instrumentAt(arguments).resource, QStringLiteral("TCPIP0::10.77.1.2::INSTR"));
}

void tst_Discovery::searchFindsEveryKind()
{
    Simulator sim;
    QVERIFY(startInstrument(sim));
    FakeModule module;
    QVERIFY(module.start());
    InstrumentSearch search;
    QSignalSpy found(&search, &InstrumentSearch::found);
    QSignalSpy identified(&search, &InstrumentSearch::identified);
    QSignalSpy finished(&search, &InstrumentSearch::finished);

    // Long enough for every means to be tried more than once.
    search.start(2500);
    QVERIFY(search.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QVERIFY(!search.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(module.queries().size() >= 2, 3000);
    QCOMPARE(rows(found), (QStringList{"vxi11|" + instrumentResource + "|10.77.0.2||",
                                       "xport|" + xportResource + "|10.77.0.2||" + moduleMac()}));
    QCOMPARE(rows(identified), QStringList{"vxi11|" + instrumentResource + "|10.77.0.2|" + identification + "|"});

    // A new search forgets what the last one found.
    search.start(1500);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 15000);
    QCOMPARE(found.size(), 4);
}

// The raw socket is found through its mDNS announcement and asked *IDN? with its LF line end;
// the VXI-11 side, found by the portmapper broadcast and announced too, is one row all the same.
void tst_Discovery::searchFindsAnnouncedInstrument()
{
    const QString why = AvahiAnnouncer::whyNotAvailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    Simulator sim;
    QVERIFY(startInstrument(sim, socketOptions));
    AvahiAnnouncer avahi;
    QVERIFY(announce(avahi, true));
    InstrumentSearch search;
    QSignalSpy found(&search, &InstrumentSearch::found);
    QSignalSpy identified(&search, &InstrumentSearch::identified);
    QSignalSpy finished(&search, &InstrumentSearch::finished);

    // A new search forgets what the last one found, and finds it all anew.
    for (int round = 1; round <= 2; ++round) {
        found.clear();
        identified.clear();
        search.start(2500);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), round, 15000);
        QCOMPARE(identities(found), (QStringList{socketResource + "|", instrumentResource + "|"}));
        QCOMPARE(identities(identified), (QStringList{socketResource + "|" + identification,
                                                      instrumentResource + "|" + identification}));
        // Either means may be first to find the VXI-11 side; the raw socket only mDNS finds.
        for (const QVariantList &arguments : qAsConst(found)) {
            if (instrumentAt(arguments).resource == socketResource)
                QCOMPARE(instrumentAt(arguments).via, DiscoveredInstrument::Via::Mdns);
        }
    }
}

void tst_Discovery::stopEndsAtOnce()
{
    Simulator sim;
    // An instrument that never answers keeps its identity question open.
    QVERIFY(startInstrument(sim, {"--silent"}));
    InstrumentSearch search;
    QSignalSpy found(&search, &InstrumentSearch::found);
    QSignalSpy identified(&search, &InstrumentSearch::identified);
    QSignalSpy finished(&search, &InstrumentSearch::finished);

    search.start(20000);
    QTRY_COMPARE(found.size(), 1);
    search.stop();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!search.isRunning());
    search.stop();
    QCOMPARE(finished.size(), 1);
    // Broadcasts were repeated every second; nothing comes of them any more.
    QTest::qWait(1500);
    QCOMPARE(found.size(), 1);
    QCOMPARE(identified.size(), 0);
    QCOMPARE(finished.size(), 1);
}

void tst_Discovery::deletedMidSearch()
{
    Simulator sim;
    QVERIFY(startInstrument(sim, {"--silent"}));
    FakeModule module;
    QVERIFY(module.start());
    auto *search = new InstrumentSearch;
    QSignalSpy found(search, &InstrumentSearch::found);

    search->start(20000);
    QTRY_COMPARE(found.size(), 2);
    delete search;
    // Whatever was still under way (probes, the identity question) comes to nothing.
    QTest::qWait(500);
    QVERIFY(sim.isRunning());
}

void tst_Discovery::discoverCommand_data()
{
    QTest::addColumn<QStringList>("simulator"); // empty: no instrument
    QTest::addColumn<bool>("xportModule");
    QTest::addColumn<bool>("announced"); // Avahi announces the simulator's raw socket
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");

    const QStringList quick{"--discover", "--discover-time", "1500"};
    const QString instrumentLine = instrumentResource + "\t" + identification + "\tvxi11";
    QTest::newRow("instrument") << instrumentOptions() << false << false << quick << 0 << QStringList{instrumentLine};
    QTest::newRow("instrument and XPORT module")
        << instrumentOptions() << true << false << quick << 0 << QStringList{xportResource + "\t\txport", instrumentLine};
    QTest::newRow("JSON")
        << instrumentOptions() << false << false << quick + QStringList{"--json"} << 0
        << QStringList{"{\"identity\":\"" + identification + "\",\"resource\":\"" + instrumentResource
                       + "\",\"via\":\"vxi11\"}"};
    QTest::newRow("instrument without an answer")
        << instrumentOptions({"--silent"}) << false << false << quick << 0 << QStringList{instrumentResource + "\t\tvxi11"};
    QTest::newRow("raw socket announced by mDNS")
        << instrumentOptions(socketOptions) << false << true << quick << 0
        << QStringList{socketResource + "\t" + identification + "\tmdns", instrumentLine};
    QTest::newRow("raw socket announced by mDNS, JSON")
        << instrumentOptions(socketOptions) << false << true << quick + QStringList{"--json"} << 0
        << QStringList{"{\"identity\":\"" + identification + "\",\"resource\":\"" + socketResource
                           + "\",\"via\":\"mdns\"}",
                       "{\"identity\":\"" + identification + "\",\"resource\":\"" + instrumentResource
                           + "\",\"via\":\"vxi11\"}"};
    QTest::newRow("nothing answers") << QStringList() << false << false << quick << 1 << QStringList();
    QTest::newRow("with a script file: usage error")
        << QStringList() << false << false << quick + QStringList{"script.txt"} << 2 << QStringList();
    QTest::newRow("search time that is no number")
        << QStringList() << false << false << QStringList{"--discover", "--discover-time", "soon"} << 2 << QStringList();
}

void tst_Discovery::discoverCommand()
{
    QFETCH(QStringList, simulator);
    QFETCH(bool, xportModule);
    QFETCH(bool, announced);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    Simulator sim;
    if (!simulator.isEmpty()) {
        sim.runInNamespace(environment("OVRA_XPORT_MODULE_NETNS"));
        QVERIFY(sim.start(simulator));
    }
    FakeModule module;
    if (xportModule)
        QVERIFY(module.start());
    AvahiAnnouncer avahi;
    if (announced) {
        const QString why = AvahiAnnouncer::whyNotAvailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(announce(avahi, false));
    }

    const Run run = discover(arguments);
    QCOMPARE(run.lines, lines);
    QCOMPARE(run.exitCode, exitCode);
}

QTEST_GUILESS_MAIN(tst_Discovery)
#include "tst_discovery.moc"
