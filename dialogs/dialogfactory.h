// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DIALOGFACTORY_H
#define DIALOGFACTORY_H

#include <QDialog>
#include <QStringList>
#include <QTimer>

class Ui_DialogFactory;

// Service dialog for the instrument's arc management parameters, its "Iset adjustable" switch and
// its clock. The window fills it from the answer to factoryQueryC (see fillFactorySettings) and
// runs the command lists it emits as scripts. It never sees the answers to those commands.
//
// A field the operator edits gets a change mark and a yellow background; only marked arc fields
// are sent by "Set ARC Parameter". Filling a field from the instrument clears its mark. The arc
// mode is never filled, so its mark stays once set.
class DialogFactory : public QDialog
{
    Q_OBJECT

public:
    explicit DialogFactory(QWidget *parent = nullptr);
    ~DialogFactory() override;

    // Enables or disables the three groups of fields; the dialog itself stays usable. Note that
    // this hides QWidget::setEnabled. The groups start disabled.
    void setEnabled(bool enabled);

    // Each sets its field, clears its change mark and its yellow marking.
    void setArcEnabled(bool enabled);
    void setArcNumber(int number);
    // The numbers are shown with at most 6 significant digits: 1.0 as "1", 0.00001 as "1e-05".
    void setArcTime(double seconds);
    void setArcWait(double seconds);
    void setArcRamp(double voltsPerSecond);
    // The same with the text to show, for values the instrument sent that are no numbers.
    void setArcNumber(const QString &text);
    void setArcTime(const QString &text);
    void setArcWait(const QString &text);
    void setArcRamp(const QString &text);
    // Has no change mark.
    void setIsetAdjustable(bool adjustable);

signals:
    // A list of instrument commands to run as a script; it ends with ":CONF:INTER LOCAL" and the
    // script keyword "STOP".
    void sendSetCommands(const QStringList &commands);

private slots:
    void on_setArcParameter_clicked();
    void on_setSpecial_clicked();
    void on_setDateTime_clicked();
    void on_arcEnabled_clicked();
    void on_arcMode_currentIndexChanged(int index);
    void on_arcNumber_textEdited();
    void on_arcTime_textEdited();
    void on_arcWait_textEdited();
    void on_arcRamp_textEdited();
    // Puts the current UTC date and time into the date and time fields, over any typed text.
    void timeout();

private:
    void markChanged(QWidget *field, bool *mark);
    void clearMark(QWidget *field, bool *mark);

    Ui_DialogFactory *ui;
    QTimer clockTimer;
    bool arcEnabledChanged;
    bool arcModeChanged;
    bool arcNumberChanged;
    bool arcTimeChanged;
    bool arcWaitChanged;
    bool arcRampChanged;
};

// Fills the dialog from the instrument's answer to factoryQueryC, trimmed (see parseFactoryAnswer).
// Returns true if the answer had at least six fields: the groups are then enabled and the arc
// fields and "Iset adjustable" set. Otherwise returns false and changes nothing.
bool fillFactorySettings(DialogFactory *dialog, const QString &answer);

#endif // DIALOGFACTORY_H
