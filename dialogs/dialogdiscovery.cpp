// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogdiscovery.h"

#include "discovery/instrumentsearch.h"
#include "ui_dialogdiscovery.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

namespace {
// Searches for instruments in repeated rounds while the dialog is shown and gathers the reports in
// a table with one row per resource text. Showing the dialog starts a search; each finished round
// starts a pause timer, whose timeout starts the next round, until hiding the dialog or the button
// stops it. The stopped flag decides whether a finished round leads to another. Each row's first
// cell carries the whole instrument record, which reports update and accepting the dialog hands
// out.
enum Column { KindColumn, ResourceColumn, IdentityColumn, MacColumn };

// One round of the search, and the pause before the next: instruments switched on later appear
// while the dialog is shown, without a broadcast every second all the while.
const int roundMs = 3000;
// If a round takes its full 3000 ms, a new one begins about every 6 seconds.
const int pauseMs = 3000;

// The kinds are names of protocols and products: the same in every language.
QString kindText(DiscoveredInstrument::Via via)
{
    // Leaving out a default label lets compilers warn when Via gains a value not handled here; the
    // return after the switch gives such a value an empty text.
    switch (via) {
    case DiscoveredInstrument::Via::Xport:
        return QStringLiteral("XPORT");
    case DiscoveredInstrument::Via::Vxi11:
        return QStringLiteral("VXI-11");
    case DiscoveredInstrument::Via::Mdns:
        return QStringLiteral("mDNS");
    case DiscoveredInstrument::Via::Usbtmc:
        return QStringLiteral("USBTMC");
    }
    return QString();
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // The flags leave out editing, so a double click can accept the row instead of opening an
    // editor. The table takes ownership of the item once it is set.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}
} // namespace

DialogDiscovery::DialogDiscovery(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_DialogDiscovery)
    , search(new InstrumentSearch(this))
    , stopped(true)
{
    ui->setupUi(this);
    // There is nothing to choose yet; the first row added enables the button, and as rows are not
    // removed it stays enabled.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    QHeaderView *header = ui->table->horizontalHeader();
    header->setSectionResizeMode(KindColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ResourceColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(IdentityColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(MacColumn, QHeaderView::ResizeToContents);

    connect(search, &InstrumentSearch::found, this, &DialogDiscovery::instrumentFound);
    connect(search, &InstrumentSearch::identified, this, &DialogDiscovery::instrumentIdentified);
    connect(search, &InstrumentSearch::finished, this, &DialogDiscovery::roundEnded);
    // Single shot, so that one finished round leads to one new round; a repeating timer could
    // start a round while another is still running.
    nextRound.setSingleShot(true);
    nextRound.setInterval(pauseMs);
    connect(&nextRound, &QTimer::timeout, this, &DialogDiscovery::startRound);
    connect(ui->searchButton, &QPushButton::clicked, this, &DialogDiscovery::searchClicked);
    connect(ui->table, &QTableWidget::cellDoubleClicked, this, &DialogDiscovery::accept);
}

DialogDiscovery::~DialogDiscovery()
{
    // The search's reports must not reach a half-destroyed dialog.
    search->disconnect(this);
    // The timer and the search outlive this body, and both lead to slots that use ui, so they are
    // silenced before ui is deleted.
    nextRound.stop();
    delete ui;
}

bool DialogDiscovery::isSearching() const
{
    return !stopped;
}

void DialogDiscovery::accept()
{
    // Without a current row item() returns null: nothing is emitted, yet the dialog still closes
    // as accepted.
    if (const QTableWidgetItem *kind = ui->table->item(ui->table->currentRow(), KindColumn))
        emit instrumentChosen(kind->data(Qt::UserRole).value<DiscoveredInstrument>());
    QDialog::accept();
}

void DialogDiscovery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    startSearch();
}

void DialogDiscovery::hideEvent(QHideEvent *event)
{
    stopSearch();
    QDialog::hideEvent(event);
}

void DialogDiscovery::startSearch()
{
    // Cleared before the round starts, because roundEnded() schedules nothing while it is set.
    stopped = false;
    ui->searchButton->setText(tr("Stop"));
    showState(tr("Searching..."));
    startRound();
}

void DialogDiscovery::startRound()
{
    search->start(roundMs);
}

void DialogDiscovery::stopSearch()
{
    // Hiding the dialog after Stop was pressed comes here a second time and has nothing left to
    // do.
    if (stopped)
        return;
    // Set before search->stop(), so that a finished report arriving from then on cannot start the
    // timer again.
    stopped = true;
    nextRound.stop();
    search->stop(); // ends the identity questions still open too
    ui->searchButton->setText(tr("Search"));
    showState(tr("Search stopped."));
}

void DialogDiscovery::searchClicked()
{
    if (stopped)
        startSearch();
    else
        stopSearch();
}

void DialogDiscovery::roundEnded()
{
    if (!stopped)
        nextRound.start();
}

void DialogDiscovery::instrumentFound(const DiscoveredInstrument &instrument)
{
    // Each instrument is reported once per search; a new search keeps the rows of the last.
    if (rowOf(instrument.resource) >= 0) {
        // This method and instrumentIdentified() hand over to each other, but on opposite
        // conditions, row present here and row absent there, so the calls cannot go round in
        // circles.
        instrumentIdentified(instrument);
        return;
    }
    const int row = ui->table->rowCount();
    ui->table->insertRow(row);
    QTableWidgetItem *kind = cell(kindText(instrument.via));
    // The record travels with the row, so accept() needs no separate list kept in step with the
    // table.
    kind->setData(Qt::UserRole, QVariant::fromValue(instrument));
    ui->table->setItem(row, KindColumn, kind);
    ui->table->setItem(row, ResourceColumn, cell(instrument.resource));
    ui->table->setItem(row, IdentityColumn, cell(instrument.identity));
    ui->table->setItem(row, MacColumn, cell(instrument.mac));
    // Only the first row is selected automatically; later arrivals leave the operator's selection
    // alone.
    if (row == 0) {
        ui->table->setCurrentCell(0, KindColumn);
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    }
}

void DialogDiscovery::instrumentIdentified(const DiscoveredInstrument &instrument)
{
    const int row = rowOf(instrument.resource);
    // An identity may be reported for a resource not listed yet; it then gets its row here.
    if (row < 0) {
        instrumentFound(instrument);
        return;
    }
    QTableWidgetItem *kind = ui->table->item(row, KindColumn);
    // Works on a copy that must be stored back, or accept() would emit the old record. Only
    // identity and MAC are merged: a report with a MAC but no identity fills in the MAC and leaves
    // the listed identity, and the kind stays that of the first report.
    DiscoveredInstrument listed = kind->data(Qt::UserRole).value<DiscoveredInstrument>();
    // What is known stays known: a later report without it does not blank it.
    if (!instrument.identity.isEmpty())
        listed.identity = instrument.identity;
    if (!instrument.mac.isEmpty())
        listed.mac = instrument.mac;
    kind->setData(Qt::UserRole, QVariant::fromValue(listed));
    ui->table->item(row, IdentityColumn)->setText(listed.identity);
    ui->table->item(row, MacColumn)->setText(listed.mac);
}

int DialogDiscovery::rowOf(const QString &resource) const
{
    for (int row = 0; row < ui->table->rowCount(); ++row) {
        const QTableWidgetItem *item = ui->table->item(row, ResourceColumn);
        // The comparison is exact, so resources differing only in letter case get separate rows.
        if (item && item->text() == resource)
            return row;
    }
    return -1;
}

void DialogDiscovery::showState(const QString &text)
{
    ui->state->setText(text);
}
