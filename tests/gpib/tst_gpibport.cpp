// SPDX-License-Identifier: GPL-3.0-or-later
#include "doubles.h"
#include "ports/ovragpibport.h"

#include <QElapsedTimer>
#include <QtTest>

// What only the GPIB link has, against the library double loaded through the search path: its
// call sequence and constants, the repeated write, the read inside the wait, the fixed 100 ms
// signal, and the bus scan. The contract all links share is proven in tst_portcontract.
class TestGpibPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and again for each data row, so every row starts with the
    // same three listeners and an empty call record.
    void init();
    // Also runs after each row, once the test's local ports are gone, so a device left online
    // fails the row that left it.
    void cleanup();

    void connectAndClose_data();
    void connectAndClose();
    void writeFraming_data();
    void writeFraming();
    void writeRetry_data();
    void writeRetry();
    void readAnswer_data();
    void readAnswer();
    void readyReadAfterWrite_data();
    void readyReadAfterWrite();
    void scanCallSequence();
    void scanResults_data();
    void scanResults();

private:
    GpibDouble bus;
};

void TestGpibPort::initTestCase()
{
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
}

void TestGpibPort::init()
{
    // Address 5 answers, 7 answers with blanks around its identity, and 9 listens but stays
    // silent.
    bus.setBus("5=ovra,HV 5,1001,2.2;7=  padded id  ;9");
    bus.clearCalls();
}

void TestGpibPort::cleanup()
{
    QCOMPARE(bus.devicesOnline(), 0);
}

void TestGpibPort::connectAndClose_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("calls");

    // The double ends an answer with two more bytes: the identity has 18 characters and ibrd
    // reports 20. The write counts 6, the five characters of the command and the line feed.
    QTest::newRow("primary address 5")
        << "5" << true
        << QStringList{"ibdev 0 5 0 10 1 0 -> 1", "ibconfig 0 4 1",
                       R"(ibwrt 1 "*IDN?\n" 6 -> 0x100)", "ibrd 1 32768 -> 20", "ibonl 1 0"};
    // ibconfig still follows the failed ibdev, but with no device held there is no ibwrt, ibrd or
    // ibonl after it.
    QTest::newRow("refused by the library")
        << "31" << false << QStringList{"ibdev 0 31 0 10 1 0 -> -1", "ibconfig 0 4 1"};
    // Text that is no number is turned down before the library is called, so the expected record
    // is empty. The next two rows expect the same.
    QTest::newRow("not a number") << "five" << false << QStringList();
    QTest::newRow("empty") << "" << false << QStringList();
    QTest::newRow("VISA resource name") << "USB0::0x1AB1::0x0E11::HV0001::INSTR" << false
                                        << QStringList();
}

// Closing twice takes the device offline once: by then its descriptor may belong to another
// device. A port that holds no device writes, reads and closes nothing on the bus.
void TestGpibPort::connectAndClose()
{
    QFETCH(QString, address);
    QFETCH(bool, connected);
    QFETCH(QStringList, calls);

    OvraGpibPort port(true);
    QCOMPARE(port.connectToPort(address), connected);
    port.write("*IDN?");
    // No wait comes before this read(), so read() has to fetch the answer from the bus itself; it
    // does so with the one ibrd in the expected calls.
    QCOMPARE(port.read(), connected ? QByteArray("ovra,HV 5,1001,2.2") : QByteArray());
    port.close();
    port.close();
    QCOMPARE(bus.calls(), calls);
}

void TestGpibPort::writeFraming_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("call");

    QTest::newRow("line feed appended") << QByteArray(":SYS:ERR?")
                                        << R"(ibwrt 1 ":SYS:ERR?\n" 10 -> 0x100)";
    // An empty command is not skipped: the line feed alone goes out, as one byte.
    QTest::newRow("empty command") << QByteArray() << R"(ibwrt 1 "\n" 1 -> 0x100)";
}

void TestGpibPort::writeFraming()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, call);

    OvraGpibPort port(true);
    QVERIFY(port.connectToPort("5"));
    // Drops the ibdev and ibconfig of connecting, so the comparison below sees the write alone.
    bus.clearCalls();
    port.write(command);
    QCOMPARE(bus.calls(), QStringList{call});
    port.close();
}

void TestGpibPort::writeRetry_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("complete") << QList<int>()
                              << QStringList{R"(ibwrt 1 "*IDN?\n" 6 -> 0x100)"};
    // 0x2100 contains the 0x100 bit and is repeated all the same. The link must therefore compare
    // the whole status with 0x100; testing the single bit would lose this repeat.
    QTest::newRow("complete with END") << QList<int>{0x2100}
                                       << QStringList{R"(ibwrt 1 "*IDN?\n" 6 -> 0x2100)",
                                                      R"(ibwrt 1 "*IDN?\n" 6 -> 0x100)"};
    QTest::newRow("error") << QList<int>{0x8000}
                           << QStringList{R"(ibwrt 1 "*IDN?\n" 6 -> 0x8000)",
                                          R"(ibwrt 1 "*IDN?\n" 6 -> 0x100)"};
    // The limit is one repeat: two failures give two ibwrt calls and no third.
    QTest::newRow("second failure not retried")
        << QList<int>{0x8000, 0x8000}
        << QStringList{R"(ibwrt 1 "*IDN?\n" 6 -> 0x8000)", R"(ibwrt 1 "*IDN?\n" 6 -> 0x8000)"};
}

void TestGpibPort::writeRetry()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, calls);

    OvraGpibPort port(true);
    QVERIFY(port.connectToPort("5"));
    bus.clearCalls();
    // Each ibwrt takes one queued status. When the queue is empty the double reports 0x100, which
    // is why the repeat succeeds in the rows that queue a single status.
    for (int status : statuses)
        bus.queueWriteStatus(status);
    port.write("*IDN?");
    QCOMPARE(bus.calls(), calls);
    // Only the rows with a repeat have a gap to measure. The repeat must come at least 20,000 µs,
    // that is 20 ms, after the first write.
    if (calls.size() == 2)
        QVERIFY2(bus.lastWriteGapUs() >= 20000, qPrintable(QString::number(bus.lastWriteGapUs())));
    port.close();
}

void TestGpibPort::readAnswer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("readCall");

    QTest::newRow("line end trimmed") << "5" << QByteArray("ovra,HV 5,1001,2.2")
                                      << "ibrd 1 32768 -> 20";
    // The 13 characters set for address 7 and the two line end bytes make 15. Both the blanks and
    // the line end are gone from the answer, while the blank inside the identity stays.
    QTest::newRow("blanks trimmed at both ends") << "7" << QByteArray("padded id")
                                                 << "ibrd 1 32768 -> 15";
    QTest::newRow("silent listener") << "9" << QByteArray() << "ibrd 1 32768 -> 0";
}

// The wait reads the answer from the bus, once; read() then gives it without another bus read.
void TestGpibPort::readAnswer()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, answer);
    QFETCH(QString, readCall);

    OvraGpibPort port(true);
    QVERIFY(port.connectToPort(address));
    port.write("*IDN?");
    bus.clearCalls();
    // A silent listener makes the wait return false, but the bus is still read once, as the
    // expected call with 0 bytes shows.
    QCOMPARE(port.waitForReadyRead(1000), !answer.isEmpty());
    QCOMPARE(bus.calls(), QStringList{readCall});
    QCOMPARE(port.read(), answer);
    // Reading does not use up the answer: until the next write, a second read() gives the same
    // bytes.
    QCOMPARE(port.read(), answer);
    QCOMPARE(bus.calls(), QStringList{readCall});
    QCOMPARE(port.result(), QString());
    port.close();
}

void TestGpibPort::readyReadAfterWrite_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::newRow("signal-driven") << false;
    QTest::newRow("synchronous") << true;
}

// Signal-driven use is told 100 ms after each write, answer or not; synchronous use waits the
// same 100 ms in waitForReadyRead() and is told nothing.
void TestGpibPort::readyReadAfterWrite()
{
    QFETCH(bool, synchronous);

    OvraGpibPort port(synchronous);
    QSignalSpy readyRead(&port, &OvraBasePort::readyRead);
    // Address 9 never answers, so the signal seen below cannot depend on data having arrived.
    QVERIFY(port.connectToPort("9"));
    QElapsedTimer clock;
    clock.start();
    port.write(":VOLT 10");
    if (synchronous) {
        // The time-out of 0 does not shorten the wait: the fixed 100 ms pass even so, and the
        // result is false because nothing was read.
        QVERIFY(!port.waitForReadyRead(0));
        QVERIFY(clock.elapsed() >= 100);
        // Runs the event loop well past the 100 ms, so that a signal sent late by mistake would
        // still be counted.
        QTest::qWait(300);
        QCOMPARE(readyRead.count(), 0);
    } else {
        QVERIFY(readyRead.wait(2000));
        QVERIFY(clock.elapsed() >= 100);
        QCOMPARE(readyRead.count(), 1);
    }
    port.close();
}

void TestGpibPort::scanCallSequence()
{
    bus.setBus("5=ovra,A;9");
    // Filled beforehand to prove that findListener() clears the caller's text when the scan meets
    // no error.
    QString error = QStringLiteral("left over");
    const ListenerList listeners = OvraGpibPort::findListener(&error);
    QCOMPARE(error, QString());
    QCOMPARE(listeners.size(), 2);

    QStringList addresses;
    // The scan offers the addresses 1 to 30 and closes the list with 65535. Address 0 is not
    // offered.
    for (int address = 1; address <= 30; ++address)
        addresses << QString::number(address);
    addresses << QStringLiteral("65535");
    // The board is taken offline before the first listener is opened, and each device before the
    // next one. That is why both listeners get descriptor 1. The first answer has 6 characters and
    // two line end bytes, hence 8.
    const QStringList expected{
        "SendIFC 0",
        "FindLstn 0 " + addresses.join(',') + " 30 -> 2",
        "ibonl 0 0",
        "ibdev 0 5 0 10 1 0 -> 1",
        "ibconfig 0 4 1",
        R"(ibwrt 1 "*IDN?\n" 6 -> 0x100)",
        "ibrd 1 32768 -> 8",
        "ibonl 1 0",
        "ibdev 0 9 0 10 1 0 -> 1",
        "ibconfig 0 4 1",
        R"(ibwrt 1 "*IDN?\n" 6 -> 0x100)",
        "ibrd 1 32768 -> 0",
        "ibonl 1 0",
    };
    QCOMPARE(bus.calls(), expected);
}

void TestGpibPort::scanResults_data()
{
    QTest::addColumn<QByteArray>("busText");
    QTest::addColumn<QStringList>("listeners");
    QTest::addColumn<QString>("error");

    QTest::newRow("identities and a silent listener")
        << QByteArray("5=ovra,A,1,1.0;9;12=ovra,B,2,1.0")
        << QStringList{"5|ovra,A,1,1.0", "9|", "12|ovra,B,2,1.0"} << QString();
    // The errors are appended to one string with nothing between them, so the expected text runs
    // on. A refused address does not end the scan: 7, which follows both, is still found.
    QTest::newRow("secondary addresses run together")
        << QByteArray("3=ovra,C;24579;25091;7=ovra,D") << QStringList{"3|ovra,C", "7|ovra,D"}
        << "Error: Invalid GPIB address 24579 scannedError: Invalid GPIB address 25091 scanned";
    // Address 0 is on the bus here but is missing from the probed addresses, so it gives neither a
    // listener nor an error.
    QTest::newRow("address 0 not probed") << QByteArray("0=board;4=ovra,E")
                                          << QStringList{"4|ovra,E"} << QString();
    // A bus without listeners is no error: the list and the error text both stay empty.
    QTest::newRow("empty bus") << QByteArray() << QStringList() << QString();
}

void TestGpibPort::scanResults()
{
    QFETCH(QByteArray, busText);
    QFETCH(QStringList, listeners);
    QFETCH(QString, error);

    bus.setBus(busText);
    QString scanError;
    QStringList found;
    for (const Listener &listener : OvraGpibPort::findListener(&scanError))
        found << listener.address + '|' + listener.description;
    QCOMPARE(found, listeners);
    QCOMPARE(scanError, error);
}

// The link needs no window, but the signal-driven rows need an event loop; this macro creates a
// QCoreApplication for it.
QTEST_GUILESS_MAIN(TestGpibPort)
#include "tst_gpibport.moc"
