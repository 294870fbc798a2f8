#include "doubles.h"
#include "ports/gpibportcombobox.h"

#include <QtTest>

// The GPIB address picker over both library doubles: GPIB listeners first, then the USB
// resources of the VISA double.
class TestGpibPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstShowScans();
    void popupRescans();

private:
    struct Report
    {
        QString error;
        int itemsAtEmission;
    };

    static QStringList items(const GpibPortComboBox &picker);
    static void record(GpibPortComboBox *picker, QList<Report> *reports);

    GpibDouble bus;
    VisaDouble visa;
};

namespace {
const QStringList usbItems{
    "USB0\tovra,HV USB,HV0001,2.2|USB0::0x1AB1::0x0E11::HV0001::INSTR",
    "USB0\tovra,HV USB,HV0002,2.2|USB0::0x1AB1::0x0E11::HV0002::INSTR",
    "USB1\t|USB1::0x0957::0x1755::QUIET::INSTR",
};
} // namespace

void TestGpibPicker::initTestCase()
{
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
    QVERIFY2(visa.load(), "the VISA library double is not on the library search path");
}

QStringList TestGpibPicker::items(const GpibPortComboBox &picker)
{
    QStringList list;
    for (int i = 0; i < picker.count(); ++i)
        list << picker.itemText(i) + '|' + picker.itemData(i).toString();
    return list;
}

void TestGpibPicker::record(GpibPortComboBox *picker, QList<Report> *reports)
{
    QObject::connect(picker, &GpibPortComboBox::errorOccurred, picker,
                     [picker, reports](const QString &error) {
                         reports->append(Report{error, picker->count()});
                     });
}

void TestGpibPicker::firstShowScans()
{
    bus.setBus("5=ovra,HV 5,1001,2.2;24579;9");
    GpibPortComboBox picker;
    QList<Report> reports;
    record(&picker, &reports);
    QCOMPARE(picker.count(), 0);
    QCOMPARE(picker.currentAddress(), QString());

    picker.show();
    QCOMPARE(items(picker), QStringList({"5\tovra,HV 5,1001,2.2|5", "9\t|9"}) + usbItems);
    QCOMPARE(picker.currentAddress(), QStringLiteral("5"));
    QCOMPARE(picker.maxVisibleItems(), 5);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().error, QStringLiteral("Error: Invalid GPIB address 24579 scanned"));
    QCOMPARE(reports.first().itemsAtEmission, 0);

    // A list that is not empty is kept when the widget is shown again.
    picker.hide();
    bus.clearCalls();
    picker.show();
    QCOMPARE(bus.calls(), QStringList());
    QCOMPARE(reports.size(), 1);
}

void TestGpibPicker::popupRescans()
{
    bus.setBus("5=ovra,HV 5,1001,2.2;9");
    GpibPortComboBox picker;
    QList<Report> reports;
    record(&picker, &reports);
    picker.show();
    QCOMPARE(reports.size(), 0);
    picker.setCurrentIndex(3);
    QCOMPARE(picker.currentAddress(), QStringLiteral("USB0::0x1AB1::0x0E11::HV0002::INSTR"));

    bus.setBus("24579;7=ovra,HV 7,1002,2.2");
    picker.showPopup();
    QCOMPARE(items(picker), QStringList{"7\tovra,HV 7,1002,2.2|7"} + usbItems);
    QCOMPARE(picker.currentAddress(), QStringLiteral("7"));
    QCOMPARE(picker.maxVisibleItems(), 4);
    // Reported before the old list of five items was replaced.
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().error, QStringLiteral("Error: Invalid GPIB address 24579 scanned"));
    QCOMPARE(reports.first().itemsAtEmission, 5);
    picker.hidePopup();
}

QTEST_MAIN(TestGpibPicker)
#include "tst_gpibpicker.moc"
