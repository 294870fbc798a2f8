// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_RESIDENTMEMORY_H
#define TESTS_RESIDENTMEMORY_H

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident memory of a process in kB, as the kernel reports it; -1 when it cannot be read.
// Without a process id, of this process.
inline double residentKb(qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid)
                         : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

#endif // TESTS_RESIDENTMEMORY_H
