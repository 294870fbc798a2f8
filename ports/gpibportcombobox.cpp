#include "gpibportcombobox.h"

GpibPortComboBox::GpibPortComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

QString GpibPortComboBox::currentAddress() const
{
    return currentData().toString();
}
