#include "ovrabaseport.h"

const QByteArray EndOfLine("\r\n");

OvraBasePort::OvraBasePort(QObject *parent)
    : QObject(parent)
{
}

OvraBasePort::~OvraBasePort() = default;

bool OvraBasePort::waitForConnected(int msecs)
{
    Q_UNUSED(msecs)
    return reason.isEmpty();
}

QString OvraBasePort::result()
{
    return QString();
}

QString OvraBasePort::errorString() const
{
    return reason;
}

QByteArray OvraBasePort::framedLine(const QByteArray &command)
{
    return command.trimmed() + EndOfLine;
}

void OvraBasePort::setErrorString(const QString &text)
{
    reason = text;
}
