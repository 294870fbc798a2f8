// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DIALOGFIRMWAREUPDATE_H
#define DIALOGFIRMWAREUPDATE_H

#include "dialogs/flashercommand.h"

#include <QDialog>
#include <QString>

#include <functional>

class Ui_DialogFirmwareUpdate;

// Lets the operator pick a firmware (HEX) file and the flashing options. The files used before are
// kept as the items of the file field, oldest first; they are read from the user's settings
// (group "HexFiles", keys "0".."N-1") at construction and written back at destruction unless the
// list is empty. Blank lines, empty values, comments, an empty group and a UTF-8 byte-order mark
// at the start are fine; a settings file that cannot be read or parsed is moved aside (its name
// plus ".unreadable-" and a time stamp, next to it), what could be read of it is kept, and
// historyNotice() tells the operator where the old file went. OK is enabled only while the field
// names an existing regular file.
class DialogFirmwareUpdate : public QDialog
{
    Q_OBJECT

public:
    // Asks the operator for one existing file; returns its path, or an empty text if cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption,
                                              const QString &startLocation,
                                              const QString &filter)>;

    explicit DialogFirmwareUpdate(QWidget *parent = nullptr);
    // Saves the file history.
    ~DialogFirmwareUpdate() override;

    // Replaces the file chooser of the browse button (QFileDialog::getOpenFileName by default).
    void setFileChooser(FileChooser chooser);

    // The text of the file field with native directory separators.
    QString fullFileName() const;
    // The file name without directory up to its first ".", if fullFileName() names an existing
    // regular file; otherwise an empty text.
    QString baseFileName() const;
    // baseFileName() before its first "_", in upper case: the firmware type.
    QString firmwareName() const;
    bool lastFlashingFailed() const;
    // -1 if the filament group is unchecked; otherwise 2 or 3 for those filaments, else 1.
    int filament() const;

    // Empty when the history was read cleanly; otherwise a text for the operator that names the
    // unreadable file and where it was moved.
    QString historyNotice() const { return notice; }

    // The flasher command for this dialog's file and options on the serial port number.
    FlasherCommand flasherCommand(int serialPortNumber) const;

protected:
    // Checks the file again: it may have gone since the dialog was last open.
    void showEvent(QShowEvent *event) override;

private slots:
    void on_selectUpdateFile_clicked();
    void on_updateFile_editTextChanged();
    void on_buttonBox_accepted();
    void on_updateFile_editTextChanged(const QString &text);

private:
    void readHistory();
    void writeHistory();

    Ui_DialogFirmwareUpdate *ui;
    FileChooser chooseFile;
    // False only when an unreadable file could not be moved aside: it is then left as it is.
    bool historyRead;
    QString notice;
};

#endif // DIALOGFIRMWAREUPDATE_H
