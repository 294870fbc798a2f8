// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrumentsearch.h"

#include "identityquestion.h"
#include "mdnsfinder.h"
#include "usbtmcfinder.h"
#include "ports/ovratcpport.h"
#include "ports/resourcename.h"
#include "vxi11finder.h"
#include "xport/xport.h"

namespace {
// Collects instruments from the XPORT search and the finders into one hash keyed by resource, and
// asks some of them for their identity. start() opens a time window in which searchRound() runs
// each second; each result goes through add(), which reports it if new and may create an
// IdentityQuestion. Two flags govern the end: searching closes with the window, while running
// lasts until the last question has ended, and finishIfDone() then emits finished().
const int repeatMsecs = 1000;
const int identityMsecs = 3000;
// An XPORT module forwards the instrument's serial line on this TCP port.
const char xportDataPort[] = "10001";

// Links that can ask *IDN? of what the resource names: VXI-11 and raw sockets.
bool asksIdentity(const QString &resource)
{
    const ResourceName::Kind kind = parseResourceName(resource).kind;
    return kind == ResourceName::Vxi11 || kind == ResourceName::Socket;
}
} // namespace

template<typename FinderClass>
void InstrumentSearch::addFinder(FinderClass *finder)
{
    connect(finder, &FinderClass::found, this, &InstrumentSearch::add);
    // The lambdas give finders without a common base class one interface; they hold the bare
    // pointer, so a finder must live as long as the list.
    finders.append({[finder] { finder->search(); }, [finder] { finder->stop(); }});
}

InstrumentSearch::InstrumentSearch(QObject *parent)
    : QObject(parent)
    , xport(new Xport(this))
{
    // Lets the type travel through queued connections, which need it registered at run time.
    qRegisterMetaType<DiscoveredInstrument>();
    connect(xport, &Xport::xportFound, this, &InstrumentSearch::xportFound);
    // Each means of finding instruments is one line here.
    addFinder(new Vxi11Finder(this));
    addFinder(new MdnsFinder(this));
    addFinder(new UsbtmcFinder(this));

    repeatTimer.setInterval(repeatMsecs);
    connect(&repeatTimer, &QTimer::timeout, this, &InstrumentSearch::searchRound);
    searchTimer.setSingleShot(true);
    connect(&searchTimer, &QTimer::timeout, this, &InstrumentSearch::searchTimeOver);
}

InstrumentSearch::~InstrumentSearch()
{
    // Before the members go: a question or finder must not report to a search half destroyed.
    qDeleteAll(questions);
    for (const Finder &finder : qAsConst(finders))
        finder.stop();
}

void InstrumentSearch::start(int msecs)
{
    // While a search runs, known is kept, so a restart does not report the same resources twice.
    if (!running)
        known.clear();
    running = true;
    searching = true;
    searchTimer.start(qMax(0, msecs));
    repeatTimer.start();
    searchRound();
}

void InstrumentSearch::stop()
{
    if (!running)
        return;
    searching = false;
    searchTimer.stop();
    repeatTimer.stop();
    for (const Finder &finder : qAsConst(finders))
        finder.stop();
    const QList<IdentityQuestion *> open = questions;
    questions.clear();
    qDeleteAll(open);
    running = false;
    emit finished();
}

bool InstrumentSearch::isRunning() const
{
    return running;
}

void InstrumentSearch::searchRound()
{
    xport->searchAll();
    for (const Finder &finder : qAsConst(finders))
        finder.search();
}

void InstrumentSearch::searchTimeOver()
{
    searching = false;
    repeatTimer.stop();
    for (const Finder &finder : qAsConst(finders))
        finder.stop();
    // Questions still open keep the search running; the last answer then ends it.
    finishIfDone();
}

void InstrumentSearch::xportFound(const QString &hostAddress, const QString &macAddress)
{
    DiscoveredInstrument instrument;
    instrument.via = DiscoveredInstrument::Via::Xport;
    instrument.resource = joinTcpAddress(hostAddress, QLatin1String(xportDataPort));
    instrument.host = hostAddress;
    instrument.mac = macAddress;
    add(instrument);
}

void InstrumentSearch::add(const DiscoveredInstrument &instrument)
{
    // Probes and answers still under way after the search time are not taken.
    if (!searching || instrument.resource.isEmpty() || known.contains(instrument.resource))
        return;
    // Inserted before the signal, so a receiver that triggers another add() of the same resource
    // finds it known.
    known.insert(instrument.resource, instrument);
    emit found(instrument);
    // A USB instrument comes with its identity, asked while it was found.
    if (!instrument.identity.isEmpty())
        emit identified(instrument);
    // A slot connected to the signals above may have called stop(), so the flag is tested again.
    if (!searching || !asksIdentity(instrument.resource))
        return;
    auto *question = new IdentityQuestion(instrument.resource, identityMsecs, this);
    questions.append(question);
    connect(question, &IdentityQuestion::answered, this,
            [this, question](const QString &identity) { answered(question, identity); });
    question->ask();
}

void InstrumentSearch::answered(IdentityQuestion *question, const QString &identity)
{
    if (!questions.removeOne(question))
        return;
    // Deleted later because this runs inside the question's own signal.
    question->deleteLater();
    auto instrument = known.find(question->resource());
    if (!identity.isEmpty() && instrument != known.end()) {
        instrument->identity = identity;
        emit identified(*instrument);
    }
    finishIfDone();
}

void InstrumentSearch::finishIfDone()
{
    // Called after the window closes and after each answer; whichever comes last finds both
    // conditions met.
    if (!running || searching || !questions.isEmpty())
        return;
    running = false;
    emit finished();
}
