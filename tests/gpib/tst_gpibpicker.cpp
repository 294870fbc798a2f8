// SPDX-License-Identifier: GPL-3.0-or-later
#include "doubles.h"
#include "ports/gpibportcombobox.h"

#include <QStandardItemModel>
#include <QtTest>

// The GPIB address picker over both library doubles: GPIB listeners first, then the USB
// resources of the VISA double. The scans run in the background; the window's thread only starts
// them and takes their lists.
class TestGpibPicker : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the test slots. When it fails, Qt Test runs none of them, so
    // a missing double is reported once rather than as a failure in each test.
    void initTestCase();
    void firstShowScans();
    void popupShowsLastListThenNewOne_data();
    void popupShowsLastListThenNewOne();
    void scanIsNotStartedTwice();
    void destroyingDuringScanAbandonsIt();
    void busInUseKeepsLastList();
    void busTakenDuringScanDropsIt();

private:
    // One errorOccurred() with the list as it stood at that moment. A QSignalSpy keeps only the
    // signal's arguments, so it could not show whether the error came before or after the list was
    // replaced.
    struct Report
    {
        QString error;
        QStringList itemsAtEmission;
    };

    static QStringList items(const GpibPortComboBox &picker);
    static void record(GpibPortComboBox *picker, QList<Report> *reports);
    static bool lastLineIsState(const GpibPortComboBox &picker, const QString &text);
    // Counts the ibdev calls recorded since the last clearCalls(). A scan opens each listener it
    // asks with one ibdev, so this tells how far the scan has got.
    int listenersAsked() const;
    static QByteArray silentBus(int listeners);

    // Shared by all tests and not reset between them. Each test therefore sets its own bus text
    // before it creates a picker, and clears the recorded calls where it compares or counts them
    // from a given point.
    GpibDouble bus;
    VisaDouble visa;
};

namespace {
// In the form items() gives: the display text, a bar, then the address. The display text holds the
// part of the resource name before the first "::", a tab and the identity; the silent instrument
// keeps the tab with nothing after it.
const QStringList usbItems{
    "USB0\tovra,HV USB,HV0001,2.2|USB0::0x1AB1::0x0E11::HV0001::INSTR",
    "USB0\tovra,HV USB,HV0002,2.2|USB0::0x1AB1::0x0E11::HV0002::INSTR",
    "USB1\t|USB1::0x0957::0x1755::QUIET::INSTR",
};
const QString busInUseText = QStringLiteral("Not scanned: the bus is in use by a script or a command.");
// An upper limit only: the waits return as soon as the signal comes or the condition holds.
const int scanWaitMs = 30000;
} // namespace

void TestGpibPicker::initTestCase()
{
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
    QVERIFY2(visa.load(), "the VISA library double is not on the library search path");
}

QStringList TestGpibPicker::items(const GpibPortComboBox &picker)
{
    QStringList list;
    // Item data that is null becomes an empty string, so the state line of an open drop-down would
    // appear here as its text followed by a bare bar.
    for (int i = 0; i < picker.count(); ++i)
        list << picker.itemText(i) + '|' + picker.itemData(i).toString();
    return list;
}

void TestGpibPicker::record(GpibPortComboBox *picker, QList<Report> *reports)
{
    QObject::connect(picker, &GpibPortComboBox::errorOccurred, picker,
                     [picker, reports](const QString &error) {
                         reports->append(Report{error, items(*picker)});
                     });
}

// The open drop-down's last line tells the scan's state: shown, without address, not choosable.
bool TestGpibPicker::lastLineIsState(const GpibPortComboBox &picker, const QString &text)
{
    const int last = picker.count() - 1;
    const auto *model = qobject_cast<const QStandardItemModel *>(picker.model());
    // The order of the tests matters: an empty picker gives last = -1, and the model is null if it
    // is not a QStandardItemModel, so both are ruled out before item(last) is dereferenced.
    return last >= 0 && picker.itemText(last) == text && picker.itemData(last).isNull() && model
           && !(model->item(last)->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

int TestGpibPicker::listenersAsked() const
{
    return int(bus.calls().filter(QRegularExpression("^ibdev ")).size());
}

QByteArray TestGpibPicker::silentBus(int listeners)
{
    QByteArray text;
    // Entries without "=" are listeners that give no identity: 3 gives "1;2;3". A scan probes the
    // addresses 1 to 30, so 30 is the largest useful count.
    for (int address = 1; address <= listeners; ++address)
        text += (address > 1 ? ";" : "") + QByteArray::number(address);
    return text;
}

void TestGpibPicker::firstShowScans()
{
    // One listener that answers, one address the scan must refuse and one silent listener. The bus
    // must be set before show(), which starts the scan.
    bus.setBus("5=ovra,HV 5,1001,2.2;24579;9");
    GpibPortComboBox picker;
    QSignalSpy finished(&picker, &GpibPortComboBox::scanFinished);
    QList<Report> reports;
    record(&picker, &reports);
    // Creating the picker does not fill it; only showing it starts a scan.
    QCOMPARE(picker.count(), 0);
    QCOMPARE(picker.currentAddress(), QString());

    picker.show();
    QVERIFY(picker.isScanning());
    QCOMPARE(picker.toolTip(), QStringLiteral("Scanning the GPIB bus..."));
    QVERIFY(finished.wait(scanWaitMs));
    QVERIFY(!picker.isScanning());
    // The refused 24579 is left out and the silent 9 stays, without an identity: 2 GPIB items and
    // 3 USB items make the 5 visible lines checked below.
    QCOMPARE(items(picker), QStringList({"5\tovra,HV 5,1001,2.2|5", "9\t|9"}) + usbItems);
    QCOMPARE(picker.currentAddress(), QStringLiteral("5"));
    QCOMPARE(picker.maxVisibleItems(), 5);
    QCOMPARE(picker.toolTip(), QString());
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().error, QStringLiteral("Error: Invalid GPIB address 24579 scanned"));
    // The list was still empty when the error was emitted, so the error comes before the new items
    // are filled in.
    QCOMPARE(reports.first().itemsAtEmission, QStringList());

    // A list that is not empty is kept when the widget is shown again.
    picker.hide();
    bus.clearCalls();
    picker.show();
    QVERIFY(!picker.isScanning());
    QCOMPARE(bus.calls(), QStringList());
    QCOMPARE(reports.size(), 1);
}

void TestGpibPicker::popupShowsLastListThenNewOne_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("addressAfterScan");
    // The old list is 5, 9, HV0001, HV0002, QUIET, so index 3 is an instrument that the second
    // scan finds again. Index 0 is address 5, which the new bus lacks, so the choice falls to the
    // new first item, 7.
    QTest::newRow("choice still listed") << 3 << "USB0::0x1AB1::0x0E11::HV0002::INSTR";
    QTest::newRow("choice gone, first item chosen") << 0 << "7";
}

void TestGpibPicker::popupShowsLastListThenNewOne()
{
    QFETCH(int, chosen);
    QFETCH(QString, addressAfterScan);
    bus.setBus("5=ovra,HV 5,1001,2.2;9");
    GpibPortComboBox picker;
    QSignalSpy finished(&picker, &GpibPortComboBox::scanFinished);
    QList<Report> reports;
    record(&picker, &reports);
    picker.show();
    QVERIFY(finished.wait(scanWaitMs));
    const QStringList oldItems = items(picker);
    picker.setCurrentIndex(chosen);
    const QString chosenAddress = picker.currentAddress();

    // The new bus has a silent listener, so its scan is still running while we look.
    bus.setBus("24579;7=ovra,HV 7,1002,2.2;12");
    picker.showPopup();
    QVERIFY(picker.isScanning());
    // Compared only over the old length, because the open drop-down carries the state line behind
    // the old items: 5 + 1 = 6 lines.
    QCOMPARE(items(picker).mid(0, oldItems.size()), oldItems);
    QCOMPARE(picker.count(), oldItems.size() + 1);
    QVERIFY(lastLineIsState(picker, QStringLiteral("Scanning the GPIB bus...")));
    QCOMPARE(picker.currentAddress(), chosenAddress);

    QVERIFY(finished.wait(scanWaitMs));
    QCOMPARE(items(picker), QStringList({"7\tovra,HV 7,1002,2.2|7", "12\t|12"}) + usbItems);
    QCOMPARE(picker.currentAddress(), addressAfterScan);
    QCOMPARE(picker.maxVisibleItems(), 5);
    // Reported before the old list was replaced.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().error, QStringLiteral("Error: Invalid GPIB address 24579 scanned"));
    QCOMPARE(reports.first().itemsAtEmission.mid(0, oldItems.size()), oldItems);
    picker.hidePopup();
    // Closing the drop-down must leave no state line behind: 2 GPIB and 3 USB items remain.
    QCOMPARE(picker.count(), 5);
}

void TestGpibPicker::scanIsNotStartedTwice()
{
    bus.setBus(silentBus(2));
    GpibPortComboBox picker;
    QSignalSpy finished(&picker, &GpibPortComboBox::scanFinished);
    bus.clearCalls();
    picker.show();
    QVERIFY(picker.isScanning());
    // An explicit update and two openings of the drop-down all fall into the running scan and must
    // join it instead of starting another.
    picker.updatePortList();
    picker.showPopup();
    picker.hidePopup();
    picker.showPopup();
    QVERIFY(finished.wait(scanWaitMs));
    // Delivers whatever is still queued, so that a second scanFinished() would be counted below.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(bus.calls().filter(QRegularExpression("^FindLstn ")).size(), 1);
    QCOMPARE(listenersAsked(), 2);
    picker.hidePopup();
}

void TestGpibPicker::destroyingDuringScanAbandonsIt()
{
    // As when the window is closed while a long scan runs.
    bus.setBus(silentBus(30));
    auto *picker = new GpibPortComboBox;
    picker->show();
    QVERIFY(picker->isScanning());
    // Makes sure the scan is already asking listeners; deleting earlier might only test a scan
    // that had not reached the bus.
    QTRY_VERIFY_WITH_TIMEOUT(listenersAsked() >= 1, scanWaitMs);
    delete picker;

    // The scan went no further than the listener it was asking, and left the bus clean.
    const QStringList callsAtEnd = bus.calls();
    QVERIFY2(listenersAsked() < 30, qPrintable(callsAtEnd.join('\n')));
    QCOMPARE(bus.devicesOnline(), 0);
    // Time for a worker that outlived the picker to show itself. The calls noted straight after
    // delete must be the final ones, so the destructor may not return while the scan still uses
    // the library.
    QTest::qWait(400);
    QCOMPARE(bus.calls(), callsAtEnd);
}

void TestGpibPicker::busInUseKeepsLastList()
{
    bus.setBus("5=ovra,HV 5,1001,2.2");
    GpibPortComboBox picker;
    QSignalSpy finished(&picker, &GpibPortComboBox::scanFinished);
    picker.show();
    QVERIFY(finished.wait(scanWaitMs));
    const QStringList lastList = items(picker);
    // The list is 5, HV0001, HV0002, QUIET, so this picks HV0002. A choice other than the first
    // shows below that the index is kept and not set back to 0.
    picker.setCurrentIndex(2);

    picker.setBusInUse(true);
    QVERIFY(picker.isBusInUse());
    QCOMPARE(picker.toolTip(), busInUseText);
    // A different bus, so that a scan started by mistake would change the list as well as the
    // recorded calls.
    bus.setBus("7=ovra,HV 7,1002,2.2");
    bus.clearCalls();
    visa.clearCalls();
    picker.showPopup();
    QVERIFY(!picker.isScanning());
    QCOMPARE(items(picker).mid(0, lastList.size()), lastList);
    QVERIFY(lastLineIsState(picker, busInUseText));
    // The explicit update is held back too, not only the one that opening the drop-down asks for.
    picker.updatePortList();
    QVERIFY(!picker.isScanning());
    picker.hidePopup();
    QCOMPARE(items(picker), lastList);
    QCOMPARE(picker.currentIndex(), 2);
    QCOMPARE(bus.calls(), QStringList());
    // A bus in use stops the whole scan, the USB resources included, although a script may be
    // using only one of the links.
    QCOMPARE(visa.calls(), QStringList());

    // Once the bus is free, opening the drop-down scans again.
    picker.setBusInUse(false);
    QCOMPARE(picker.toolTip(), QString());
    picker.showPopup();
    QVERIFY(picker.isScanning());
    QVERIFY(finished.wait(scanWaitMs));
    QCOMPARE(items(picker), QStringList{"7\tovra,HV 7,1002,2.2|7"} + usbItems);
    picker.hidePopup();
}

void TestGpibPicker::busTakenDuringScanDropsIt()
{
    bus.setBus("5=ovra,HV 5,1001,2.2");
    GpibPortComboBox picker;
    QSignalSpy finished(&picker, &GpibPortComboBox::scanFinished);
    QSignalSpy errors(&picker, &GpibPortComboBox::errorOccurred);
    picker.show();
    QVERIFY(finished.wait(scanWaitMs));
    const QStringList lastList = items(picker);

    // The 30 silent listeners keep the scan running long enough to be interrupted. The invalid
    // address at the end would cause an error report if the scan's result were used.
    bus.setBus(silentBus(30) + ";24579");
    bus.clearCalls();
    picker.showPopup();
    QTRY_VERIFY_WITH_TIMEOUT(listenersAsked() >= 1, scanWaitMs);
    picker.setBusInUse(true); // a script starts on the bus
    QVERIFY(lastLineIsState(picker, busInUseText));
    // scanFinished() comes for a dropped scan too, so whoever waits for it is not left hanging.
    QVERIFY(finished.wait(scanWaitMs));
    QVERIFY(listenersAsked() < 30);
    QCOMPARE(bus.devicesOnline(), 0);
    picker.hidePopup();
    // Neither the partial list nor its error gets through: the picker shows the list of the first
    // scan again.
    QCOMPARE(items(picker), lastList);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(picker.toolTip(), busInUseText);
}

// The picker is a widget and needs a QApplication, which this macro creates.
QTEST_MAIN(TestGpibPicker)
#include "tst_gpibpicker.moc"
