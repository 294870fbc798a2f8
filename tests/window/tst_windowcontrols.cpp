// SPDX-License-Identifier: GPL-3.0-or-later
// The window's enabled-state rule on its own: which controls the operator can use for each link
// and busy state, and what the status tips say; and the link an instrument chosen in the
// discovery list is reached by. No window is needed.
#include <QtTest>

#include "app/instrumentchoice.h"
#include "app/windowcontrols.h"

// Feeds made-up window states to windowControls() and usesSerialPort(), and discovered instruments
// to linkToInstrument(), and compares the plain values they return with tables. A row of the first
// two tables names a tab and a few words for what is going on; activity() turns them into a
// WindowActivity, with link() building the tab's link and those of the command and the script.
// Results with several parts are flattened into short strings, so that a row states them in one
// column. Rows share just the constant port name and build their own state, so their order does
// not matter.
class TestWindowControls : public QObject
{
    Q_OBJECT

private slots:
    void controlsFollowLinkAndActivity_data();
    void controlsFollowLinkAndActivity();
    void serialPortInUse_data();
    void serialPortInUse();
    void chosenInstrumentsLink_data();
    void chosenInstrumentsLink();

private:
    static LinkSettings link(const QString &tab, bool withAddress = true);
    static WindowActivity activity(const QString &tab, bool withAddress, const QString &busy);
};

// link(), the "here" flasher and the expected texts use this one name, so equal names mean the
// same port.
const QString port = QStringLiteral("/dev/ttyUSB0");

// A tab name other than "gpib" or "tcp" gives a serial link, so a misspelt one is tested as serial
// without complaint.
LinkSettings TestWindowControls::link(const QString &tab, bool withAddress)
{
    LinkSettings link;
    link.kind = tab == QLatin1String("gpib") ? LinkSettings::Gpib
              : tab == QLatin1String("tcp")  ? LinkSettings::Tcp
                                             : LinkSettings::Serial;
    // The addresses of all three kinds are filled in together, so the tested functions must go by
    // kind and not by which field has text: a tcp link also carries /dev/ttyUSB0.
    if (withAddress) {
        link.serialPort = port;
        link.gpibAddress = QStringLiteral("GPIB0::12::INSTR");
        link.host = QStringLiteral("127.0.0.1");
    }
    // Set even without an address, so the "tcp, no host" row lacks the host alone.
    link.port = QStringLiteral("10001");
    return link;
}

// busy: words for what is going on, e.g. "script stopping" or "flasher here".
WindowActivity TestWindowControls::activity(const QString &tab, bool withAddress, const QString &busy)
{
    // Skipping empty parts turns "" into an empty list, which leaves the flags below false: the
    // idle state. Whole words are matched, and an unknown word has no effect.
    const QStringList words = busy.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    WindowActivity activity;
    activity.link = link(tab, withAddress);
    activity.queryWaiting = words.contains(QLatin1String("waiting"));
    activity.commandPending = words.contains(QLatin1String("command"));
    // Has an address even if the tab's link has none, and is filled in even if no command is
    // pending. "bus" moves this link and the script's to GPIB but not the tab's, so "tcp" with
    // "command bus" is a command on the bus seen from the Ethernet tab.
    activity.commandLink = link(words.contains(QLatin1String("bus")) ? QStringLiteral("gpib") : tab);
    activity.scriptRunning = words.contains(QLatin1String("script"));
    activity.scriptStopping = words.contains(QLatin1String("stopping"));
    activity.scriptLink = link(words.contains(QLatin1String("bus")) ? QStringLiteral("gpib") : tab);
    activity.flasherRunning = words.contains(QLatin1String("flasher"));
    activity.flasherPort = words.contains(QLatin1String("here")) ? port : QStringLiteral("/dev/ttyS7");
    return activity;
}

void TestWindowControls::controlsFollowLinkAndActivity_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("enabled"); // the controls the operator can use
    QTest::addColumn<bool>("busInUse");
    QTest::addColumn<QString>("queryTip");

    // In the order in which the test collects the words, as the joined strings are compared whole.
    const QString all = QStringLiteral("query run firmware factory errors");
    const QString held = QStringLiteral("The firmware update is using serial port %1.").arg(port);
    QTest::newRow("serial, idle") << "serial" << true << "" << all << false << "";
    QTest::newRow("serial, no port") << "serial" << false << "" << "errors" << false << "";
    QTest::newRow("tcp, idle") << "tcp" << true << "" << "query run errors" << false << "";
    QTest::newRow("tcp, no host") << "tcp" << false << "" << "errors" << false << "";
    QTest::newRow("gpib, idle") << "gpib" << true << "" << "query run errors" << false << "";
    QTest::newRow("gpib, no address") << "gpib" << false << "" << "errors" << false << "";
    QTest::newRow("query waiting for its answer")
        << "serial" << true << "waiting command" << "run firmware factory errors" << false << "";
    QTest::newRow("script running: Run is Stop") << "serial" << true << "script" << all << false << "";
    // The script's link is complete though the tab's is not: Run stays usable to stop the script,
    // while a query needs the tab's address.
    QTest::newRow("script running without address: still stoppable")
        << "tcp" << false << "script" << "run errors" << false << "";
    QTest::newRow("stop in progress") << "serial" << true << "script stopping"
                                      << "query firmware factory errors" << false << "";
    QTest::newRow("script on the bus") << "gpib" << true << "script bus" << "query run errors" << true << "";
    QTest::newRow("command on the bus") << "tcp" << true << "command bus" << "query run errors" << true << "";
    QTest::newRow("command on tcp") << "tcp" << true << "command" << "query run errors" << false << "";
    // The command and script links point to the bus, but neither flag is set, so the bus counts as
    // free.
    QTest::newRow("stopped script on the bus") << "gpib" << true << "bus" << "query run errors" << false << "";
    QTest::newRow("flasher on this port") << "serial" << true << "flasher here" << "" << false << held;
    // The flasher shuts off everything on its port but Run, which still has a script to stop.
    QTest::newRow("flasher on this port, script running")
        << "serial" << true << "flasher here script" << "run" << false << held;
    // A running flasher rules out a firmware update on another port too, but nothing else there.
    QTest::newRow("flasher on another port")
        << "serial" << true << "flasher" << "query run factory errors" << false << "";
    // The tab's link carries the flasher's port name in serialPort, but its kind is Tcp, so
    // nothing is held and no tip is due.
    QTest::newRow("flasher, tcp tab") << "tcp" << true << "flasher here" << "query run errors" << false << "";
}

void TestWindowControls::controlsFollowLinkAndActivity()
{
    QFETCH(QString, tab);
    QFETCH(bool, withAddress);
    QFETCH(QString, busy);
    QFETCH(QString, enabled);
    QFETCH(bool, busInUse);
    QFETCH(QString, queryTip);

    const WindowControls controls = windowControls(activity(tab, withAddress, busy));
    QStringList usable;
    if (controls.query.enabled)
        usable << QStringLiteral("query");
    if (controls.runScript.enabled)
        usable << QStringLiteral("run");
    if (controls.firmwareUpdate.enabled)
        usable << QStringLiteral("firmware");
    if (controls.factorySettings.enabled)
        usable << QStringLiteral("factory");
    if (controls.queryErrorCode.enabled)
        usable << QStringLiteral("errors");
    QCOMPARE(usable.join(QLatin1Char(' ')), enabled);
    QCOMPARE(controls.busInUse, busInUse);
    QCOMPARE(controls.query.tip, queryTip);
    QCOMPARE(controls.queryErrorCode.tip, queryTip);
    // With a script running the button stops it, flasher or not, so its tip stays empty: "flasher
    // here script" expects the held text for the query and none for Run.
    QCOMPARE(controls.runScript.tip, busy.contains(QLatin1String("script")) ? QString() : queryTip);
    // The service entries say why they cannot be used off a serial port.
    const bool serviceUsable = tab == QLatin1String("serial") && withAddress;
    // No tip on a usable serial link, even where the flasher disables the entry; the factory
    // settings below give the held text in that case.
    QCOMPARE(controls.firmwareUpdate.tip, serviceUsable ? QString()
             : QStringLiteral("Select a serial port to enable firmware update."));
    QCOMPARE(controls.factorySettings.tip, serviceUsable ? queryTip
             : QStringLiteral("Select a serial port to enable factory settings."));
}

void TestWindowControls::serialPortInUse_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("idle") << "serial" << "" << false;
    QTest::newRow("command waiting on the port") << "serial" << "command" << true;
    QTest::newRow("script on the port") << "serial" << "script" << true;
    // This link and the one on the bus below still have the port's name in serialPort; their kind
    // alone keeps the port free.
    QTest::newRow("script on tcp") << "tcp" << "script" << false;
    QTest::newRow("command on the bus") << "serial" << "command bus" << false;
}

void TestWindowControls::serialPortInUse()
{
    QFETCH(QString, tab);
    QFETCH(QString, busy);
    QFETCH(bool, inUse);
    QCOMPARE(usesSerialPort(activity(tab, true, busy), port), inUse);
    // A port that no link names must stay free in every row, so an answer that ignores the name
    // fails here.
    QVERIFY(!usesSerialPort(activity(tab, true, busy), QStringLiteral("/dev/ttyS9")));
}

void TestWindowControls::chosenInstrumentsLink_data()
{
    // The enum travels as an int, a type the test tables know already, and is cast back in the
    // test.
    QTest::addColumn<int>("via");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("link"); // the tab with its fields, as the window fills them in

    const int xport = int(DiscoveredInstrument::Via::Xport);
    const int vxi11 = int(DiscoveredInstrument::Via::Vxi11);
    const int mdns = int(DiscoveredInstrument::Via::Mdns);
    QTest::newRow("XPORT module") << xport << "192.0.2.7:10001" << "192.0.2.7" << "tcp 192.0.2.7 10001 crlf";
    // Without a port in the resource the link gets 10001, so both XPORT rows expect the same
    // fields.
    QTest::newRow("XPORT module without a port") << xport << "192.0.2.7" << "192.0.2.7" << "tcp 192.0.2.7 10001 crlf";
    // From here on the resource name goes to the GPIB tab unchanged, IPv6 brackets included, and
    // the host column has no part in the expected text.
    QTest::newRow("VXI-11 instrument") << vxi11 << "TCPIP0::192.0.2.8::inst0::INSTR" << "192.0.2.8"
                                       << "gpib TCPIP0::192.0.2.8::inst0::INSTR";
    QTest::newRow("raw socket announced by mDNS") << mdns << "TCPIP0::192.0.2.9::5025::SOCKET" << "192.0.2.9"
                                                  << "gpib TCPIP0::192.0.2.9::5025::SOCKET";
    QTest::newRow("HiSLIP announced by mDNS") << mdns << "TCPIP0::[2001:db8::9]::hislip0::INSTR" << "2001:db8::9"
                                              << "gpib TCPIP0::[2001:db8::9]::hislip0::INSTR";
}

void TestWindowControls::chosenInstrumentsLink()
{
    QFETCH(int, via);
    QFETCH(QString, resource);
    QFETCH(QString, host);
    QFETCH(QString, link);

    DiscoveredInstrument instrument;
    instrument.via = DiscoveredInstrument::Via(via);
    instrument.resource = resource;
    instrument.host = host;
    const LinkSettings settings = linkToInstrument(instrument);
    // Stays empty for a serial link, which matches no row and so fails the test.
    QString fields;
    if (settings.kind == LinkSettings::Tcp)
        fields = QStringLiteral("tcp %1 %2 %3").arg(settings.host, settings.port,
                                                    settings.lineEnd == LineEnd::Lf ? "lf" : "crlf");
    else if (settings.kind == LinkSettings::Gpib)
        fields = QStringLiteral("gpib %1").arg(settings.gpibAddress);
    QCOMPARE(fields, link);
}

// Runs on a QCoreApplication and needs no display; creating a widget in this test would abort it.
QTEST_GUILESS_MAIN(TestWindowControls)
#include "tst_windowcontrols.moc"
