#include "ovrabaseport.h"

const QByteArray EndOfLine("\r\n");

OvraBasePort::OvraBasePort(QObject *parent)
    : QObject(parent)
{
}

OvraBasePort::~OvraBasePort() = default;

QString OvraBasePort::errorString()
{
    return QString();
}
