// SPDX-License-Identifier: GPL-3.0-or-later
#include "placement.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace {
// sched_setaffinity() sets one thread: a process's threads are set one by one.
bool pinThreads(pid_t pid, const cpu_set_t &processors)
{
    // The kernel lists one directory per thread here, named by thread ID. A process that no longer
    // exists gives an empty list, and so false.
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool all = !threads.isEmpty();
    // The call stands before "&& all", so one failure does not keep the remaining threads from
    // being set.
    for (const QString &thread : threads)
        all = ::sched_setaffinity(pid_t(thread.toInt()), sizeof processors, &processors) == 0 && all;
    return all;
}

cpu_set_t only(int processor)
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    CPU_SET(processor, &processors);
    return processors;
}
} // namespace

Placement::Placement(Mode mode)
{
    CPU_ZERO(&original);
    // Returning here leaves both processors at -1, which makes isPinned() false and the other
    // methods do nothing.
    if (mode == Unpinned || ::sched_getaffinity(0, sizeof original, &original) != 0)
        return;
    int found[2] = {-1, -1};
    int count = 0;
    // With processors 2, 3 and 6 allowed, found becomes {2, 3}: Apart puts clients on 2 and peers
    // on 3, Together puts both on 2.
    for (int processor = 0; processor < CPU_SETSIZE && count < 2; ++processor) {
        if (CPU_ISSET(processor, &original))
            found[count++] = processor;
    }
    if (mode == Together && count > 0) {
        clientProcessor = found[0];
        peerProcessor = found[0];
    } else if (mode == Apart && count == 2) {
        clientProcessor = found[0];
        peerProcessor = found[1];
    }
}

bool Placement::pinPeer(pid_t pid) const
{
    return isPinned() && pinThreads(pid, only(peerProcessor));
}

bool Placement::pinClients() const
{
    // isPinned() is tested first so that only() is never given -1.
    return isPinned() && pinThreads(::getpid(), only(clientProcessor));
}

void Placement::release() const
{
    if (isPinned())
        pinThreads(::getpid(), original);
}
