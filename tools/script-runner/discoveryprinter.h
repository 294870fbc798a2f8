// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DISCOVERYPRINTER_H
#define DISCOVERYPRINTER_H

#include "discovery/instrumentsearch.h"

#include <QList>
#include <QObject>

// ovra-script --discover: runs one search and prints one line per instrument on standard output,
// "resource TAB identity TAB xport|vxi11|mdns", or with JSON output one object per line with
// "resource", "identity" and "via". An instrument is printed when its identity came, the others
// when the search ends, in the order they were found. Then the event loop ends with exit code 0
// when something was found, 1 when nothing.
class DiscoveryPrinter : public QObject
{
    Q_OBJECT

public:
    explicit DiscoveryPrinter(bool json, QObject *parent = nullptr);

    // Starts the search of msecs milliseconds. Returns at once.
    void start(int msecs);

private:
    void found(const DiscoveredInstrument &instrument);
    void identified(const DiscoveredInstrument &instrument);
    void finished();
    void print(const DiscoveredInstrument &instrument);

    InstrumentSearch search;
    bool json;
    int foundCount = 0;
    QList<DiscoveredInstrument> unprinted;
};

#endif // DISCOVERYPRINTER_H
