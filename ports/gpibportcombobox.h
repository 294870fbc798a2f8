#ifndef GPIBPORTCOMBOBOX_H
#define GPIBPORTCOMBOBOX_H

#include <QComboBox>

// The drop-down list of instruments on the GPIB / VISA tab. Each item shows the address (up to its
// first colon) and the identification, and carries the full address as item data.
class GpibPortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit GpibPortComboBox(QWidget *parent = nullptr);

    // The full address of the current item; empty when the list is empty.
    QString currentAddress() const;

signals:
    // The problem text of a scan.
    void errorOccurred(QString error);
};

#endif // GPIBPORTCOMBOBOX_H
