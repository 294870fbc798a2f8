#ifndef INSTRUMENTSEARCH_H
#define INSTRUMENTSEARCH_H

#include "discoveredinstrument.h"

#include <QObject>

// One search for instruments on the local network, by every means at once: the XPORT discovery
// broadcast, the VXI-11 portmapper broadcast on UDP port 111 and an mDNS/DNS-SD query for
// _lxi._tcp, _vxi-11._tcp, _scpi-raw._tcp and _hislip._tcp. Every instrument found is reported
// once by found() (the same resource found again by another means is not reported again), then
// asked for its identity with *IDN? where its link allows (VXI-11 and raw sockets), and
// reported again by identified() when the answer came. Nothing blocks: everything runs on the
// calling thread's event loop.
class InstrumentSearch : public QObject
{
    Q_OBJECT

public:
    explicit InstrumentSearch(QObject *parent = nullptr);
    ~InstrumentSearch() override;

    // Starts a search of msecs milliseconds (answers that come later are ignored); a search
    // already running starts over, keeping what it found. Returns at once.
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
};

#endif // INSTRUMENTSEARCH_H
