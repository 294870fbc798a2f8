// SPDX-License-Identifier: GPL-3.0-or-later
#include "doubles.h"
#include "ports/ovravisaport.h"

#include <QtTest>

#include <memory>

// What only the VISA link has, against the VISA library double (two USB instruments that answer,
// one silent USB instrument, one network instrument) loaded through the search path: its call
// sequence and read time-out, the addresses it serves, and the resource scan. Session numbers are
// the double's: the resource manager is 100, the instrument opened next 101. The contract all
// links share is proven in tst_portcontract.
class TestVisaPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void visaAddress_data();
    void visaAddress();
    void exchange_data();
    void exchange();
    void unknownResource();
    void scanFindsUsbInstruments();
    void scanEndsWhenAbandoned();

private:
    VisaDouble visa;
};

namespace {
const QString first = QStringLiteral("USB0::0x1AB1::0x0E11::HV0001::INSTR");
const QString quiet = QStringLiteral("USB1::0x0957::0x1755::QUIET::INSTR");
} // namespace

void TestVisaPort::initTestCase()
{
    QVERIFY2(visa.load(), "the VISA library double is not on the library search path");
}

void TestVisaPort::init()
{
    visa.reset();
    visa.clearCalls();
}

// Every session the links opened is closed again, the resource manager's included.
void TestVisaPort::cleanup()
{
    QCOMPARE(visa.openSessions(), 0);
}

void TestVisaPort::visaAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("visa");

    QTest::newRow("USB resource") << "USB0::0x1234::0x5678::INSTR" << true;
    QTest::newRow("lower case goes to GPIB") << "usb0::0x1234::0x5678::INSTR" << false;
    QTest::newRow("primary address") << "5" << false;
    QTest::newRow("GPIB resource name") << "GPIB0::5::INSTR" << false;
    QTest::newRow("empty") << "" << false;
}

void TestVisaPort::visaAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, visa);
    QCOMPARE(OvraVisaPort::isVisaAddress(address), visa);
}

void TestVisaPort::exchange_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("signal-driven") << false << first << QByteArray("ovra,HV USB,HV0001,2.2\n");
    QTest::newRow("synchronous") << true << first << QByteArray("ovra,HV USB,HV0001,2.2\n");
    QTest::newRow("silent instrument") << false << quiet << QByteArray();
}

void TestVisaPort::exchange()
{
    QFETCH(bool, synchronous);
    QFETCH(QString, resource);
    QFETCH(QByteArray, answer);

    auto port = std::make_unique<OvraVisaPort>(synchronous);
    QSignalSpy readyRead(port.get(), &OvraBasePort::readyRead);
    QVERIFY(port->connectToPort(resource));
    port->write("*IDN?");
    if (synchronous)
        QCOMPARE(port->waitForReadyRead(0), !answer.isEmpty());
    else
        QVERIFY(readyRead.wait(2000));
    QCOMPARE(port->read(), answer);
    QCOMPARE(port->result(), QString());
    QCOMPARE(port->errorString(), QString());
    port->close();
    port->close();
    port.reset();
    QCOMPARE(readyRead.count(), synchronous ? 0 : 1);

    const QStringList expected{
        "viOpenDefaultRM -> 100",
        "viOpen 100 " + resource + " 0 0 -> 101",
        "viSetAttribute 101 0x3FFF001A 500",
        R"(viWrite 101 "*IDN?" 5)",
        QStringLiteral("viRead 101 2048 -> %1").arg(answer.size()),
        "viClose 101",
        "viClose 100",
    };
    QCOMPARE(visa.calls(), expected);
}

// A resource that cannot be opened leaves the port closed; a command written anyway still ends
// in readyRead() and an empty answer, and nothing reaches the library but the attempt to open.
void TestVisaPort::unknownResource()
{
    OvraVisaPort port(false);
    QSignalSpy readyRead(&port, &OvraBasePort::readyRead);
    QVERIFY(!port.connectToPort("USB0::0x9999::0x9999::NONE::INSTR"));
    QCOMPARE(port.errorString(),
             QStringLiteral("VISA resource 'USB0::0x9999::0x9999::NONE::INSTR' not found."));
    port.write("*IDN?");
    QVERIFY(readyRead.wait(2000));
    QCOMPARE(port.read(), QByteArray());
    port.close();
    QCOMPARE(visa.calls(), (QStringList{"viOpenDefaultRM -> 100",
                                        "viOpen 100 USB0::0x9999::0x9999::NONE::INSTR 0 0 -> 0"}));
}

void TestVisaPort::scanFindsUsbInstruments()
{
    QStringList found;
    for (const Listener &listener : OvraVisaPort::findListener())
        found << listener.address + '|' + listener.description;
    QCOMPARE(found, (QStringList{first + "|ovra,HV USB,HV0001,2.2",
                                 "USB0::0x1AB1::0x0E11::HV0002::INSTR|ovra,HV USB,HV0002,2.2",
                                 quiet + '|'}));
    const QStringList calls = visa.calls();
    QVERIFY(calls.contains("viFindRsrc 100 USB?*INSTR -> 3"));
    QCOMPARE(calls.filter("viSetAttribute").size(), 3);
    QCOMPARE(calls.filter("0x3FFF001A 500").size(), 3);
}

// A scan whose starter abandons it (the picker, when a script takes the bus) ends after the
// instrument it is asking: the others are not opened.
void TestVisaPort::scanEndsWhenAbandoned()
{
    int asked = 0;
    const ListenerList found = OvraVisaPort::findListener([&asked] { return asked++ > 0; });
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().address, first);
    QCOMPARE(visa.calls().filter(QStringLiteral("viOpen 100 ")).size(), 1);
}

QTEST_GUILESS_MAIN(TestVisaPort)
#include "tst_visaport.moc"
