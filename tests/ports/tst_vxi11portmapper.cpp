// SPDX-License-Identifier: GPL-3.0-or-later
// An address without a port, and a VISA resource name, reach the instrument's portmapper on port
// 111, as on a real LAN. A fixed port below 1024 is only safe to take inside a network namespace
// of our own, so this test runs in one; ovra-sim and ovra-script, started from here, run inside it.

#include "ports/ovravxi11port.h"
#include "ownnetwork.h"
#include "simulator.h"

#include <QTemporaryDir>
#include <QtTest>

class TestVxi11Portmapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostAlone();
    void scriptOverResourceName();

private:
    bool ownNetwork = false;
};

void TestVxi11Portmapper::initTestCase()
{
    ownNetwork = enterOwnNetwork();
}

void TestVxi11Portmapper::hostAlone()
{
    if (!ownNetwork)
        QSKIP("Cannot create a network namespace here (needs root); port 111 is not tried.");
    Simulator sim;
    QVERIFY(sim.start({"--vxi11", "0", "--portmapper", "111"}));
    QCOMPARE(sim.portmapperPort(), quint16(111));

    OvraVxi11Port port(true);
    QVERIFY(port.connectToPort(QStringLiteral("127.0.0.1")));
    QVERIFY2(port.waitForConnected(5000), qPrintable(port.errorString()));
    port.write("*IDN?");
    QVERIFY(port.waitForReadyRead(2000));
    QCOMPARE(port.read(), QByteArray("ovra Quellmark GmbH,HV-SIM,0,2.2.0\r\n"));
    port.close();
}

// ovra-script --resource TCPIP0::host::INSTR runs its script over VXI-11 (the simulator serves
// nothing else here).
void TestVxi11Portmapper::scriptOverResourceName()
{
    if (!ownNetwork)
        QSKIP("Cannot create a network namespace here (needs root); port 111 is not tried.");
    Simulator sim;
    QVERIFY(sim.start({"--vxi11", "0", "--portmapper", "111"}));
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("identity.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("*IDN?\tovra.*\nSTOP\n");
    script.close();

    QProcess runner;
    runner.start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"),
                 {QStringLiteral("--resource"), QStringLiteral("TCPIP0::127.0.0.1::INSTR"), script.fileName()});
    QVERIFY(runner.waitForFinished(20000));
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardOutput()),
             QStringLiteral("Script started.\n*IDN?\novra Quellmark GmbH,HV-SIM,0,2.2.0\nScript finished.\n"));
    QCOMPARE(runner.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestVxi11Portmapper)
#include "tst_vxi11portmapper.moc"
