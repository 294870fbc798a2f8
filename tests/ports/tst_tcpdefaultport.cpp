// An address without a port part reaches port 10001. A fixed port is only safe to take inside a
// network namespace of our own, so this test runs in one.

#include "ports/ovratcpport.h"
#include "tcppeer.h"

#include <QtTest>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

class TestTcpDefaultPort : public QObject
{
    Q_OBJECT

private slots:
    void addressWithoutPortPart();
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

void TestTcpDefaultPort::addressWithoutPortPart()
{
    if (!enterOwnNetwork())
        QSKIP("Cannot create a network namespace here (needs root); port 10001 is not tried.");
    TcpPeer peer({{"OVRA,HV,1\r\n"}}, 0, 10001);
    QVERIFY(peer.isListening());

    OvraTcpPort port(true);
    QVERIFY(port.connectToPort(QStringLiteral("127.0.0.1")));
    QVERIFY(port.waitForConnected(5000));
    port.write("*IDN?");
    QVERIFY(port.waitForReadyRead(5000));
    QCOMPARE(port.read(), QByteArray("OVRA,HV,1\r\n"));
    QCOMPARE(peer.received(), QByteArray("*IDN?\r\n"));
}

QTEST_GUILESS_MAIN(TestTcpDefaultPort)
#include "tst_tcpdefaultport.moc"
