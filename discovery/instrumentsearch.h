// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef INSTRUMENTSEARCH_H
#define INSTRUMENTSEARCH_H

#include "discoveredinstrument.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

class IdentityQuestion;
class Xport;

// One search for instruments on the local network, by every means at once: the XPORT discovery
// broadcast, the VXI-11 portmapper broadcast on UDP port 111 and an mDNS/DNS-SD query for
// _lxi._tcp, _vxi-11._tcp, _scpi-raw._tcp and _hislip._tcp; and the USB instruments of the
// kernel's usbtmc driver (UsbtmcFinder), which come with their identity. Every instrument found is reported
// once by found() (the same resource found again by another means is not reported again), then
// asked for its identity with *IDN? where its link allows (VXI-11 and raw sockets), and
// reported again by identified() when the answer came. Nothing blocks: everything runs on the
// calling thread's event loop. The broadcasts are repeated every second while the search lasts,
// and each question for the identity has a few seconds.
class InstrumentSearch : public QObject
{
    Q_OBJECT

public:
    explicit InstrumentSearch(QObject *parent = nullptr);
    ~InstrumentSearch() override;

    // Starts a search of msecs milliseconds (answers that come later are ignored); a search
    // already running starts over, keeping what it found, while a new one forgets what the last
    // one found. Returns at once.
    void start(int msecs = 3000);
    // Ends the search and every identity question still open; emits finished() unless none ran.
    void stop();
    bool isRunning() const;

signals:
    // A new instrument; identity is empty.
    void found(DiscoveredInstrument instrument);
    // The same instrument (same resource) with its identity filled in.
    void identified(DiscoveredInstrument instrument);
    // The search time is over and every identity question has ended, or stop() was called.
    void finished();

private:
    // One means of finding instruments: search() sends its query once, stop() ends it.
    struct Finder
    {
        std::function<void()> search;
        std::function<void()> stop;
    };
    template<typename FinderClass>
    void addFinder(FinderClass *finder);

    void searchRound();
    void searchTimeOver();
    void xportFound(const QString &hostAddress, const QString &macAddress);
    void add(const DiscoveredInstrument &instrument);
    void answered(IdentityQuestion *question, const QString &identity);
    void finishIfDone();

    Xport *xport;
    QVector<Finder> finders;
    QTimer repeatTimer;
    QTimer searchTimer;
    QHash<QString, DiscoveredInstrument> known; // by resource
    QList<IdentityQuestion *> questions;
    bool searching = false; // answers to the broadcasts are taken
    bool running = false;   // until finished()
};

#endif // INSTRUMENTSEARCH_H
