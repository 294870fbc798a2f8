// SPDX-License-Identifier: GPL-3.0-or-later
// The window's discovery list on the test LAN of run-in-netns.sh: the fake XPORT module and
// ovra-sim, playing a VXI-11 instrument with its portmapper on port 111 (and a raw socket that
// Avahi announces by mDNS), answer in the module namespace; the window and its search run in the
// program namespace.
#include "avahiannouncer.h"
#include "simulator.h"
#include "windowfixture.h"

#include "dialogs/dialogdiscovery.h"
#include "ports/gpibportcombobox.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace NetnsTest;

namespace {
const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");
const QString vxi11Resource = QStringLiteral("TCPIP0::10.77.0.2::INSTR");
const QString socketResource = QStringLiteral("TCPIP0::10.77.0.2::5025::SOCKET");

// The rows as the operator reads them: kind, resource, identity and hardware address.
QStringList rowTexts(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

int rowOfKind(const QTableWidget *table, const QString &kind)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == kind)
            return row;
    }
    return -1;
}
} // namespace

class tst_DialogDiscovery : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    tst_DialogDiscovery() : WindowFixture(closed) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsEveryKindAsFound();
    void choosingARowSetsTheTab_data();
    void choosingARowSetsTheTab();
    void stopAndClosingEndTheSearch_data();
    void stopAndClosingEndTheSearch();

private:
    // Opens the dialog as the operator does, from the File menu.
    DialogDiscovery *openDialog();
    bool startInstrument(Simulator &sim, const QStringList &more = QStringList());
    QTableWidget *table() const;

    DialogDiscovery *dialog = nullptr;
};

void tst_DialogDiscovery::initTestCase()
{
    NETNS_REQUIRE_TEST_NETWORK();
}

void tst_DialogDiscovery::init()
{
    open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    dialog = nullptr;
}

void tst_DialogDiscovery::cleanup()
{
    close();
}

DialogDiscovery *tst_DialogDiscovery::openDialog()
{
    child<QAction>("actionFindInstruments")->trigger();
    dialog = window->findChild<DialogDiscovery *>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

bool tst_DialogDiscovery::startInstrument(Simulator &sim, const QStringList &more)
{
    sim.runInNamespace(environment("OVRA_XPORT_MODULE_NETNS"));
    return sim.start(QStringList{"--listen", moduleAddress, "--vxi11", "0", "--portmapper", "111"} + more);
}

QTableWidget *tst_DialogDiscovery::table() const
{
    return child<QTableWidget>(dialog, "table");
}

// Both kinds in one list as they come, the instrument's identity once it answered.
void tst_DialogDiscovery::listsEveryKindAsFound()
{
    FakeModule module;
    QVERIFY(module.start());
    Simulator sim;
    QVERIFY(startInstrument(sim));
    QVERIFY(openDialog());
    QVERIFY(dialog->isSearching());
    auto *ok = child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);

    QTRY_VERIFY_WITH_TIMEOUT(table()->rowCount() > 0, 5000);
    QVERIFY(ok->isEnabled());
    QCOMPARE(table()->currentRow(), 0);
    const QStringList expected{"VXI-11|" + vxi11Resource + "|" + identification + "|",
                               "XPORT|10.77.0.2:10001||" + moduleMac()};
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(table()), expected, 10000);
    // Found again in the next rounds, each keeps its one row.
    QTest::qWait(7000);
    QCOMPARE(rowTexts(table()), expected);
}

void tst_DialogDiscovery::choosingARowSetsTheTab_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("doubleClick"); // or OK
    QTest::newRow("XPORT module, OK") << "XPORT" << false;
    QTest::newRow("VXI-11 instrument, double click") << "VXI-11" << true;
    QTest::newRow("raw socket announced by mDNS, OK") << "mDNS" << false;
}

// An XPORT module fills in the Ethernet tab; a VXI-11 instrument or a raw socket the GPIB/VISA
// address field, from where a command reaches it. The dialog hides, and its search ends.
void tst_DialogDiscovery::choosingARowSetsTheTab()
{
    QFETCH(QString, kind);
    QFETCH(bool, doubleClick);
    const bool announced = kind == QLatin1String("mDNS");
    const QString why = AvahiAnnouncer::whyNotAvailable();
    if (announced && !why.isEmpty())
        QSKIP(qPrintable(why));
    FakeModule module;
    QVERIFY(module.start());
    Simulator sim;
    // The simulator's raw socket answers with LF alone, as such instruments do.
    QVERIFY(startInstrument(sim, announced ? QStringList{"--tcp", "5025", "--lf-only"} : QStringList()));
    AvahiAnnouncer avahi;
    if (announced) {
        avahi.addGroup("Bench Supply", {AvahiAnnouncer::service("_scpi-raw._tcp", 5025)});
        QVERIFY(avahi.start());
    }
    child<QLineEdit>("host")->setText(QStringLiteral("192.0.2.1"));
    child<QLineEdit>("port")->setText(QStringLiteral("5025"));
    child<QComboBox>("lineEnd")->setCurrentIndex(1);
    QVERIFY(openDialog());
    QTRY_VERIFY_WITH_TIMEOUT(rowOfKind(table(), kind) >= 0, 10000);
    if (announced)
        QTRY_VERIFY_WITH_TIMEOUT(rowTexts(table()).contains("mDNS|" + socketResource + "|" + identification + "|"),
                                 10000);

    const int row = rowOfKind(table(), kind);
    if (doubleClick) {
        const QRect cell = table()->visualItemRect(table()->item(row, 1));
        // As a mouse does it: the first click of the two selects the row.
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    } else {
        table()->setCurrentCell(row, 1);
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->isSearching());

    auto *tabs = child<QTabWidget>("interfaceTabs");
    if (kind == QLatin1String("XPORT")) {
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(child<QLineEdit>("host")->text(), QLatin1String(moduleAddress));
        QCOMPARE(child<QLineEdit>("port")->text(), QStringLiteral("10001"));
        QCOMPARE(child<QComboBox>("lineEnd")->currentText(), QStringLiteral("CR LF"));
        return;
    }
    QCOMPARE(tabs->currentIndex(), 1);
    const QString resource = announced ? socketResource : vxi11Resource;
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QCOMPARE(picker->currentAddress(), resource);
    QTRY_VERIFY(!picker->isScanning()); // the tab scans the bus when shown; the name stays
    QCOMPARE(picker->currentText(), resource);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForLog(identification));
}

void tst_DialogDiscovery::stopAndClosingEndTheSearch_data()
{
    QTest::addColumn<bool>("byClosing"); // or by Stop
    QTest::newRow("Stop") << false;
    QTest::newRow("closing the dialog") << true;
}

// After Stop or closing, no datagram leaves and no row comes, not even from an instrument that
// appears then; Search (or opening the dialog again) searches anew and finds it.
void tst_DialogDiscovery::stopAndClosingEndTheSearch()
{
    QFETCH(bool, byClosing);
    FakeModule module;
    QVERIFY(module.start());
    QVERIFY(openDialog());
    auto *search = child<QPushButton>(dialog, "searchButton");
    QCOMPARE(search->text(), QStringLiteral("Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 1, 5000);

    if (byClosing) {
        dialog->close();
        QVERIFY(!dialog->isVisible());
    } else {
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(search->text(), QStringLiteral("Search"));
        QCOMPARE(child<QLabel>(dialog, "state")->text(), QStringLiteral("Search stopped."));
    }
    QVERIFY(!dialog->isSearching());
    const int queries = module.queries().size();
    Simulator sim;
    QVERIFY(startInstrument(sim));
    // Longer than a round and the pause after it.
    QTest::qWait(7000);
    QCOMPARE(module.queries().size(), queries);
    QCOMPARE(table()->rowCount(), 1);

    if (byClosing)
        QVERIFY(openDialog());
    else
        QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(dialog->isSearching());
    QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 2, 10000);
    // The module notes the new query in its own time: the instrument's row may come first.
    QTRY_VERIFY_WITH_TIMEOUT(module.queries().size() > queries, 5000);
}

QTEST_MAIN(tst_DialogDiscovery)
#include "tst_dialogdiscovery.moc"
