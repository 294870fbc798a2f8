#include "factorysettings.h"

#include <QStringList>

#include <cmath>

const char factoryQueryC[] = ":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?";

namespace {

int readInteger(const QString &field)
{
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    return ok ? value : 0;
}

double readNumber(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok); // always the C locale
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

bool parseFactoryAnswer(const QString &answer, FactorySettings *settings)
{
    QString stripped = answer;
    stripped.remove(QLatin1String("V/s"), Qt::CaseSensitive);
    stripped.remove(QLatin1Char('s'), Qt::CaseSensitive);
    const QStringList fields = stripped.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (fields.size() < 6)
        return false;

    settings->arcEnabled = readInteger(fields.at(0)) != 0;
    settings->arcNumber = readInteger(fields.at(1));
    settings->arcTime = readNumber(fields.at(2));
    settings->arcWait = readNumber(fields.at(3));
    settings->arcRamp = readNumber(fields.at(4));
    settings->isetAdjustable = readInteger(fields.at(5)) != 0;
    return true;
}
