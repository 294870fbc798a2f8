// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialportcombobox.h"

#include <QDebug>
#include <QSerialPortInfo>
#include <QTime>

namespace {
// Offers the system's serial ports, plus devices added by addExtraPort(), in a combo box.
// updatePortList() rebuilds the list whenever the popup opens and, while the list is empty, again
// from a timer. It also fills details, from which updateToolTip() describes the current port.
const int retryIntervalMs = 5000;
}

SerialPortComboBox::SerialPortComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Single shot, because updatePortList() starts it again itself for as long as it finds nothing
    // to offer.
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(retryIntervalMs);
    connect(&retryTimer, &QTimer::timeout, this, &SerialPortComboBox::updatePortList);
    updateToolTip(currentText());
    connect(this, &QComboBox::currentTextChanged, this, &SerialPortComboBox::updateToolTip);
}

QString SerialPortComboBox::currentAddress() const
{
    return currentText();
}

void SerialPortComboBox::addExtraPort(const QString &device)
{
    if (device.isEmpty() || extraPorts.contains(device))
        return;
    extraPorts << device;
    addItem(device);
    // The list now has an entry, so there is nothing left to retry for.
    retryTimer.stop();
}

void SerialPortComboBox::showPopup()
{
    updatePortList();
    QComboBox::showPopup();
}

void SerialPortComboBox::updatePortList()
{
    // Read before clear(), which drops the selection.
    const QString chosen = currentText();
    const auto ports = QSerialPortInfo::availablePorts();
    // Filled before the items, since clear() and addItem() can change the current text and so call
    // updateToolTip().
    details.clear();
    for (const QSerialPortInfo &info : ports)
        details.insert(info.portName(), {info.description(), info.manufacturer()});
    clear();
    for (const QSerialPortInfo &info : ports) {
        const QString name = info.portName();
        if (name.startsWith(QLatin1String("ttyS"))) {
            // Of the built-in serial ports only ttyS0 to ttyS9 are offered.
            const uint number = name.mid(4).toUInt(); // 0 when it is no number
            if (number > 9)
                continue;
        }
        addItem(name);
        qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))
                           << "Name: " + name << "Description: " + info.description()
                           << "Manufacturer: " + info.manufacturer();
    }
    addItems(extraPorts);
    const int kept = chosen.isEmpty() ? -1 : findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (kept >= 0)
        setCurrentIndex(kept);
    if (count() == 0)
        retryTimer.start();
}

void SerialPortComboBox::updateToolTip(const QString &text)
{
    if (text.isEmpty()) {
        setToolTip(tr("No serial port selected."));
        return;
    }
    const auto known = details.constFind(text);
    if (known != details.constEnd()) {
        setToolTip(tr("%1 %2 (%3)").arg(text, known->first, known->second));
        return;
    }
    // Looks up a name the last scan did not list, such as an extra port.
    const QSerialPortInfo info(text);
    setToolTip(tr("%1 %2 (%3)").arg(info.portName(), info.description(), info.manufacturer()));
}
