// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef NETNSTEST_H
#define NETNSTEST_H

// Shared by the discovery tests: the check that the program runs in the namespace that
// run-in-netns.sh built, the fake module on the far side of the veth pair, and a record of the
// program's debug lines.

#include <QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkInterface>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>

namespace NetnsTest {

// The addresses below exist only inside the two namespaces run-in-netns.sh creates.
const char programInterface[] = "xp0";
const char moduleInterface[] = "xm0";
const char programAddress[] = "10.77.0.1";
const char moduleAddress[] = "10.77.0.2";
// A second address of the module, reached through a route via moduleAddress: the ARP cache
// never holds an entry for it.
const char routedModuleAddress[] = "10.77.1.2";
// A third address of the module, to which the program has no route at all.
const char unreachableModuleAddress[] = "10.77.5.5";

inline QString environment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Returns an empty text when this process runs in the program namespace of run-in-netns.sh and
// sees no interface but "lo" and the veth end; otherwise the reason why discovery must not run.
inline QString whyNotInTestNetwork()
{
    const QString missing = environment("OVRA_XPORT_NETNS_MISSING");
    if (!missing.isEmpty())
        return QStringLiteral("no test network namespace: %1").arg(missing);
    const QString name = environment("OVRA_XPORT_NETNS");
    if (name.isEmpty())
        return QStringLiteral("run this test through tests/xport/run-in-netns.sh, which builds "
                              "the isolated test network");
    struct stat made, own;
    const QByteArray madePath = QByteArray("/run/netns/") + name.toLocal8Bit();
    if (stat(madePath.constData(), &made) != 0 || stat("/proc/self/ns/net", &own) != 0
        || made.st_dev != own.st_dev || made.st_ino != own.st_ino)
        return QStringLiteral("the process is not in the network namespace %1").arg(name);
    QStringList names;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces)
        names << networkInterface.name();
    names.sort();
    const QStringList expected{QStringLiteral("lo"), QLatin1String(programInterface)};
    if (names != expected)
        return QStringLiteral("unexpected interfaces in the test namespace: %1")
            .arg(names.join(QLatin1Char(' ')));
    return QString();
}

// The module's hardware address as the program reports it: "02-4F-56-77-00-02".
inline QString moduleMac()
{
    return environment("OVRA_XPORT_MODULE_MAC").toUpper().replace(QLatin1Char(':'),
                                                                   QLatin1Char('-'));
}

// Runs the "ip" tool with the arguments; "-n module" as the first two arguments stands for the
// module namespace. Returns true when it succeeded.
inline bool ip(QStringList arguments)
{
    if (arguments.value(0) == QLatin1String("-n") && arguments.value(1) == QLatin1String("module"))
        arguments[1] = environment("OVRA_XPORT_MODULE_NETNS");
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("ip %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

inline int openFileDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// One discovery datagram as the fake module received it.
struct Query
{
    QString sender;
    int senderPort;
    QString destination;
    QByteArray payloadHex;
};

#ifdef OVRA_FAKE_XPORT_MODULE
// The fake module, running in the module namespace for as long as this object lives.
class FakeModule
{
public:
    ~FakeModule()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    // Starts the module with the options of fakexportmodule.cpp; returns true once it listens.
    bool start(const QStringList &options = QStringList())
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this]() {
            while (process.canReadLine())
                lines << QString::fromLatin1(process.readLine()).trimmed();
        });
        process.start(QStringLiteral("ip"),
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                  environment("OVRA_XPORT_MODULE_NETNS"),
                                  QStringLiteral(OVRA_FAKE_XPORT_MODULE)}
                          + options);
        QDeadlineTimer deadline(10000);
        while (!lines.contains(QStringLiteral("ready")) && process.state() != QProcess::NotRunning
               && !deadline.hasExpired())
            QTest::qWait(10);
        return lines.contains(QStringLiteral("ready"));
    }

    QList<Query> queries() const
    {
        QList<Query> result;
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.value(0) == QLatin1String("query"))
                result.append({parts.value(1), parts.value(2).toInt(), parts.value(3),
                               parts.value(4).toLatin1()});
        }
        return result;
    }

    // The sender addresses of the calls the module answered on UDP port 111.
    QStringList portmapperCalls() const
    {
        QStringList result;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("portmapper ")))
                result << line.section(QLatin1Char(' '), 1, 1);
        }
        return result;
    }

    // The sender addresses of the TCP connections the module accepted on port 80.
    QStringList probes() const
    {
        QStringList result;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("probe ")))
                result << line.mid(6);
        }
        return result;
    }

private:
    QProcess process;
    QStringList lines;
};
#endif

// Collects the program's debug lines while it exists (and still prints them).
class DebugLines
{
public:
    DebugLines()
    {
        lines().clear();
        previousHandler() = qInstallMessageHandler(&DebugLines::handler);
    }
    ~DebugLines() { qInstallMessageHandler(previousHandler()); }

    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

    // The collected lines that start with prefix.
    QStringList startingWith(const QString &prefix) const
    {
        QStringList result;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                result << line;
        }
        return result;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtDebugMsg)
            lines() << text;
        if (previousHandler())
            previousHandler()(type, context, text);
    }
    static QtMessageHandler &previousHandler()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

} // namespace NetnsTest

// Stops the test function (or, in initTestCase, the whole program) unless the process is in the
// isolated test network, so that no broadcast can reach a real one.
#define NETNS_REQUIRE_TEST_NETWORK()                                                       \
    do {                                                                                   \
        const QString why = NetnsTest::whyNotInTestNetwork();                               \
        if (!why.isEmpty())                                                                \
            QSKIP(qPrintable(why));                                                        \
    } while (false)

#endif // NETNSTEST_H
