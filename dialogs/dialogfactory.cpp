// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogfactory.h"
#include "ui_dialogfactory.h"

#include "dialogs/factorysettings.h"

#include <QDateTime>

namespace {

// Shows the instrument's arc parameters, its Iset switch and a UTC clock, and turns the operator's
// changes into command lists. fillFactorySettings() parses an answer and, if that succeeds,
// enables the groups and fills the fields, the arc setters clearing their marks. Edits set the
// marks, and on_setArcParameter_clicked() chooses by them what to send. The Set buttons' slots
// complete their commands with withLocalAndStop() and close the dialog after emitting them.
const int clockIntervalMs = 1000;
const QString changedStyle = QStringLiteral("background-color:yellow");

// Works on its own copy, so the caller's list stays as it is: one command in gives three entries
// out, "STOP" last.
QStringList withLocalAndStop(QStringList commands)
{
    commands << QStringLiteral(":CONF:INTER LOCAL") << QStringLiteral("STOP");
    return commands;
}

} // namespace

DialogFactory::DialogFactory(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_DialogFactory)
    , arcEnabledChanged(false)
    , arcModeChanged(false)
    , arcNumberChanged(false)
    , arcTimeChanged(false)
    , arcWaitChanged(false)
    , arcRampChanged(false)
{
    // Also connects the on_... slots by object and signal name, so renaming a widget or such a
    // slot cuts the connection without a compile error.
    ui->setupUi(this);
    setEnabled(false);

    connect(&clockTimer, &QTimer::timeout, this, &DialogFactory::timeout);
    clockTimer.start(clockIntervalMs);
    timeout(); // so the fields are never empty, not even before the first tick
}

DialogFactory::~DialogFactory()
{
    delete ui;
}

void DialogFactory::setEnabled(bool enabled)
{
    ui->groupArcParameter->setEnabled(enabled);
    ui->groupSpecial->setEnabled(enabled);
    ui->groupDateTime->setEnabled(enabled);
}

void DialogFactory::setArcEnabled(bool enabled)
{
    // setChecked() does not emit clicked(), so filling the box does not mark it as edited.
    ui->arcEnabled->setChecked(enabled);
    clearMark(ui->arcEnabled, &arcEnabledChanged);
}

void DialogFactory::setArcNumber(int number)
{
    setArcNumber(QString::number(number));
}

void DialogFactory::setArcTime(double seconds)
{
    setArcTime(formatFactoryNumber(seconds));
}

void DialogFactory::setArcWait(double seconds)
{
    setArcWait(formatFactoryNumber(seconds));
}

void DialogFactory::setArcRamp(double voltsPerSecond)
{
    setArcRamp(formatFactoryNumber(voltsPerSecond));
}

void DialogFactory::setArcNumber(const QString &text)
{
    // setText() does not emit textEdited(), so a value filled in by code stays unmarked.
    ui->arcNumber->setText(text);
    clearMark(ui->arcNumber, &arcNumberChanged);
}

void DialogFactory::setArcTime(const QString &text)
{
    ui->arcTime->setText(text);
    clearMark(ui->arcTime, &arcTimeChanged);
}

void DialogFactory::setArcWait(const QString &text)
{
    ui->arcWait->setText(text);
    clearMark(ui->arcWait, &arcWaitChanged);
}

void DialogFactory::setArcRamp(const QString &text)
{
    ui->arcRamp->setText(text);
    clearMark(ui->arcRamp, &arcRampChanged);
}

void DialogFactory::setIsetAdjustable(bool adjustable)
{
    ui->isetAdjustable->setChecked(adjustable);
}

void DialogFactory::on_setArcParameter_clicked()
{
    QStringList commands;
    if (arcEnabledChanged)
        commands << QStringLiteral(":CONF:ARC:CONT %1;CONT?")
                        .arg(ui->arcEnabled->isChecked() ? 1 : 0);
    // The mode goes out as a zero-based index: the third entry sends "MODE 2", so the order of the
    // entries in the form matters.
    if (arcModeChanged)
        commands << QStringLiteral(":CONF:ARC:MODE %1;MODE?").arg(ui->arcMode->currentIndex());
    if (arcNumberChanged)
        commands << QStringLiteral(":CONF:ARC:NUM %1;NUM?").arg(ui->arcNumber->text());
    if (arcTimeChanged)
        commands << QStringLiteral(":CONF:ARC:TIME %1;TIME?").arg(ui->arcTime->text());
    if (arcWaitChanged)
        commands << QStringLiteral(":CONF:ARC:WAIT %1;WAIT?").arg(ui->arcWait->text());
    if (arcRampChanged)
        commands << QStringLiteral(":CONF:ARC:RAMP %1;RAMP?").arg(ui->arcRamp->text());

    // Without this check, a click with nothing marked would still send the two closing commands.
    if (!commands.isEmpty())
        emit sendSetCommands(withLocalAndStop(commands));
    close();
}

void DialogFactory::on_setSpecial_clicked()
{
    // With no change mark to ask, the state of the box is sent on every click.
    emit sendSetCommands(withLocalAndStop(
        {QStringLiteral(":SYS:OVRA:ISET %1;").arg(ui->isetAdjustable->isChecked() ? 1 : 0)}));
    close();
}

void DialogFactory::on_setDateTime_clicked()
{
    emit sendSetCommands(withLocalAndStop(
        {QStringLiteral(":SYS:DATE %1;DATE?").arg(ui->date->text()),
         QStringLiteral(":SYS:TIME %1;TIME?").arg(ui->time->text()),
         QStringLiteral(":SYS:OVRA:FACTORYRESET 1")}));
    close();
}

void DialogFactory::on_arcEnabled_clicked()
{
    // Ticking and unticking leaves the mark set, even though the box is back in its filled state.
    markChanged(ui->arcEnabled, &arcEnabledChanged);
}

void DialogFactory::on_arcMode_currentIndexChanged(int)
{
    // Unlike clicked() and textEdited(), this signal also comes when code changes the index.
    markChanged(ui->arcMode, &arcModeChanged);
}

void DialogFactory::on_arcNumber_textEdited()
{
    markChanged(ui->arcNumber, &arcNumberChanged);
}

void DialogFactory::on_arcTime_textEdited()
{
    markChanged(ui->arcTime, &arcTimeChanged);
}

void DialogFactory::on_arcWait_textEdited()
{
    markChanged(ui->arcWait, &arcWaitChanged);
}

void DialogFactory::on_arcRamp_textEdited()
{
    markChanged(ui->arcRamp, &arcRampChanged);
}

void DialogFactory::timeout()
{
    // One reading serves both fields, so date and time cannot fall on different sides of midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ui->date->setText(now.toString(QStringLiteral("yy-MM-dd")));
    ui->time->setText(now.toString(QStringLiteral("HH:mm:ss")));
}

void DialogFactory::markChanged(QWidget *field, bool *mark)
{
    *mark = true;
    field->setStyleSheet(changedStyle);
}

void DialogFactory::clearMark(QWidget *field, bool *mark)
{
    *mark = false;
    // An empty style sheet takes the yellow away; it replaces the field's whole own sheet, not
    // just the colour.
    field->setStyleSheet(QString());
}

bool fillFactorySettings(DialogFactory *dialog, const QString &answer)
{
    FactorySettings settings;
    // Parsing into a local first means a bad answer changes no field; groups enabled by an earlier
    // answer stay enabled.
    if (!parseFactoryAnswer(answer.trimmed(), &settings))
        return false;
    dialog->setEnabled(true);
    dialog->setArcEnabled(settings.arcEnabled);
    dialog->setArcNumber(settings.arcNumber);
    dialog->setArcTime(settings.arcTime);
    dialog->setArcWait(settings.arcWait);
    dialog->setArcRamp(settings.arcRamp);
    dialog->setIsetAdjustable(settings.isetAdjustable);
    return true;
}
