// SPDX-License-Identifier: GPL-3.0-or-later
// The usbtmc link against USB instruments emulated by umockdev (tests/common/usbtmcdouble.h):
// opened by its node and by its resource name, an exchange, a time-out that clears the
// instrument, a stop that clears it, and what the operator reads when the node may not be opened
// or the instrument is not there. The contract all links keep runs in tst_portcontract.

#include "discovery/usbtmcfinder.h"
#include "ports/linksettings.h"
#include "ports/ovrausbtmcport.h"
#include "ports/usbtmcdevice.h"
#include "ports/usbtmcinstruments.h"
#include "usbtmcdouble.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <memory>
#include <unistd.h>

namespace {
const QString resource = QStringLiteral("USB0::0x1AB1::0x0E11::HV0001::INSTR");
const QByteArray identity("ovra Quellmark GmbH,HV-SIM,0,2.2.0\r\n");
const int waitMsecs = 1000;
} // namespace

class TestUsbtmcLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsAttachedInstruments();
    void findInstrumentsListsThem();
    void createLinkChooses_data();
    void createLinkChooses();
    void exchange_data();
    void exchange();
    void timeOutClearsTheInstrument_data();
    void timeOutClearsTheInstrument();
    void stopClearsTheInstrument_data();
    void stopClearsTheInstrument();
    void missingInstrument_data();
    void missingInstrument();
    void noPermission();
    void scriptRunsOnTheInstrument();
    void discoverListsTheInstrument();

private:
    std::unique_ptr<OvraBasePort> linkFor(const QString &address, bool synchronous);

    std::unique_ptr<UsbtmcDouble> usb;
    QString node;
};

void TestUsbtmcLink::init()
{
    usb = std::make_unique<UsbtmcDouble>();
    if (!usb->isUsable())
        QSKIP("the test must run under umockdev-wrapper");
    node = usb->plug(0x1AB1, 0x0E11, QStringLiteral("HV0001"));
}

void TestUsbtmcLink::cleanup()
{
    usb.reset();
}

std::unique_ptr<OvraBasePort> TestUsbtmcLink::linkFor(const QString &address, bool synchronous)
{
    LinkSettings settings;
    settings.kind = LinkSettings::Gpib;
    settings.gpibAddress = address;
    std::unique_ptr<OvraBasePort> port(createLink(settings, synchronous));
    if (!port || qstrcmp(port->metaObject()->className(), "OvraUsbtmcPort") != 0)
        return nullptr;
    return port;
}

// Each attached instrument by its resource name (an interface other than 0 named in it), with
// its node.
void TestUsbtmcLink::listsAttachedInstruments()
{
    const QString second = usb->plug(0x0957, 0x1755, QStringLiteral("MY123"), 1);
    const QList<UsbtmcInstrument> attached = attachedUsbtmcInstruments();
    QCOMPARE(attached.size(), 2);
    QCOMPARE(attached.at(0).resource(), resource);
    QCOMPARE(attached.at(0).node, node);
    QCOMPARE(attached.at(1).resource(), QStringLiteral("USB0::0x0957::0x1755::MY123::1::INSTR"));
    QCOMPARE(attached.at(1).node, second);

    // The picker's scan asks each for its identity.
    const ListenerList listed = OvraUsbtmcPort::findListener();
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).address, resource);
    QCOMPARE(listed.at(0).description, QString::fromLatin1(identity).trimmed());
}

// The Find Instruments search and ovra-script --discover take them from UsbtmcFinder, which sends
// nothing onto a network.
void TestUsbtmcLink::findInstrumentsListsThem()
{
    UsbtmcFinder finder;
    QSignalSpy found(&finder, &UsbtmcFinder::found);
    finder.search();
    finder.search(); // the repeat of a search round finds nothing new
    QVERIFY(found.wait(5000));
    QTest::qWait(100);
    QCOMPARE(found.count(), 1);
    const auto instrument = found.at(0).at(0).value<DiscoveredInstrument>();
    QCOMPARE(viaWord(instrument.via), QStringLiteral("usbtmc"));
    QCOMPARE(instrument.resource, resource);
    QCOMPARE(instrument.identity, QString::fromLatin1(identity).trimmed());
}

void TestUsbtmcLink::createLinkChooses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("preferVendorVisa");
    QTest::addColumn<QByteArray>("link");
    const QByteArray usbtmc("OvraUsbtmcPort");
    const QByteArray visa("OvraVisaPort");
    QTest::newRow("attached instrument") << resource << false << usbtmc;
    QTest::newRow("attached instrument, interface 0 named") << "USB0::0x1AB1::0x0E11::HV0001::0::INSTR" << false << usbtmc;
    QTest::newRow("node") << "/dev/usbtmc0" << false << usbtmc;
    QTest::newRow("instrument not attached: the vendor library")
        << "USB0::0x1AB1::0x0E11::OTHER::INSTR" << false << visa;
    QTest::newRow("usb raw: the vendor library") << "USB0::0x1AB1::0x0E11::HV0001::RAW" << false << visa;
    QTest::newRow("vendor library for every resource") << resource << true << visa;
}

// Which link the settings make, with the instrument attached.
void TestUsbtmcLink::createLinkChooses()
{
    QFETCH(QString, address);
    QFETCH(bool, preferVendorVisa);
    QFETCH(QByteArray, link);
    LinkSettings settings;
    settings.kind = LinkSettings::Gpib;
    settings.gpibAddress = address;
    settings.preferVendorVisa = preferVendorVisa;
    QCOMPARE(settings.address(), address);
    const std::unique_ptr<OvraBasePort> port(createLink(settings, true));
    QVERIFY(port);
    QCOMPARE(QByteArray(port->metaObject()->className()), link);
}

void TestUsbtmcLink::exchange_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("synchronous");
    for (const bool synchronous : {true, false}) {
        const char *mode = synchronous ? "synchronous" : "signal-driven";
        QTest::addRow("by node, %s", mode) << QStringLiteral("/dev/usbtmc0") << synchronous;
        QTest::addRow("by resource name, %s", mode) << resource << synchronous;
        QTest::addRow("by lower-case resource without class, %s", mode)
            << QStringLiteral("usb::6833::3601::hv0001") << synchronous;
    }
}

// One command is one message, trimmed, with a line feed; the answer is the instrument's message.
void TestUsbtmcLink::exchange()
{
    QFETCH(QString, address);
    QFETCH(bool, synchronous);
    std::unique_ptr<OvraBasePort> port = linkFor(address, synchronous);
    QVERIFY(port);
    QVERIFY2(port->connectToPort(address), qPrintable(port->errorString()));
    QVERIFY(port->waitForConnected(1000));
    QSignalSpy ready(port.get(), &OvraBasePort::readyRead);
    port->write("  *IDN? ");
    if (synchronous)
        QVERIFY(port->waitForReadyRead(waitMsecs));
    else
        QVERIFY(ready.wait(waitMsecs));
    QCOMPARE(port->read(), identity);
    QCOMPARE(port->outcome(), OvraBasePort::Outcome::Answered);
    QCOMPARE(usb->received(node), QByteArrayList{"*IDN?\n"});
    if (synchronous)
        QCOMPARE(usb->timeoutMsecs(node), waitMsecs);
    port->close();
    QCOMPARE(usb->clears(node), 0);
}

void TestUsbtmcLink::timeOutClearsTheInstrument_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::newRow("synchronous") << true;
    QTest::newRow("signal-driven") << false;
}

// An answer that comes after the wait is cleared away: the next command gets its own answer.
void TestUsbtmcLink::timeOutClearsTheInstrument()
{
    QFETCH(bool, synchronous);
    std::unique_ptr<OvraBasePort> port = linkFor(resource, synchronous);
    QVERIFY(port);
    QVERIFY(port->connectToPort(resource));
    QSignalSpy ready(port.get(), &OvraBasePort::readyRead);
    // Signal-driven, the driver waits signalDrivenWaitMsecs: the answer comes after it.
    const int late = synchronous ? 2 * waitMsecs : OvraUsbtmcPort::signalDrivenWaitMsecs + 500;
    usb->setAnswerDelay(node, late);
    port->write("*IDN?");
    if (synchronous) {
        QVERIFY(!port->waitForReadyRead(waitMsecs));
        QCOMPARE(usb->clears(node), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(usb->clears(node), 1, late + 2000);
        QCOMPARE(ready.count(), 0);
    }
    QCOMPARE(port->read(), QByteArray());
    QCOMPARE(port->outcome(), OvraBasePort::Outcome::TimedOut);
    QCOMPARE(port->result(), QString());

    usb->setAnswerDelay(node, 0);
    port->write(":SYS:ERR?");
    if (synchronous)
        QVERIFY(port->waitForReadyRead(waitMsecs));
    else
        QVERIFY(ready.wait(waitMsecs));
    QCOMPARE(port->read(), QByteArray("0,0,0,0\r\n"));
    port->close();
}

void TestUsbtmcLink::stopClearsTheInstrument_data()
{
    timeOutClearsTheInstrument_data();
}

// A script stopped, or the window's time-out passed, before the answer was read: closing clears
// the instrument, so that the answer waits for nobody.
void TestUsbtmcLink::stopClearsTheInstrument()
{
    QFETCH(bool, synchronous);
    std::unique_ptr<OvraBasePort> port = linkFor(resource, synchronous);
    QVERIFY(port);
    QVERIFY(port->connectToPort(resource));
    usb->setAnswerDelay(node, 3000);
    port->write("*IDN?");
    QTRY_COMPARE(usb->received(node).size(), 1);
    port->close();
    port.reset();
    QTRY_COMPARE_WITH_TIMEOUT(usb->clears(node), 1, OvraUsbtmcPort::signalDrivenWaitMsecs + 2000);
}

void TestUsbtmcLink::missingInstrument_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("node") << QStringLiteral("/dev/usbtmc7");
    QTest::newRow("resource name") << QStringLiteral("USB0::0x1AB1::0x0E11::OTHER::INSTR");
    QTest::newRow("other interface") << QStringLiteral("USB0::0x1AB1::0x0E11::HV0001::3::INSTR");
}

// Neither the link nor the vendor library can reach an instrument that is not there; the link
// says what to look at. (createLink() gives an unattached resource name to the vendor library.)
void TestUsbtmcLink::missingInstrument()
{
    QFETCH(QString, address);
    OvraUsbtmcPort port(true);
    QVERIFY(!port.connectToPort(address));
    QCOMPARE(port.errorString(),
             QStringLiteral("USB instrument '%1' does not exist: is it plugged in and switched on?").arg(address));
    port.write("*IDN?");
    QVERIFY(!port.waitForReadyRead(200));
    QCOMPARE(port.result(), QStringLiteral("Communication error."));
}

// A user the node's mode shuts out is told what to do. umockdev lets every user reach an emulated
// node, so the node here is a file of the same owner and mode as udev makes it without the
// package's rule (root, group plugdev, 0660), opened by a child process as user nobody.
void TestUsbtmcLink::noPermission()
{
    if (::geteuid() != 0)
        QSKIP("changing to user nobody needs root");
    const struct group *plugdev = ::getgrnam("plugdev");
    const struct passwd *nobody = ::getpwnam("nobody");
    if (!plugdev || !nobody)
        QSKIP("needs the group plugdev and the user nobody");
    const gid_t plugdevId = plugdev->gr_gid;
    const uid_t nobodyId = nobody->pw_uid;
    const gid_t nobodyGroup = nobody->pw_gid;
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
    const QString file = dir.filePath(QStringLiteral("usbtmc0"));
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    QVERIFY(::chown(QFile::encodeName(file).constData(), 0, plugdevId) == 0);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0660) == 0);

    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGroup) != 0 || ::setuid(nobodyId) != 0)
            ::_exit(2);
        UsbtmcDevice device;
        const bool opened = device.open(file, file);
        const QByteArray text = device.errorString().toUtf8();
        const ssize_t written = ::write(pipeEnds[1], text.constData(), size_t(text.size()));
        ::_exit(opened || written != text.size() ? 1 : 0);
    }
    ::close(pipeEnds[1]);
    QByteArray text;
    char buffer[512];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, int(count));
    ::close(pipeEnds[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(QString::fromUtf8(text),
             QStringLiteral("No permission to open %1 (owned by group 'plugdev'): install the package's udev rule, "
                            "then unplug and plug in the instrument, or add your user to that group.")
                 .arg(file));
}

// ovra-script --resource runs a script on the instrument.
void TestUsbtmcLink::scriptRunsOnTheInstrument()
{
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("identity.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("*IDN?\tovra.*\n:SYS:ERR?\t0,.*\nSTOP\n");
    script.close();
    QProcess runner;
    runner.setProcessChannelMode(QProcess::MergedChannels);
    runner.start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"), {QStringLiteral("--resource"), resource,
                                                                 script.fileName()});
    QVERIFY(runner.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(runner.readAll());
    QVERIFY2(runner.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("ovra Quellmark GmbH,HV-SIM")), qPrintable(output));
    QCOMPARE(usb->received(node), (QByteArrayList{"*IDN?\n", ":SYS:ERR?\n"}));
}

// ovra-script --discover lists it with its identity. The search also broadcasts on the network,
// so the program runs in a network namespace of its own with no way out.
void TestUsbtmcLink::discoverListsTheInstrument()
{
    if (::geteuid() != 0)
        QSKIP("a network namespace of its own needs root");
    QProcess runner;
    runner.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral(OVRA_BINARY_DIR "/ovra-script"),
                                            QStringLiteral("--discover"), QStringLiteral("--discover-time"),
                                            QStringLiteral("1500")});
    QVERIFY(runner.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(runner.readAllStandardOutput());
    QVERIFY2(runner.exitCode() == 0, qPrintable(output + runner.readAllStandardError()));
    QCOMPARE(output, resource + QLatin1Char('\t') + QString::fromLatin1(identity).trimmed()
                         + QStringLiteral("\tusbtmc\n"));
}

QTEST_GUILESS_MAIN(TestUsbtmcLink)
#include "tst_usbtmclink.moc"
