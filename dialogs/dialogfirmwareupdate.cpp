// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogfirmwareupdate.h"
#include "ui_dialogfirmwareupdate.h"

#include "app/utils.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>

#include <algorithm>

namespace {

// Lets the operator choose a firmware file, checks it against the disk and keeps the list of files
// in the user's INI settings. The text of the file field is the single source: fullFileName()
// reads it, baseFileName() tests it, and the OK button, the warning and the firmware name follow
// from that. flasherCommand() combines these with the options. The constructor reads the history
// and the destructor writes it, unless historyRead says that an unreadable file had to stay in
// place.
const QString historyGroup = QStringLiteral("HexFiles");

// getOpenFileName() has further defaulted parameters, which a function pointer does not carry
// over; this wrapper has exactly the four of FileChooser.
QString openFileWithDialog(QWidget *parent, const QString &caption, const QString &startLocation,
                           const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, startLocation, filter);
}

// Whether every line is one the settings format knows: blank, a comment, a group or a key with its
// value. The settings reader skips other lines without a word, and writing the history back
// would then drop them.
bool looksLikeSettings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A UTF-8 byte-order mark (as some editors on Windows write) opens the file; the settings
    // reader skips it too.
    if (file.peek(3) == QByteArray("\xEF\xBB\xBF"))
        file.read(3);
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // "[HexFiles]" and "0=/fw/a.hex" pass, a line with just "garbage" fails. An empty file has
        // no line to fail and passes.
        if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('#')
            && !(line.startsWith('[') && line.endsWith(']')) && !line.contains('='))
            return false;
    }
    return true;
}

} // namespace

DialogFirmwareUpdate::DialogFirmwareUpdate(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_DialogFirmwareUpdate)
    , chooseFile(&openFileWithDialog)
    , historyRead(false)
{
    ui->setupUi(this);
    // Two slots share this name: the one without an argument sets the OK button, the one with the
    // text sets the warning. Both run here so that the dialog is right before the first edit.
    on_updateFile_editTextChanged();
    on_updateFile_editTextChanged(ui->updateFile->currentText());
    readHistory();
}

DialogFirmwareUpdate::~DialogFirmwareUpdate()
{
    // Must come before the delete, because the history is taken from the items of the file field.
    writeHistory();
    delete ui;
}

void DialogFirmwareUpdate::setFileChooser(FileChooser chooser)
{
    // The chooser must not be empty: calling an empty std::function throws when the browse button
    // is clicked.
    chooseFile = std::move(chooser);
}

QString DialogFirmwareUpdate::fullFileName() const
{
    return QDir::toNativeSeparators(ui->updateFile->currentText());
}

QString DialogFirmwareUpdate::baseFileName() const
{
    const QString name = fullFileName();
    if (name.isEmpty())
        return QString();
    const QFileInfo file(name);
    // "/fw/kp40mb_v1.2.hex" gives "kp40mb_v1". A file named just ".hex" has an empty base name and
    // so counts as no file.
    return file.isFile() ? file.baseName() : QString();
}

QString DialogFirmwareUpdate::firmwareName() const
{
    // Without an existing file the name is empty, and composeFlasherCommand() then adds no option
    // that depends on the firmware.
    return firmwareNameFromBaseName(baseFileName());
}

bool DialogFirmwareUpdate::lastFlashingFailed() const
{
    return ui->lastFlashingFailed->isChecked();
}

int DialogFirmwareUpdate::filament() const
{
    if (!ui->groupFilaments->isChecked())
        return -1;
    if (ui->filament2->isChecked())
        return 2;
    if (ui->filament3->isChecked())
        return 3;
    return 1;
}

FlasherCommand DialogFirmwareUpdate::flasherCommand(int serialPortNumber) const
{
    return composeFlasherCommand(serialPortNumber, fullFileName(), lastFlashingFailed(),
                                 firmwareName(), filament());
}

void DialogFirmwareUpdate::showEvent(QShowEvent *event)
{
    on_updateFile_editTextChanged();
    on_updateFile_editTextChanged(ui->updateFile->currentText());
    QDialog::showEvent(event);
}

void DialogFirmwareUpdate::on_selectUpdateFile_clicked()
{
    const QString chosen = chooseFile(this, tr("Open Firmware File"), ui->updateFile->currentText(),
                                      tr("Update files (*.hex);;All files (*.*)"));
    if (chosen.isEmpty())
        return;
    Utils::addToEndOfComboBox(ui->updateFile, QDir::toNativeSeparators(chosen));
}

void DialogFirmwareUpdate::on_updateFile_editTextChanged()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!baseFileName().isEmpty());
}

void DialogFirmwareUpdate::on_buttonBox_accepted()
{
    // writeHistory() stores the items and not the edited text, so a path typed by hand has to be
    // added to them here.
    Utils::addToEndOfComboBox(ui->updateFile, ui->updateFile->currentText());
}

void DialogFirmwareUpdate::on_updateFile_editTextChanged(const QString &)
{
    if (baseFileName().isEmpty())
        ui->warning->setText(QLatin1String("<font color=\"red\">") + tr("Invalid hex file selected."));
    else
        ui->warning->clear();
}

void DialogFirmwareUpdate::readHistory()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, Utils::settingsOrganisation,
                       Utils::settingsApplication);
    const QString path = settings.fileName();
    settings.beginGroup(historyGroup);
    QList<QPair<int, QString>> entries;
    bool everyValueUnderstood = true;
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        bool ok = false;
        const int index = key.toInt(&ok, 10);
        const QVariant value = settings.value(key);
        // The INI reader turns a value with an unquoted comma, such as 0=/fw/a,b.hex, into a
        // string list. Such an entry cannot be taken as one path, so it is skipped and the whole
        // file is later moved aside.
        if (value.userType() != QMetaType::QString) {
            everyValueUnderstood = false;
            continue;
        }
        if (ok && index >= 0 && !value.toString().isEmpty())
            entries.append(qMakePair(index, value.toString()));
    }
    settings.endGroup();
    // Ordered as text, "10" would come before "2"; sorting by number brings back the oldest-first
    // order.
    std::sort(entries.begin(), entries.end(),
              [](const QPair<int, QString> &a, const QPair<int, QString> &b) {
                  return a.first < b.first;
              });
    for (const auto &entry : qAsConst(entries))
        Utils::addToEndOfComboBox(ui->updateFile, entry.second);

    historyRead = true;
    const QFileInfo file(path);
    // A missing file is not an error, as on a first run. The content is checked last, once the
    // path is known to be a readable regular file.
    const bool unreadable = file.exists()
        && (!file.isFile() || !file.isReadable() || !looksLikeSettings(path));
    // The status alone is not enough, since the reader skips unknown lines without reporting them.
    if (!unreadable && everyValueUnderstood && settings.status() == QSettings::NoError)
        return;
    // Never deleted and never overwritten: the operator may want what is in it.
    const QString aside = path + QStringLiteral(".unreadable-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // QFile::rename() does not replace an existing target; it fails and the other branch is taken.
    // The entries read so far remain in the list and go into the new file.
    if (QFile::rename(path, aside)) {
        notice = tr("The firmware file history '%1' could not be read; it was moved to '%2' and a "
                    "new history is kept.").arg(path, aside);
    } else {
        // Makes writeHistory() return early, which leaves the file untouched.
        historyRead = false;
        notice = tr("The firmware file history '%1' could not be read nor moved aside; this "
                    "session's files are not kept.").arg(path);
    }
    qWarning("%s", qPrintable(notice));
}

void DialogFirmwareUpdate::writeHistory()
{
    // An empty list leaves the stored history alone.
    if (ui->updateFile->count() == 0 || !historyRead)
        return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, Utils::settingsOrganisation,
                       Utils::settingsApplication);
    settings.beginGroup(historyGroup);
    // Without this, a shorter list would leave old keys behind: after five entries, saving three
    // would bring back "3" and "4" at the next start.
    settings.remove(QString()); // every key of the group
    for (int i = 0; i < ui->updateFile->count(); ++i)
        settings.setValue(QString::number(i), ui->updateFile->itemText(i));
    settings.endGroup();
    settings.sync();
}
