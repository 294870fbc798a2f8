// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/gpibportcombobox.h"
#include "ports/ovragpibport.h"
#include "ports/ovravisaport.h"

#include <QLibrary>
#include <QtTest>

// Neither a GPIB nor a VISA library on the search path: the links stay inert and the picker
// reports the loading problem at every scan.
class TestGpibNoLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gpibPortGivesTheLoadingProblem();
    // Qt Test pairs a slot with its "_data" slot by name and runs it once for each row.
    void gpibPortStaysInert_data();
    void gpibPortStaysInert();
    void scanRepeatsTheAttempt();
    void pickerReportsAtEveryScan();
    void visaPortIsInert_data();
    void visaPortIsInert();
};

namespace {
// Expected both as the logged critical message and as the error text, so the two must stay
// identical.
const QString missing = QStringLiteral("Error: Cannot load library ni4882.");
}

// Skipping here skips every test of the class: with a real library present, the loading would
// succeed and the expected messages would not come.
void TestGpibNoLibrary::initTestCase()
{
    for (const char *name : {"ni4882", "gpib", "visa", "rsvisa", "iovisa"}) {
        QLibrary library{QString::fromLatin1(name)};
        if (library.load())
            QSKIP("a GPIB or VISA library is installed on this machine");
    }
}

// The loading problem is the reason the link cannot be opened, for as long as it lasts.
void TestGpibNoLibrary::gpibPortGivesTheLoadingProblem()
{
    // Registered before the port exists, because the constructor already tries to load. An
    // expected message that never arrives fails the test.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(missing));
    OvraGpibPort port(false);
    QCOMPARE(port.errorString(), missing);
    QVERIFY(!port.connectToPort("5"));
    QVERIFY(!port.waitForConnected(1000));
    // The failed connection attempt must leave the loading problem in place, not replace it with a
    // general one.
    QCOMPARE(port.errorString(), missing);
}

void TestGpibNoLibrary::gpibPortStaysInert_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::newRow("signal-driven") << false;
    QTest::newRow("synchronous") << true;
}

// No library, so no call can reach one: nothing is written and nothing announced.
void TestGpibNoLibrary::gpibPortStaysInert()
{
    QFETCH(bool, synchronous);
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(missing));
    OvraGpibPort port(synchronous);
    QSignalSpy readyRead(&port, &OvraBasePort::readyRead);
    QVERIFY(!port.connectToPort("5"));
    port.write("*IDN?");
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), QString());
    port.close();
    // Runs the event loop for a while, so that a delayed or queued readyRead would be counted.
    QTest::qWait(300);
    QCOMPARE(readyRead.count(), 0);
}

void TestGpibNoLibrary::scanRepeatsTheAttempt()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each registration covers one message, so the second pass fails if the scan merely
        // remembers the first failure without logging it again.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(missing));
        QString error;
        QVERIFY(OvraGpibPort::findListener(&error).isEmpty());
        QCOMPARE(error, missing);
    }
}

void TestGpibNoLibrary::pickerReportsAtEveryScan()
{
    // One registration for each of the three scans below: first show, popup, second show.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(missing));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(missing));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(missing));
    GpibPortComboBox picker;
    QSignalSpy errors(&picker, &GpibPortComboBox::errorOccurred);
    QSignalSpy finished(&picker, &GpibPortComboBox::scanFinished);

    picker.show();
    // wait() sees only signals emitted after it is called, so the scan must finish from the event
    // loop and not inside show(). The same holds for the two scans below.
    QVERIFY(finished.wait());
    QCOMPARE(errors.count(), 1);
    picker.showPopup();
    QVERIFY(finished.wait());
    picker.hidePopup();
    QCOMPARE(errors.count(), 2);
    // An empty list is scanned again when the widget is shown again.
    picker.hide();
    picker.show();
    QVERIFY(finished.wait());
    QCOMPARE(errors.count(), 3);
    // qAsConst keeps the range loop from detaching the spy's list.
    for (const QList<QVariant> &arguments : qAsConst(errors))
        QCOMPARE(arguments.first().toString(), missing);
    QCOMPARE(picker.count(), 0);
    QCOMPARE(picker.currentAddress(), QString());
}

void TestGpibNoLibrary::visaPortIsInert_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::newRow("signal-driven") << false;
    QTest::newRow("synchronous") << true;
}

// Unlike the GPIB port, a signal-driven VISA port still announces readyRead after a write without
// a library, and the read then gives nothing. A synchronous one announces nothing.
void TestGpibNoLibrary::visaPortIsInert()
{
    QFETCH(bool, synchronous);
    OvraVisaPort port(synchronous);
    QSignalSpy readyRead(&port, &OvraBasePort::readyRead);
    QVERIFY(!port.connectToPort("USB0::0x1AB1::0x0E11::HV0001::INSTR"));
    QCOMPARE(port.errorString(), QStringLiteral("No VISA library is available."));
    QVERIFY(!port.waitForConnected(1000));
    port.write("*IDN?");
    if (synchronous) {
        // A zero time-out only polls; the pause after it gives a late signal time to appear.
        QVERIFY(!port.waitForReadyRead(0));
        QTest::qWait(300);
        QCOMPARE(readyRead.count(), 0);
    } else {
        QVERIFY(readyRead.wait(2000));
    }
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), QString());
    port.close();
    QVERIFY(OvraVisaPort::findListener().isEmpty());
}

// The picker is a widget and needs a full application object, so the guiless main of the other
// GPIB tests would not do.
QTEST_MAIN(TestGpibNoLibrary)
#include "tst_gpibnolibrary.moc"
