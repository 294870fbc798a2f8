// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the GPIB / VISA tab, through the test doubles of the two libraries loaded by the
// real run-time path; and the window's use of the XPORT dialog's choice.
#include "ports/gpibportcombobox.h"
#include "xport/dialogxport.h"

#include <QCheckBox>
#include <QtTest>

#include "tcppeer.h"
#include "windowfixture.h"

class TestWindowLinks : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    TestWindowLinks() : WindowFixture(closed) {}

private slots:
    void init();
    void cleanup();

    void pickerListsGpibThenUsb();
    void interactiveQuery_data();
    void interactiveQuery();
    void scriptOnTheChosenLink_data();
    void scriptOnTheChosenLink();
    void noScanWhileTheBusIsInUse();
    void typedResourceReachesItsLink();
    void resourceOnTheCommandLine_data();
    void resourceOnTheCommandLine();
    void vendorVisaLibraryForEveryResource();
    void xportChoiceFillsHostField();
};

void TestWindowLinks::init()
{
    open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestWindowLinks::cleanup()
{
    close();
}

void TestWindowLinks::pickerListsGpibThenUsb()
{
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(1); // showing the picker scans
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > 0);
    QStringList items;
    for (int i = 0; i < picker->count(); ++i)
        items << picker->itemText(i) + QLatin1String(" -> ") + picker->itemData(i).toString();
    QCOMPARE(items, (QStringList{"5\tovra,GPIB double,0,1.0 -> 5",
                                 "USB0\tovra,HV USB,HV0001,2.2 -> USB0::0x1AB1::0x0E11::HV0001::INSTR",
                                 "USB0\tovra,HV USB,HV0002,2.2 -> USB0::0x1AB1::0x0E11::HV0002::INSTR",
                                 "USB1\t -> USB1::0x0957::0x1755::QUIET::INSTR"}));
    QVERIFY(child<QPushButton>("query")->isEnabled());
    QVERIFY(child<QPushButton>("runScript")->isEnabled());
}

void TestWindowLinks::interactiveQuery_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("answer");
    QTest::newRow("GPIB listener") << 0 << "ovra,GPIB double,0,1.0";
    QTest::newRow("USB instrument through VISA") << 2 << "ovra,HV USB,HV0002,2.2";
    QTest::newRow("silent USB instrument") << 3 << "";
}

void TestWindowLinks::interactiveQuery()
{
    QFETCH(int, item);
    QFETCH(QString, answer);
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(1);
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > item);
    picker->setCurrentIndex(item);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].text, QStringLiteral("*IDN?"));
    QCOMPARE(entries[1].text, answer);
    QCOMPARE(entries[1].color, QColor(Qt::black));
}

void TestWindowLinks::scriptOnTheChosenLink_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("GPIB listener")
        << 0 << QStringList{"*idn?\tovra,GPIB.*", ":VOLT 100", ":VOLT?\t100", "STOP"}
        << QStringList{"Script started.", "*IDN?", "ovra,GPIB double,0,1.0", ":VOLT 100", "",
                       ":VOLT?", "100", "Script finished."};
    // A USB resource goes to the VISA link, as an interactive command on it does.
    QTest::newRow("USB instrument through VISA")
        << 2 << QStringList{"*idn?\tovra,HV USB,HV0002,.*", "STOP"}
        << QStringList{"Script started.", "*IDN?", "ovra,HV USB,HV0002,2.2", "Script finished."};
}

void TestWindowLinks::scriptOnTheChosenLink()
{
    QFETCH(int, item);
    QFETCH(QStringList, script);
    QFETCH(QStringList, log);
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(1);
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > item);
    picker->setCurrentIndex(item);
    QVERIFY(QMetaObject::invokeMethod(window, "startScript", Qt::DirectConnection,
                                      Q_ARG(QStringList, script)));
    QVERIFY(waitForStatus(QStringLiteral("Script finished."), 10000));
    QCOMPARE(logTexts(this->log()), log);
    QCOMPARE(scriptEnd().color, QColor(Qt::darkGreen));
}

void TestWindowLinks::noScanWhileTheBusIsInUse()
{
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(1);
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > 0 && !picker->isScanning());
    picker->setCurrentIndex(0);
    QVERIFY(!picker->isBusInUse());
    const QStringList script{QStringLiteral("*IDN?"), QStringLiteral("SLEEP 600000")};
    QVERIFY(QMetaObject::invokeMethod(window, "startScript", Qt::DirectConnection,
                                      Q_ARG(QStringList, script)));
    QVERIFY(picker->isBusInUse());
    picker->updatePortList(); // what opening the drop-down does
    QVERIFY(!picker->isScanning());
    QTest::mouseClick(child<QPushButton>("runScript"), Qt::LeftButton);
    QVERIFY(waitForStatus(QStringLiteral("Script finished."), 10000));
    QVERIFY(!picker->isBusInUse());
    // An interactive command on the bus holds it while it waits for its answer.
    query(QStringLiteral("*IDN?"));
    QVERIFY(picker->isBusInUse());
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    QVERIFY(!picker->isBusInUse());
}

// A resource name typed into the address field: a raw socket gets its command with LF, after the
// scan has refilled the list; a name that cannot be read is told in red and nothing is sent.
void TestWindowLinks::typedResourceReachesItsLink()
{
    TcpPeer peer({{"ovra,HV,1\n"}});
    QVERIFY(peer.isListening());
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(1);
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > 0 && !picker->isScanning());
    const QString resource = QStringLiteral("TCPIP0::127.0.0.1::%1::SOCKET").arg(peer.port());
    picker->lineEdit()->selectAll();
    QTest::keyClicks(picker->lineEdit(), resource);
    picker->updatePortList(); // what opening the drop-down does
    QTRY_VERIFY(!picker->isScanning());
    QCOMPARE(picker->currentText(), resource);
    QCOMPARE(picker->currentAddress(), resource);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    QCOMPARE(peer.received(), QByteArray("*IDN?\n"));
    QCOMPARE(logTexts(log()), (QStringList{"*IDN?", "ovra,HV,1"}));

    picker->lineEdit()->selectAll();
    QTest::keyClicks(picker->lineEdit(), QStringLiteral("GPIB0::31::INSTR"));
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    QVERIFY(logContains(QStringLiteral("'GPIB0::31::INSTR': '31' is not a GPIB address from 0 to 30."), Qt::red));

    // Choosing a listed instrument again leaves the typed name.
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QCOMPARE(picker->currentAddress(), QStringLiteral("5"));
}

void TestWindowLinks::resourceOnTheCommandLine_data()
{
    QTest::addColumn<QString>("resource"); // %1: the port of a raw socket
    QTest::addColumn<QString>("problem");  // the red line at start; empty for none
    QTest::newRow("raw socket") << "TCPIP0::127.0.0.1::%1::SOCKET" << "";
    QTest::newRow("name that cannot be read")
        << "TCPIP0::127.0.0.1::0::SOCKET" << "'TCPIP0::127.0.0.1::0::SOCKET': '0' is not a port from 1 to 65535.";
    QTest::newRow("no resource name") << "5" << "'5' is no VISA resource name (it has no '::').";
}

// ovra-terminal --resource RESOURCE opens the GPIB/VISA tab with the name in the address field,
// as if typed there; a name that cannot be used stays in the field and the log says why.
void TestWindowLinks::resourceOnTheCommandLine()
{
    QFETCH(QString, resource);
    QFETCH(QString, problem);
    TcpPeer peer({{"ovra,HV,1\n"}});
    QVERIFY(peer.isListening());
    resource = resource.arg(peer.port());

    window->applyCommandLine({QStringLiteral("--ip"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("--resource"), resource});
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 1);
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > 0 && !picker->isScanning());
    QCOMPARE(picker->currentText(), resource);
    QCOMPARE(picker->currentAddress(), resource);
    if (problem.isEmpty()) {
        QVERIFY(logTexts(log()).isEmpty());
        query(QStringLiteral("*IDN?"));
        QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
        QCOMPARE(peer.received(), QByteArray("*IDN?\n"));
        QCOMPARE(logTexts(log()), (QStringList{"*IDN?", "ovra,HV,1"}));
    } else {
        QCOMPARE(logTexts(log()), QStringList{problem});
        QVERIFY(logContains(problem, Qt::red));
    }
}

// With the vendor VISA library chosen on the tab, a raw socket's resource name reaches the
// instrument through the library (its double), not on the built-in TCP link.
void TestWindowLinks::vendorVisaLibraryForEveryResource()
{
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(1);
    auto *picker = child<GpibPortComboBox>("gpibAddress");
    QTRY_VERIFY(picker->count() > 0 && !picker->isScanning());
    auto *vendor = child<QCheckBox>("preferVendorVisa");
    QCOMPARE(vendor->text(), QStringLiteral("Use the installed VISA library for all resources"));
    QVERIFY(!vendor->isChecked());
    QTest::mouseClick(vendor, Qt::LeftButton);
    QVERIFY(vendor->isChecked());
    picker->lineEdit()->selectAll();
    QTest::keyClicks(picker->lineEdit(), QStringLiteral("TCPIP0::127.0.0.1::5025::SOCKET"));

    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    QCOMPARE(logTexts(log()), (QStringList{"*IDN?", "ovra,HV SOCKET,LAN2,2.2"}));

    // A script takes the same way.
    QVERIFY(QMetaObject::invokeMethod(window, "startScript", Qt::DirectConnection,
                                      Q_ARG(QStringList, QStringList({"*idn?\tovra,HV SOCKET,.*", "STOP"}))));
    QVERIFY(waitForStatus(QStringLiteral("Script finished."), 10000));
    QCOMPARE(scriptEnd().color, QColor(Qt::darkGreen));
}

void TestWindowLinks::xportChoiceFillsHostField()
{
    // The dialog stays hidden: showing it would start a broadcast search.
    auto *dialog = window->findChild<DialogXport *>();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    const QString before = child<QLineEdit>("host")->text();
    emit dialog->accepted(QStringLiteral("127.0.0.42"));
    QCOMPARE(child<QLineEdit>("host")->text(), QStringLiteral("127.0.0.42"));
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 2);
    QVERIFY(before != QLatin1String("127.0.0.42"));
}

QTEST_MAIN(TestWindowLinks)
#include "tst_windowlinks.moc"
