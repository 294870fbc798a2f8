// The mDNS search on a test network of its own (tests/xport/run-in-netns.sh): a real Avahi daemon
// in the module namespace announces instruments, and a fake responder answers sparingly and
// badly. Nothing of this reaches a real network; without the namespaces every test skips.

#include "discovery/mdnsfinder.h"
#include "netnstest.h"
#include "ports/resourcename.h"

#include <QtTest>

#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A program in the module namespace for as long as this object lives, and what it printed.
class ModuleProcess
{
public:
    ~ModuleProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    // Starts the command and returns true once readyLine has been printed count times.
    bool start(const QStringList &command, const QString &readyLine, int count = 1)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this]() {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
        process.start(QStringLiteral("ip"),
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                  NetnsTest::environment("OVRA_XPORT_MODULE_NETNS")}
                          + command);
        QDeadlineTimer deadline(20000);
        while (printed(readyLine) < count && process.state() != QProcess::NotRunning
               && !deadline.hasExpired())
            QTest::qWait(10);
        if (printed(readyLine) < count)
            qWarning("%s", qPrintable(lines.join(QLatin1Char('\n'))));
        return printed(readyLine) >= count;
    }

    int printed(const QString &text) const
    {
        int times = 0;
        for (const QString &line : lines)
            times += line.contains(text) ? 1 : 0;
        return times;
    }

    void write(const QByteArray &line) { process.write(line + '\n'); }

private:
    QProcess process;
    QStringList lines;
};

// What the operator sees of each instrument found, in the order found: resource, name, host,
// and what else is not as an mDNS find has it before its identity is asked.
QStringList rows(const QList<DiscoveredInstrument> &found)
{
    QStringList result;
    for (const DiscoveredInstrument &instrument : found) {
        QString row = instrument.resource + QStringLiteral(" | ") + instrument.name
                      + QStringLiteral(" | ") + instrument.host;
        if (instrument.via != DiscoveredInstrument::Via::Mdns)
            row += QStringLiteral(" | not via mDNS");
        if (!instrument.identity.isEmpty() || !instrument.mac.isEmpty())
            row += QStringLiteral(" | ") + instrument.identity + instrument.mac;
        result << row;
    }
    return result;
}

QString serviceFile(const char *name, const QStringList &services)
{
    return QStringLiteral("<?xml version=\"1.0\" standalone='no'?>\n"
                          "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
                          "<service-group><name>%1</name>%2</service-group>\n")
        .arg(QLatin1String(name), services.join(QString()));
}

QString service(const char *type, int port, const char *text = nullptr)
{
    return QStringLiteral("<service><type>%1</type><port>%2</port>%3</service>")
        .arg(QLatin1String(type))
        .arg(port)
        .arg(text ? QStringLiteral("<txt-record>%1</txt-record>").arg(QLatin1String(text))
                  : QString());
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

class TestMdnsFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsWhatAvahiAnnounces();
    void followsSparseAnswersPastBrokenOnes();
};

void TestMdnsFinder::initTestCase()
{
    NETNS_REQUIRE_TEST_NETWORK();
    qRegisterMetaType<DiscoveredInstrument>();
}

void TestMdnsFinder::findsWhatAvahiAnnounces()
{
    const QString daemon = QStandardPaths::findExecutable(
        QStringLiteral("avahi-daemon"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("avahi-daemon or unshare is not installed");

    // The daemon's own configuration and services; its private mounts hide the machine's.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("services")));
    const QString config = directory.filePath(QStringLiteral("avahi-daemon.conf"));
    QVERIFY(writeFile(config, QStringLiteral("[server]\nhost-name=ovra-test-module\n"
                                             "use-ipv4=yes\nuse-ipv6=yes\n"
                                             "allow-interfaces=xm0\nenable-dbus=no\n"
                                             "[wide-area]\nenable-wide-area=no\n"
                                             "[publish]\npublish-workstation=no\n"
                                             "publish-hinfo=no\n")));
    QVERIFY(writeFile(directory.filePath(QStringLiteral("services/dmm.service")),
                      serviceFile("Bench DMM", {service("_scpi-raw._tcp", 5025),
                                                service("_lxi._tcp", 80, "Manufacturer=Test"),
                                                service("_http._tcp", 80)})));
    QVERIFY(writeFile(directory.filePath(QStringLiteral("services/load.service")),
                      serviceFile("DC Load", {service("_vxi-11._tcp", 1024),
                                              service("_hislip._tcp", 4880)})));
    const QString script = QStringLiteral(
        "mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon && "
        "mount --bind \"$1/services\" /etc/avahi/services && "
        "exec \"$2\" -f \"$1/avahi-daemon.conf\" --no-drop-root --no-chroot --no-proc-title");
    ModuleProcess avahi;
    QVERIFY(avahi.start({QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                         QStringLiteral("-c"), script, QStringLiteral("sh"), directory.path(),
                         daemon},
                        QStringLiteral("successfully established"), 2));

    MdnsFinder finder;
    QList<DiscoveredInstrument> found;
    connect(&finder, &MdnsFinder::found, this,
            [&found](const DiscoveredInstrument &instrument) { found << instrument; });

    // Stopped at once, the search reports none of the answers that come.
    finder.search();
    finder.stop();
    QTest::qWait(1000);
    QCOMPARE(rows(found), QStringList());

    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 4, 10000);
    QStringList sorted = rows(found);
    sorted.sort();
    QCOMPARE(sorted, QStringList({
                         "TCPIP0::10.77.0.2::5025::SOCKET | Bench DMM | 10.77.0.2",
                         "TCPIP0::10.77.0.2::INSTR | Bench DMM | 10.77.0.2",
                         "TCPIP0::10.77.0.2::INSTR | DC Load | 10.77.0.2",
                         "TCPIP0::10.77.0.2::hislip0::INSTR | DC Load | 10.77.0.2",
                     }));
    for (const DiscoveredInstrument &instrument : qAsConst(found))
        QVERIFY2(parseResourceName(instrument.resource).kind != ResourceName::Invalid,
                 qPrintable(instrument.resource));

    // The search repeats; what did not change is not reported again.
    finder.search();
    QTest::qWait(1500);
    QCOMPARE(found.size(), 4);
}

void TestMdnsFinder::followsSparseAnswersPastBrokenOnes()
{
    ModuleProcess responder;
    QVERIFY(responder.start({QStringLiteral(OVRA_FAKE_MDNS_RESPONDER)}, QStringLiteral("ready")));

    MdnsFinder finder;
    QList<DiscoveredInstrument> found;
    connect(&finder, &MdnsFinder::found, this,
            [&found](const DiscoveredInstrument &instrument) { found << instrument; });

    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, 10000);
    QStringList sorted = rows(found);
    sorted.sort();
    // A host with only an IPv6 link-local address is reached through the interface it
    // answered on.
    QCOMPARE(sorted, QStringList({
                         "TCPIP0::10.77.0.2::5025::SOCKET | Power Supply | 10.77.0.2",
                         "TCPIP0::[fe80::2%xp0]::INSTR | IPv6 Meter | fe80::2%xp0",
                     }));
    for (const DiscoveredInstrument &instrument : qAsConst(found))
        QVERIFY2(parseResourceName(instrument.resource).kind != ResourceName::Invalid,
                 qPrintable(instrument.resource));
    // What the answers left out was asked for.
    QCOMPARE(responder.printed(QStringLiteral("query 33 Power Supply._scpi-raw._tcp.local")), 1);
    QCOMPARE(responder.printed(QStringLiteral("query 1 fake-psu.local")), 1);

    // The instrument moved: the next search reports it at its new address, and only it.
    responder.write("address 10.77.0.3");
    QTRY_COMPARE(responder.printed(QStringLiteral("address 10.77.0.3")), 1);
    finder.search();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 3, 10000);
    QCOMPARE(rows(found).last(),
             QStringLiteral("TCPIP0::10.77.0.3::5025::SOCKET | Power Supply | 10.77.0.3"));
    QTest::qWait(1000);
    QCOMPARE(found.size(), 3);
}

QTEST_MAIN(TestMdnsFinder)
#include "tst_mdnsfinder.moc"
