// SPDX-License-Identifier: GPL-3.0-or-later
// What only the VXI-11 link has, against ovra-sim playing a VXI-11 instrument on 127.0.0.1 (its
// portmapper on a free port): answers by END or term character, the instrument clearing after a
// time-out, its reasons for refusing a link, and an instrument that goes away.

#include "ports/answerexplanation.h"
#include "ports/ovravxi11port.h"
#include "simulator.h"

#include <QTcpServer>
#include <QtTest>

namespace {
const QByteArray identity("ovra Quellmark GmbH,HV-SIM,0,2.2.0\r\n");

QString addressOf(const Simulator &sim, const QString &device = QString())
{
    Vxi11Address address;
    address.host = QStringLiteral("127.0.0.1");
    address.portmapperPort = sim.portmapperPort();
    if (!device.isEmpty())
        address.device = device;
    return joinVxi11Address(address);
}

// The VXI-11 calls in the simulator's trace, in order ("create_link", "device_write", ...).
QStringList callsIn(const QString &trace)
{
    QStringList calls;
    for (const QString &line : trace.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("vxi11 ")) && !line.contains(QLatin1String("client")))
            calls << line.mid(6).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(':'));
    }
    return calls;
}
} // namespace

class TestVxi11Link : public QObject
{
    Q_OBJECT

private slots:
    void addressParts_data();
    void addressParts();
    void answers_data();
    void answers();
    void timeOutClearsTheDevice();
    void lateAnswer_data();
    void lateAnswer();
    void silentOpeningGivesUp();
    void instrumentGoesAway_data();
    void instrumentGoesAway();
    void cannotBeOpened_data();
    void cannotBeOpened();
};

void TestVxi11Link::addressParts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");

    QTest::newRow("host alone") << "192.0.2.5" << "192.0.2.5" << 111 << "inst0";
    QTest::newRow("portmapper port") << "127.0.0.1:40111" << "127.0.0.1" << 40111 << "inst0";
    QTest::newRow("device") << "scope.lan/gpib0,5" << "scope.lan" << 111 << "gpib0,5";
    QTest::newRow("IPv6 with port and device") << "[::1]:4111/inst1" << "::1" << 4111 << "inst1";
    QTest::newRow("port that is no number") << "host:abc" << "host" << 0 << "inst0";
}

// What the operator types, taken apart and joined again to the same address.
void TestVxi11Link::addressParts()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, device);

    const Vxi11Address split = splitVxi11Address(address);
    QCOMPARE(split.host, host);
    QCOMPARE(int(split.portmapperPort), port);
    QCOMPARE(split.device, device);
    if (port != 0) {
        const Vxi11Address again = splitVxi11Address(joinVxi11Address(split));
        QCOMPARE(again.host, host);
        QCOMPARE(int(again.portmapperPort), port);
        QCOMPARE(again.device, device);
    }
}

void TestVxi11Link::answers_data()
{
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("identity") << QStringList() << QByteArray(" *IDN? ") << identity;
    QTest::newRow("error query") << QStringList{"--error", "42"} << QByteArray(":SYS:ERR?") << QByteArray("42,0,0,0\r\n");
    // Without a line end only the END flag closes the answer.
    QTest::newRow("answer without line end") << QStringList{"--no-line-end"} << QByteArray("*IDN?")
                                             << identity.left(identity.size() - 2);
}

// Both uses: the answer as the instrument sent it; the command reached it trimmed, with a line
// feed and END; closing ends the link on the instrument.
void TestVxi11Link::answers()
{
    QFETCH(QStringList, simOptions);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);

    for (const bool synchronous : {true, false}) {
        Simulator sim;
        QVERIFY(sim.start(QStringList{"--vxi11", "0", "--portmapper", "0", "--log"} + simOptions));
        OvraVxi11Port port(synchronous);
        QSignalSpy ready(&port, &OvraBasePort::readyRead);
        QVERIFY(port.connectToPort(addressOf(sim)));
        if (synchronous) {
            QVERIFY2(port.waitForConnected(5000), qPrintable(port.errorString()));
            port.write(command);
            QVERIFY(port.waitForReadyRead(2000));
        } else {
            port.write(command); // held until the link stands
            QVERIFY(ready.wait(5000));
        }
        QCOMPARE(port.read(), answer);
        QCOMPARE(port.outcome(), OvraBasePort::Outcome::Answered);
        QCOMPARE(port.result(), QString());
        port.close();
        QTRY_VERIFY(callsIn(sim.trace()).contains(QStringLiteral("destroy_link")));
        const QString trace = sim.trace();
        QVERIFY2(trace.contains(QStringLiteral("device_write %1 bytes, END: %2\\n")
                                    .arg(command.trimmed().size() + 1)
                                    .arg(QString::fromLatin1(command.trimmed()))),
                 qPrintable(trace));
        QCOMPARE(callsIn(trace), (QStringList{"create_link", "device_write", "device_read", "destroy_link"}));
    }
}

// A command the instrument does not answer: the wait ends with what came (nothing); before the
// next command what the instrument has of a late answer is read, then it is cleared; before the
// link ends it is cleared.
void TestVxi11Link::timeOutClearsTheDevice()
{
    Simulator sim;
    QVERIFY(sim.start({"--vxi11", "0", "--portmapper", "0", "--log", "--silent"}));
    OvraVxi11Port port(true);
    QVERIFY(port.connectToPort(addressOf(sim)));
    QVERIFY(port.waitForConnected(5000));
    QElapsedTimer clock;
    clock.start();
    port.write("*IDN?");
    QVERIFY(!port.waitForReadyRead(500));
    QVERIFY2(clock.elapsed() < 3 * 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(port.outcome(), OvraBasePort::Outcome::TimedOut);
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), QString());
    port.write("*IDN?");
    QVERIFY(!port.waitForReadyRead(300));
    port.close();
    QTRY_VERIFY(callsIn(sim.trace()).contains(QStringLiteral("destroy_link")));
    QCOMPARE(callsIn(sim.trace()),
             (QStringList{"create_link", "device_write", "device_read", "device_read", "device_clear",
                          "device_write", "device_read", "device_clear", "destroy_link"}));
}

void TestVxi11Link::lateAnswer_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<int>("pauseMs");          // between the end of the first exchange and the next
    QTest::addColumn<QByteArray>("firstRead"); // what read() gives for the first command, if fixed
    QTest::addColumn<QByteArray>("dropped");   // droppedBeforeCommand() of the second, synchronous

    const QByteArray half = identity.left(identity.size() / 2);
    const QByteArray rest = identity.mid(identity.size() / 2);
    QTest::newRow("synchronous, the rest came before the next command") << true << 600 << half << rest;
    QTest::newRow("synchronous, the rest still under way") << true << 0 << half << QByteArray();
    // Signal-driven reading goes on in slices: the first half is the first exchange's or, when
    // its slice ends after the next write(), dropped.
    QTest::newRow("signal-driven, the next command before the rest") << false << 0 << QByteArray() << QByteArray();
}

// The instrument gives half of its answer at once, the rest (with its END) 1.2 s later; the first
// wait is 1 s. The second command gets its own answer; of the first, what came late is shown as
// dropped, and what had not come is cleared on the instrument.
void TestVxi11Link::lateAnswer()
{
    QFETCH(bool, synchronous);
    QFETCH(int, pauseMs);
    QFETCH(QByteArray, firstRead);
    QFETCH(QByteArray, dropped);

    Simulator sim;
    QVERIFY(sim.start({"--vxi11", "0", "--portmapper", "0", "--split-answer", "1200"}));
    OvraVxi11Port port(synchronous);
    QSignalSpy ready(&port, &OvraBasePort::readyRead);
    QVERIFY(port.connectToPort(addressOf(sim)));
    QVERIFY(port.waitForConnected(5000));
    port.write("*IDN?");
    if (synchronous)
        QVERIFY(!port.waitForReadyRead(1000));
    else
        QTest::qWait(1000);
    QCOMPARE(port.outcome(), OvraBasePort::Outcome::TimedOut);
    if (!firstRead.isEmpty()) {
        QCOMPARE(port.read(), firstRead);
        // What the log says of it: no END came, and no line feed.
        QCOMPARE(explainIncompleteAnswer(port.read(), port.answerEnd()),
                 QStringLiteral("%1 bytes, the answer did not end: '%2'.")
                     .arg(firstRead.size())
                     .arg(QString::fromLatin1(firstRead)));
    }
    QTest::qWait(pauseMs);

    const QByteArray first = port.read();
    port.write("*IDN?");
    if (synchronous) {
        QVERIFY(port.waitForReadyRead(3000));
    } else {
        ready.clear();
        QVERIFY(ready.wait(3000));
    }
    QCOMPARE(port.read(), identity);
    QCOMPARE(port.outcome(), OvraBasePort::Outcome::Answered);
    if (synchronous)
        QCOMPARE(port.droppedBeforeCommand().join(), dropped);
    QVERIFY(identity.startsWith(first + port.droppedBeforeCommand().join()));
    // Nothing of the first answer is left to pass for a third command's.
    port.write("*IDN?");
    if (synchronous) {
        QVERIFY(port.waitForReadyRead(3000));
    } else {
        ready.clear();
        QVERIFY(ready.wait(3000));
    }
    QCOMPARE(port.read(), identity);
    port.close();
}

// Signal-driven, a portmapper that takes the connection and never answers: the opening is given
// up after 30 s with the reason, and the connection is closed; the command never went out.
void TestVxi11Link::silentOpeningGivesUp()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    OvraVxi11Port port(false);
    QVERIFY(port.connectToPort(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort())));
    port.write("*IDN?");
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!port.errorString().isEmpty(), 40000);
    QCOMPARE(port.errorString(), QStringLiteral("no answer from 127.0.0.1 within 30 s"));
    QVERIFY2(clock.elapsed() >= 29000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(port.result(), QStringLiteral("Communication error."));
    QTcpSocket *accepted = silent.nextPendingConnection();
    QVERIFY(accepted);
    QTRY_COMPARE(accepted->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!accepted->readAll().isEmpty()); // the question for the port went out
    port.close();
}

void TestVxi11Link::instrumentGoesAway_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::newRow("synchronous") << true;
    QTest::newRow("signal-driven") << false;
}

// The instrument is switched off after an answer: the next exchange ends as a lost link, with
// the reason, within its wait.
void TestVxi11Link::instrumentGoesAway()
{
    QFETCH(bool, synchronous);
    Simulator sim;
    QVERIFY(sim.start({"--vxi11", "0", "--portmapper", "0"}));
    OvraVxi11Port port(synchronous);
    QVERIFY(port.connectToPort(addressOf(sim)));
    QVERIFY(port.waitForConnected(5000));
    port.write("*IDN?");
    if (synchronous) {
        QVERIFY(port.waitForReadyRead(2000));
    } else {
        QSignalSpy ready(&port, &OvraBasePort::readyRead);
        QVERIFY(ready.wait(2000));
    }
    sim.kill();
    QElapsedTimer clock;
    clock.start();
    port.write("*IDN?");
    if (synchronous)
        QVERIFY(!port.waitForReadyRead(1000));
    else
        QTest::qWait(1000);
    QVERIFY2(clock.elapsed() < 3 * 1000 + 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(port.outcome(), OvraBasePort::Outcome::LinkLost);
    QCOMPARE(port.read(), QByteArray());
    QVERIFY2(port.errorString().contains(QStringLiteral("127.0.0.1 closed the connection.")),
             qPrintable(port.errorString()));
    port.close();
    port.close();
}

void TestVxi11Link::cannotBeOpened_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("portmapper");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown device")
        << "inst7" << true
        << "127.0.0.1 did not open a link to its device 'inst7': the device is not accessible "
           "(is the device name right?) (VXI-11 error 3).";
    QTest::newRow("no portmapper") << QString() << false << "The connection to the portmapper at 127.0.0.1:";
}

void TestVxi11Link::cannotBeOpened()
{
    QFETCH(QString, device);
    QFETCH(bool, portmapper);
    QFETCH(QString, reason);

    Simulator sim;
    QVERIFY(sim.start({"--vxi11", "0", "--portmapper", "0"}));
    QString address = addressOf(sim, device);
    if (!portmapper) {
        // The core channel's port answers, but no portmapper listens on the one next to it:
        // a free port found by listening once.
        QTcpServer unused;
        QVERIFY(unused.listen(QHostAddress::LocalHost, 0));
        address = QStringLiteral("127.0.0.1:%1").arg(unused.serverPort());
    }
    OvraVxi11Port port(true);
    QVERIFY(port.connectToPort(address));
    QVERIFY(!port.waitForConnected(5000));
    QVERIFY2(port.errorString().contains(reason), qPrintable(port.errorString()));
    port.write("*IDN?");
    QVERIFY(!port.waitForReadyRead(200));
    QCOMPARE(port.result(), QStringLiteral("Communication error."));
    port.close();
}

QTEST_GUILESS_MAIN(TestVxi11Link)
#include "tst_vxi11link.moc"
