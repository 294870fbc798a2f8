// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DIALOGXPORT_H
#define DIALOGXPORT_H

#include <QDialog>
#include <QString>

class QHideEvent;
class QShowEvent;
class QTimer;
class Ui_DialogXport;
class Xport;

// The window in which the operator watches the search for serial-to-Ethernet modules and picks
// one. While shown it searches at once and then every 3 seconds; every module found is listed
// once, by host address and hardware address. The list stays when the dialog is hidden, so the
// owner creates the dialog once and shows it again as needed.
class DialogXport : public QDialog
{
    Q_OBJECT

public:
    explicit DialogXport(QWidget *parent = nullptr);
    ~DialogXport() override;

signals:
    // The host address text of the chosen row (as the operator may have edited it). Emitted once
    // per confirmation, before the dialog hides; Cancel and closing the window emit nothing.
    void accepted(QString hostAddress);

public slots:
    // Confirms the current row: emits accepted(QString), then finishes as QDialog::accept().
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void scan();
    void xportFound(QString hostAddress, QString macAddress);

private:
    Ui_DialogXport *ui;
    Xport *xport;
    QTimer *scanTimer;
};

#endif // DIALOGXPORT_H
