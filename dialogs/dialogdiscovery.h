// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DIALOGDISCOVERY_H
#define DIALOGDISCOVERY_H

#include "discovery/discoveredinstrument.h"

#include <QDialog>
#include <QTimer>

class InstrumentSearch;
class QHideEvent;
class QShowEvent;
class Ui_DialogDiscovery;

// The one list of instruments on the local network: XPORT modules, VXI-11 instruments and mDNS
// services, one row each with its kind, resource, identity and hardware address. The search runs
// while the dialog is shown, in rounds of 3 s every 6 s; rows appear as instruments are found,
// their identity when it comes, and an instrument found again keeps its row. The Search/Stop
// button ends the search or starts it again; hiding or closing the dialog ends it. Nothing waits:
// the search runs on the event loop. The rows stay when the dialog is hidden, so the owner makes
// the dialog once and shows it again as needed.
class DialogDiscovery : public QDialog
{
    Q_OBJECT

public:
    explicit DialogDiscovery(QWidget *parent = nullptr);
    ~DialogDiscovery() override;

    // Whether the search is under way: a round runs or the next one is due.
    bool isSearching() const;

signals:
    // The instrument of the chosen row, emitted once per confirmation (OK, Enter or a double
    // click on a row) before the dialog hides; Cancel and closing emit nothing.
    void instrumentChosen(DiscoveredInstrument instrument);

public slots:
    // Confirms the current row: emits instrumentChosen(), then finishes as QDialog::accept().
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startSearch();
    void startRound();
    void stopSearch();
    void searchClicked();
    void roundEnded();
    void instrumentFound(const DiscoveredInstrument &instrument);
    void instrumentIdentified(const DiscoveredInstrument &instrument);
    // The row listing the resource; -1 when none does.
    int rowOf(const QString &resource) const;
    void showState(const QString &text);

    Ui_DialogDiscovery *ui;
    InstrumentSearch *search;
    QTimer nextRound;
    bool stopped; // by Stop or by hiding, or not yet started
};

#endif // DIALOGDISCOVERY_H
