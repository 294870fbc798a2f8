// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef AVAHIANNOUNCER_H
#define AVAHIANNOUNCER_H

// Shared by the tests that need mDNS announcements on the test LAN of run-in-netns.sh: a
// program in the module namespace, and a real Avahi daemon there that announces the services
// a test gives it. The daemon sees only the module's interface, has no D-Bus, and its private
// mount namespace hides the machine's own configuration, services and run directory.

#include "netnstest.h"

#include <QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace NetnsTest {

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
                                  environment("OVRA_XPORT_MODULE_NETNS")}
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

// An Avahi daemon in the module namespace announcing groups of services, each group under one
// instance name, on the module's address.
class AvahiAnnouncer
{
public:
    // Empty when the daemon can run here; otherwise why not, for QSKIP.
    static QString whyNotAvailable()
    {
        if (daemonPath().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            return QStringLiteral("avahi-daemon or unshare is not installed");
        return QString();
    }

    // One service of a group: its type ("_scpi-raw._tcp"), port and a TXT record if any.
    static QString service(const char *type, int port, const char *text = nullptr)
    {
        return QStringLiteral("<service><type>%1</type><port>%2</port>%3</service>")
            .arg(QLatin1String(type))
            .arg(port)
            .arg(text ? QStringLiteral("<txt-record>%1</txt-record>").arg(QLatin1String(text))
                      : QString());
    }

    // Adds a group to announce; call before start().
    void addGroup(const char *name, const QStringList &services)
    {
        groups << QStringLiteral("<?xml version=\"1.0\" standalone='no'?>\n"
                                 "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
                                 "<service-group><name>%1</name>%2</service-group>\n")
                      .arg(QLatin1String(name), services.join(QString()));
    }

    // Starts the daemon; returns true once it has established every group.
    bool start()
    {
        if (!directory.isValid() || !QDir(directory.path()).mkdir(QStringLiteral("services")))
            return false;
        if (!writeFile(directory.filePath(QStringLiteral("avahi-daemon.conf")),
                       QStringLiteral("[server]\nhost-name=ovra-test-module\n"
                                      "use-ipv4=yes\nuse-ipv6=yes\n"
                                      "allow-interfaces=%1\nenable-dbus=no\n"
                                      "[wide-area]\nenable-wide-area=no\n"
                                      "[publish]\npublish-workstation=no\n"
                                      "publish-hinfo=no\n")
                           .arg(QLatin1String(moduleInterface))))
            return false;
        for (int group = 0; group < groups.size(); ++group) {
            if (!writeFile(directory.filePath(QStringLiteral("services/%1.service").arg(group)),
                           groups.at(group)))
                return false;
        }
        const QString script = QStringLiteral(
            "mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon && "
            "mount --bind \"$1/services\" /etc/avahi/services && "
            "exec \"$2\" -f \"$1/avahi-daemon.conf\" --no-drop-root --no-chroot --no-proc-title");
        return daemon.start({QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                             QStringLiteral("-c"), script, QStringLiteral("sh"), directory.path(),
                             daemonPath()},
                            QStringLiteral("successfully established"), groups.size());
    }

private:
    static QString daemonPath()
    {
        return QStandardPaths::findExecutable(QStringLiteral("avahi-daemon"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }

    static bool writeFile(const QString &path, const QString &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }

    QStringList groups;
    QTemporaryDir directory;
    ModuleProcess daemon;
};

} // namespace NetnsTest

#endif // AVAHIANNOUNCER_H
