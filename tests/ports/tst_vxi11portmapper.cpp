// An address without a port reaches the instrument's portmapper on port 111, as on a real LAN. A
// fixed port below 1024 is only safe to take inside a network namespace of our own, so this test
// runs in one; ovra-sim, started from here, serves inside it.

#include "ports/ovravxi11port.h"
#include "simulator.h"

#include <QtTest>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

class TestVxi11Portmapper : public QObject
{
    Q_OBJECT

private slots:
    void hostAlone();
};

static bool enterOwnNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request = {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

void TestVxi11Portmapper::hostAlone()
{
    if (!enterOwnNetwork())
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

QTEST_GUILESS_MAIN(TestVxi11Portmapper)
#include "tst_vxi11portmapper.moc"
