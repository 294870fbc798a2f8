#ifndef GPIBPORTCOMBOBOX_H
#define GPIBPORTCOMBOBOX_H

#include <QComboBox>

// The drop-down list of instruments on the GPIB / VISA tab. Each item shows the address (up to its
// first colon) and the identification, and carries the full address as item data.
//
// The list is filled from the GPIB bus scan followed by the VISA scan when the widget is first
// shown, and again at every opening of the drop-down. Both scans block the calling thread.
class GpibPortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit GpibPortComboBox(QWidget *parent = nullptr);

    // The full address of the current item; empty when the list is empty.
    QString currentAddress() const;

    // Rescans and opens the drop-down.
    void showPopup() override;

    // Rescans the GPIB bus and the VISA resources and rebuilds the list, GPIB listeners first.
    // A scan problem is reported by errorOccurred() before the list is rebuilt.
    void updatePortList();

signals:
    // The problem text of a scan.
    void errorOccurred(QString error);

protected:
    // Scans when the widget is shown with an empty list.
    void showEvent(QShowEvent *event) override;
};

#endif // GPIBPORTCOMBOBOX_H
