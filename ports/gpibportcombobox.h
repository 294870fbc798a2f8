// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef GPIBPORTCOMBOBOX_H
#define GPIBPORTCOMBOBOX_H

#include "ovralistenerscan.h"

#include <QComboBox>

// The drop-down list of instruments on the GPIB / VISA tab. Each item shows the address (up to its
// first colon) and the identification, and carries the full address as item data.
//
// The list is filled from the GPIB bus scan followed by the VISA scan, which run in the
// background: when the widget is first shown with an empty list, and at every opening of the
// drop-down. The drop-down opens at once with the last list and, as its last line, the scan's
// progress (a disabled line without address, there only while the drop-down is open). When the
// scan ends, the new list replaces the old one and the operator's choice stays chosen if its
// address is still listed; otherwise the first item is chosen.
//
// While the bus is in use (setBusInUse()) no scan starts: the drop-down shows the last list, and
// its last line and the tool tip say why.
//
// An address may also be typed, such as a VISA resource name ("TCPIP0::192.0.2.5::5025::SOCKET"):
// what the operator typed is the address until an item is chosen, and a new list keeps it.
class GpibPortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit GpibPortComboBox(QWidget *parent = nullptr);
    // A scan in progress is abandoned (it ends after the listener it is asking) and waited for.
    ~GpibPortComboBox() override;

    // The address typed, trimmed, if the operator typed one since the last choice of an item;
    // otherwise the full address of the current item; empty when the list is empty.
    QString currentAddress() const;

    // Makes address the typed address, as if the operator had typed it (the command line, a
    // choice in the discovery list).
    void setTypedAddress(const QString &address);

    // True while a scan runs.
    bool isScanning() const;
    bool isBusInUse() const { return busInUse; }

    // Starts a scan (see updatePortList()) and opens the drop-down at once.
    void showPopup() override;
    void hidePopup() override;

public slots:
    // Starts the scan of the GPIB bus and the VISA resources in the background and returns at
    // once. Does nothing while a scan runs or while the bus is in use. When the scan ends, a scan
    // problem is reported by errorOccurred(), then the list is rebuilt (GPIB listeners first) and
    // scanFinished() is emitted.
    void updatePortList();

    // While true, a script or a command uses the bus and no scan may disturb it: opening the
    // drop-down shows the last list without scanning. Setting it abandons a scan in progress,
    // whose result is then dropped (the last list stays).
    void setBusInUse(bool inUse);

signals:
    // The problem text of a scan.
    void errorOccurred(QString error);
    // A scan has ended and its list is in place (an abandoned scan leaves the last list).
    void scanFinished();

protected:
    // Scans when the widget is shown with an empty list.
    void showEvent(QShowEvent *event) override;

private:
    void scanEnded();
    void stageStarted(OvraListenerScan::Stage stage);
    void rebuild(const ListenerList &listeners);
    // Puts what the operator typed back into the field after the list changed under it.
    void keepTyped();
    // Shows the scan's state: the tool tip, the text of an empty closed list, and the last line
    // of the open drop-down.
    void showState();
    int listedCount() const;

    OvraListenerScan scan;
    bool scanning;          // from the start of a scan until its end is handled here
    bool busInUse;
    bool dropScanResult;    // the running scan was abandoned; its result must not replace the list
    bool popupOpen;
    bool statusLineShown;   // the last item is the state line of the open drop-down
    QString stageText;
    QString typed;          // what the operator typed since the last choice of an item
};

#endif // GPIBPORTCOMBOBOX_H
