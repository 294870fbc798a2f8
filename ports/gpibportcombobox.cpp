#include "gpibportcombobox.h"

#include "ovragpibport.h"
#include "ovravisaport.h"

GpibPortComboBox::GpibPortComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

QString GpibPortComboBox::currentAddress() const
{
    return currentData().toString();
}

void GpibPortComboBox::showPopup()
{
    updatePortList();
    QComboBox::showPopup();
}

void GpibPortComboBox::updatePortList()
{
    QString error;
    ListenerList listeners = OvraGpibPort::findListener(&error);
    listeners += OvraVisaPort::findListener();

    // Reported even when instruments were found.
    if (!error.isEmpty())
        emit errorOccurred(error);

    clear();
    for (const Listener &listener : qAsConst(listeners)) {
        addItem(tr("%1\t%2").arg(listener.address.section(QLatin1Char(':'), 0, 0),
                                 listener.description),
                listener.address);
    }
    setMaxVisibleItems(count());
}

void GpibPortComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    if (count() == 0)
        updatePortList();
}
