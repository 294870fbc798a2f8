// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/serialportcombobox.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

// The serial port picker rebuilds its list at every opening; the operator's choice must survive
// that. The system's own ports are listed too (whatever this machine has); the pseudo-terminals
// the test adds follow them.
class TestSerialPicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openingKeepsChoice_data();
    void openingKeepsChoice();
    void toolTipDescribesEachPort();

private:
    QStringList ptys;
    QList<int> descriptors;
};

void TestSerialPicker::initTestCase()
{
    for (int i = 0; i < 2; ++i) {
        int master = -1;
        int slave = -1;
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        ptys << QString::fromLocal8Bit(::ttyname(slave));
        descriptors << master << slave;
    }
}

void TestSerialPicker::cleanupTestCase()
{
    for (int descriptor : qAsConst(descriptors))
        ::close(descriptor);
}

void TestSerialPicker::openingKeepsChoice_data()
{
    QTest::addColumn<int>("pty");
    QTest::newRow("first pseudo-terminal") << 0;
    QTest::newRow("second pseudo-terminal, last in the list") << 1;
}

void TestSerialPicker::openingKeepsChoice()
{
    QFETCH(int, pty);
    SerialPortComboBox picker;
    picker.addExtraPort(ptys.at(0));
    picker.addExtraPort(ptys.at(1));
    picker.show();
    picker.updatePortList(); // as the window does once it is up
    const int systemPorts = picker.count() - 2;
    picker.setCurrentIndex(systemPorts + pty);
    QCOMPARE(picker.currentAddress(), ptys.at(pty));

    for (int opening = 0; opening < 2; ++opening) {
        picker.showPopup();
        QCOMPARE(picker.currentAddress(), ptys.at(pty));
        picker.hidePopup();
    }
    QCOMPARE(picker.currentAddress(), ptys.at(pty));
    QCOMPARE(picker.count(), systemPorts + 2);
}

// The tool tip names the chosen port with its description and manufacturer as the serial library
// reports them, for the system's ports and for added ones alike.
void TestSerialPicker::toolTipDescribesEachPort()
{
    SerialPortComboBox picker;
    picker.addExtraPort(ptys.at(0));
    picker.showPopup();
    picker.hidePopup();
    QVERIFY(picker.count() >= 1);
    for (int i = 0; i < picker.count(); ++i) {
        picker.setCurrentIndex(i);
        const QSerialPortInfo info(picker.itemText(i));
        QCOMPARE(picker.toolTip(), QStringLiteral("%1 %2 (%3)").arg(info.portName(), info.description(), info.manufacturer()));
    }
    picker.setCurrentIndex(-1);
    QCOMPARE(picker.toolTip(), QStringLiteral("No serial port selected."));
}

QTEST_MAIN(TestSerialPicker)
#include "tst_serialpicker.moc"
