// SPDX-License-Identifier: GPL-3.0-or-later
#include "factorysettings.h"

#include <QStringList>

#include <cmath>

// Turns the instrument's answer into the switches and texts of the factory dialog.
// parseFactoryAnswer() strips the units, splits the answer and passes each field to the reader for
// its kind, in the order in which the query asks for them.
const char factoryQueryC[] = ":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?";

namespace {

int readInteger(const QString &field)
{
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    return ok ? value : 0;
}

QString integerText(const QString &field)
{
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    return ok ? QString::number(value) : field.trimmed();
}

QString numberText(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok); // always the C locale
    return ok && std::isfinite(value) ? formatFactoryNumber(value) : field.trimmed();
}

} // namespace

QString formatFactoryNumber(double value)
{
    return QString::number(value, 'g', 6);
}

bool parseFactoryAnswer(const QString &answer, FactorySettings *settings)
{
    QString stripped = answer;
    // This must go before the single "s": the other way round, "100V/s" would become "100V/" and
    // no longer read as a number.
    stripped.remove(QLatin1String("V/s"), Qt::CaseSensitive);
    stripped.remove(QLatin1Char('s'), Qt::CaseSensitive);
    const QStringList fields = stripped.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (fields.size() < 6)
        return false;

    // "1;5;2.0s;1.0s;100V/s;0" gives true, "5", "2", "1", "100" and false.
    settings->arcEnabled = readInteger(fields.at(0)) != 0;
    settings->arcNumber = integerText(fields.at(1));
    settings->arcTime = numberText(fields.at(2));
    settings->arcWait = numberText(fields.at(3));
    settings->arcRamp = numberText(fields.at(4));
    settings->isetAdjustable = readInteger(fields.at(5)) != 0;
    return true;
}
