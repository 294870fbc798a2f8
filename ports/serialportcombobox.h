// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SERIALPORTCOMBOBOX_H
#define SERIALPORTCOMBOBOX_H

#include <QComboBox>
#include <QHash>
#include <QPair>
#include <QTimer>

// The drop-down list of serial ports on the serial tab. Lists the ports the system reports (of the
// built-in ports only ttyS0 to ttyS9), builds the list on updatePortList() (the window calls it
// right after it is first shown: the enumeration takes as long as building the rest of the tab)
// and whenever it is opened, rebuilds it every 5 s while it is empty, and shows the chosen port's
// description and manufacturer as its tool tip. A rebuild keeps the operator's choice when that
// port is still listed; otherwise the first port is chosen.
class SerialPortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit SerialPortComboBox(QWidget *parent = nullptr);

    // The device name to open; empty when no port is listed.
    QString currentAddress() const;

    // Offers a device the system does not list, such as a pseudo-terminal of a simulator. It
    // stays in the list across rebuilds.
    void addExtraPort(const QString &device);

    void showPopup() override;

public slots:
    void updatePortList();

private slots:
    void updateToolTip(const QString &text);

private:
    // One pending retry at most, however often the list is opened while empty.
    QTimer retryTimer;
    QStringList extraPorts;
    // Description and manufacturer of each listed port, as the last enumeration gave them: the
    // tool tip needs no second enumeration (each costs as much as building the rest of the tab).
    QHash<QString, QPair<QString, QString>> details;
};

#endif // SERIALPORTCOMBOBOX_H
