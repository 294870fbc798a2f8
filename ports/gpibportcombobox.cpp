// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpibportcombobox.h"

#include <QLineEdit>
#include <QStandardItemModel>

// Runs the scan on a background thread and keeps the list, the typed text and a status line
// consistent meanwhile. updatePortList() starts the scan, stageStarted() passes its progress to
// showState(), and scanEnded() hands the result to rebuild() unless the scan was abandoned. The
// status line is an ordinary last item, so code that counts items must allow for statusLineShown.
// Changing the items can overwrite the edit field, which is why rebuild() and showState() both
// finish with keepTyped().
GpibPortComboBox::GpibPortComboBox(QWidget *parent)
    : QComboBox(parent)
    , scanning(false)
    , busInUse(false)
    , dropScanResult(false)
    , popupOpen(false)
    , statusLineShown(false)
{
    connect(&scan, &OvraListenerScan::stageStarted, this, &GpibPortComboBox::stageStarted);
    connect(&scan, &QThread::finished, this, &GpibPortComboBox::scanEnded);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // a listed address must not complete what is typed
    // textEdited comes from the user's editing and not from setEditText(), so a list change never
    // passes for a typed address.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) { typed = text; });
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { typed.clear(); });
}

GpibPortComboBox::~GpibPortComboBox()
{
    // Disconnected first, so that scanEnded() cannot run on a widget being destroyed; the wait is
    // needed because a QThread must not be destroyed while it runs.
    scan.disconnect(this);
    scan.requestInterruption();
    scan.wait();
}

QString GpibPortComboBox::currentAddress() const
{
    if (!typed.trimmed().isEmpty())
        return typed.trimmed();
    return currentData().toString();
}

void GpibPortComboBox::setTypedAddress(const QString &address)
{
    typed = address;
    setEditText(address);
}

bool GpibPortComboBox::isScanning() const
{
    return scanning;
}

void GpibPortComboBox::showPopup()
{
    updatePortList();
    popupOpen = true;
    // Comes after popupOpen is set and before the drop-down opens, so that the status line is
    // already an item when the drop-down is sized.
    showState();
    QComboBox::showPopup();
}

void GpibPortComboBox::hidePopup()
{
    QComboBox::hidePopup();
    popupOpen = false;
    showState();
}

void GpibPortComboBox::updatePortList()
{
    if (scanning || busInUse)
        return;
    scanning = true;
    dropScanResult = false;
    stageText = tr("Scanning the GPIB bus...");
    scan.start();
    showState();
}

void GpibPortComboBox::setBusInUse(bool inUse)
{
    if (busInUse == inUse)
        return;
    busInUse = inUse;
    if (busInUse && scanning) {
        // The scan must not talk on the bus any longer than the listener it is asking.
        dropScanResult = true;
        // This only asks the thread to stop: scanning stays true until scanEnded(), so releasing
        // the bus at once cannot start a second scan over the first.
        scan.requestInterruption();
    }
    showState();
}

void GpibPortComboBox::stageStarted(OvraListenerScan::Stage stage)
{
    switch (stage) {
    case OvraListenerScan::GpibBus:
        stageText = tr("Scanning the GPIB bus...");
        break;
    case OvraListenerScan::VisaResources:
        stageText = tr("Scanning the VISA resources...");
        break;
    case OvraListenerScan::UsbtmcInstruments:
        stageText = tr("Asking the USB instruments...");
        break;
    }
    showState();
}

void GpibPortComboBox::scanEnded()
{
    scanning = false;
    if (!dropScanResult && !scan.wasInterrupted()) {
        // Reported before the list is rebuilt, and also when instruments were found.
        if (!scan.error().isEmpty())
            emit errorOccurred(scan.error());
        rebuild(scan.listeners());
    }
    showState();
    if (popupOpen)
        QComboBox::showPopup(); // fits the open drop-down to the new list
    emit scanFinished();
}

void GpibPortComboBox::rebuild(const ListenerList &listeners)
{
    // Read before clear(), which takes the current item's data with it.
    const QString chosen = currentAddress();
    clear();
    // clear() removed the status line too; with the flag still set, showState() would overwrite or
    // remove the last instrument.
    statusLineShown = false;
    for (const Listener &listener : listeners) {
        addItem(tr("%1\t%2").arg(listener.address.section(QLatin1Char(':'), 0, 0),
                                 listener.description),
                listener.address);
    }
    const int kept = chosen.isEmpty() ? -1 : findData(chosen);
    // An address no longer listed gives -1 from findData() and so falls back to the first item, or
    // to no item in an empty list.
    setCurrentIndex(kept >= 0 ? kept : (count() > 0 ? 0 : -1));
    setMaxVisibleItems(count());
    keepTyped();
}

void GpibPortComboBox::keepTyped()
{
    if (!typed.isEmpty() && currentText() != typed)
        setEditText(typed);
}

void GpibPortComboBox::showState()
{
    QString state;
    if (busInUse)
        state = tr("Not scanned: the bus is in use by a script or a command.");
    else if (scanning)
        state = stageText;
    setToolTip(state);
    setPlaceholderText(state);
    lineEdit()->setPlaceholderText(state); // the editable field shows its own

    const bool wanted = popupOpen && !state.isEmpty();
    if (statusLineShown && wanted) {
        setItemText(count() - 1, state);
    } else if (statusLineShown) {
        removeItem(count() - 1);
        statusLineShown = false;
        setMaxVisibleItems(count());
    } else if (wanted) {
        addItem(state);
        if (auto *items = qobject_cast<QStandardItemModel *>(model()))
            items->item(count() - 1)->setFlags(Qt::NoItemFlags); // shown, not choosable
        statusLineShown = true;
        setMaxVisibleItems(count());
    }
    keepTyped();
}

int GpibPortComboBox::listedCount() const
{
    // With three instruments and the status line, count() is 4 and this gives 3.
    return count() - (statusLineShown ? 1 : 0);
}

void GpibPortComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    if (listedCount() == 0)
        updatePortList();
}
