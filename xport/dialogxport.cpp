// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogxport.h"

#include "ui_dialogxport.h"
#include "xport.h"

#include <QDebug>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QTimer>

namespace {
const int scanIntervalMs = 3000;
// Modules with this hardware address are never offered.
const char blacklistedMacAddress[] = "00-80-A3-E9-EB-77";
} // namespace

DialogXport::DialogXport(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_DialogXport)
    , scanTimer(nullptr)
{
    ui->setupUi(this);
    // Stays disabled until xportFound() adds the first row, so there is nothing to confirm before
    // that.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    xport = new Xport(this);
    connect(xport, &Xport::xportFound, this, &DialogXport::xportFound);
}

DialogXport::~DialogXport()
{
    // The form object is no QObject child of the dialog, unlike the Xport and the timer, so it has
    // to be deleted by hand.
    delete ui;
}

void DialogXport::accept()
{
    // OK is enabled only once a row exists; a call without one has no host address to hand on.
    if (const QTableWidgetItem *hostItem = ui->table->item(ui->table->currentRow(), 0))
        emit accepted(hostItem->text());
    QDialog::accept();
}

void DialogXport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Created on the first showing and reused later, so the timeout is connected to scan() only
    // once.
    if (!scanTimer) {
        scanTimer = new QTimer(this);
        scanTimer->setInterval(scanIntervalMs);
        connect(scanTimer, &QTimer::timeout, this, &DialogXport::scan);
    }
    scanTimer->start();
    // The timer first fires after a full interval, so the first search is started here.
    scan();
}

void DialogXport::hideEvent(QHideEvent *event)
{
    // The timer is still null if the dialog is hidden before it was ever shown.
    if (scanTimer)
        scanTimer->stop();
    QDialog::hideEvent(event);
}

void DialogXport::scan()
{
    xport->searchAll();
}

void DialogXport::xportFound(QString hostAddress, QString macAddress)
{
    if (macAddress == QLatin1String(blacklistedMacAddress)) {
        qDebug() << "MAC address" << macAddress << "is blacklisted.";
        return;
    }
    // Repeated searches report the same module again, so a host address already listed is skipped;
    // its row keeps the hardware address found first.
    for (int row = 0; row < ui->table->rowCount(); ++row) {
        const QTableWidgetItem *hostItem = ui->table->item(row, 0);
        if (hostItem && hostItem->text() == hostAddress)
            return;
    }
    const int row = ui->table->rowCount();
    ui->table->insertRow(row);
    ui->table->setItem(row, 0, new QTableWidgetItem(hostAddress));
    ui->table->setItem(row, 1, new QTableWidgetItem(macAddress));
    // Only the first row is selected automatically. Later finds leave the operator's choice alone.
    if (row == 0) {
        ui->table->setCurrentCell(0, 0);
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    }
}
