// SPDX-License-Identifier: GPL-3.0-or-later
#include "discoveryprinter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// Turns the signals of a search into output lines, with the list of unprinted instruments as the
// link between them. found() appends to it, identified() prints an instrument and takes it out,
// and finished() prints what is left and ends the event loop. An instrument must therefore be
// found before it is identified, or it is not printed.
DiscoveryPrinter::DiscoveryPrinter(bool json, QObject *parent)
    : QObject(parent)
    , json(json)
{
    connect(&search, &InstrumentSearch::found, this, &DiscoveryPrinter::found);
    connect(&search, &InstrumentSearch::identified, this, &DiscoveryPrinter::identified);
    connect(&search, &InstrumentSearch::finished, this, &DiscoveryPrinter::finished);
}

void DiscoveryPrinter::start(int msecs)
{
    search.start(msecs);
}

void DiscoveryPrinter::found(const DiscoveredInstrument &instrument)
{
    // Counted apart from the list, which may be empty at the end because everything was
    // identified. The exit code needs the total.
    ++foundCount;
    unprinted.append(instrument);
}

void DiscoveryPrinter::identified(const DiscoveredInstrument &instrument)
{
    for (int i = 0; i < unprinted.size(); ++i) {
        if (unprinted.at(i).resource == instrument.resource) {
            unprinted.removeAt(i);
            // Prints the signal's instrument rather than the stored one, since this one has the
            // identity. A resource no longer in the list is passed over.
            print(instrument);
            return;
        }
    }
}

void DiscoveryPrinter::finished()
{
    for (const DiscoveredInstrument &instrument : qAsConst(unprinted))
        print(instrument);
    unprinted.clear();
    QCoreApplication::exit(foundCount > 0 ? 0 : 1);
}

void DiscoveryPrinter::print(const DiscoveredInstrument &instrument)
{
    QString line;
    const QString via = viaWord(instrument.via);
    if (json) {
        const QJsonObject object{{QStringLiteral("resource"), instrument.resource},
                                 {QStringLiteral("identity"), instrument.identity},
                                 {QStringLiteral("via"), via}};
        line = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    } else {
        // A TAB or line break inside an identity would break the columns.
        QString identity = instrument.identity;
        identity.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        line = instrument.resource + QLatin1Char('\t') + identity + QLatin1Char('\t') + via;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed per line, so that a reader on a pipe gets each instrument at once and not when the
    // buffer fills.
    std::fflush(stdout);
}
