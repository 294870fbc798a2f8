// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef PLACEMENT_H
#define PLACEMENT_H

#include <sched.h>
#include <sys/types.h>

// Where the two sides of a link benchmark run. Left to the scheduler, a client's threads land next
// to the peer in one run and on the other processor in the next, which moves the time per command
// by up to 40 % from run to run: the rows would compare placements, not clients. Pinned, every
// row has the same placement: the peers on one processor, and every client (this process, its
// threads and the programs it starts) on another (Apart: each exchange wakes the other processor)
// or on the same one (Together: each exchange is a switch between tasks on one processor).
class Placement
{
public:
    enum Mode { Apart, Together, Unpinned };
    // Takes the first two processors this process may use (Apart) or the first (Together); none
    // when Apart finds fewer than two, or for Unpinned.
    explicit Placement(Mode mode);

    bool isPinned() const { return peerProcessor >= 0; }
    int clientCpu() const { return clientProcessor; }
    int peerCpu() const { return peerProcessor; }

    // Every thread of the process pid on the peers' processor.
    bool pinPeer(pid_t pid) const;
    // This process's threads, and whatever they start from now on, on the clients' processor.
    bool pinClients() const;
    // This process back on every processor it could use at first.
    void release() const;

private:
    cpu_set_t original;
    int clientProcessor = -1;
    int peerProcessor = -1;
};

#endif // PLACEMENT_H
