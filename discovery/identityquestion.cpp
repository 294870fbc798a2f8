// SPDX-License-Identifier: GPL-3.0-or-later
#include "identityquestion.h"

#include "ports/linksettings.h"
#include "ports/ovrabaseport.h"

// Runs one *IDN? exchange over a link that ask() creates. The answer, a failed connection and the
// time limit all lead to finish(), where the done flag lets only the first through to answered().
// The object owns the port until its destructor deletes it.
IdentityQuestion::IdentityQuestion(const QString &resource, int msecs, QObject *parent)
    : QObject(parent)
    , target(resource)
{
    limit.setSingleShot(true);
    limit.setInterval(msecs);
    connect(&limit, &QTimer::timeout, this, [this] { finish(QString()); });
}

IdentityQuestion::~IdentityQuestion()
{
    if (port) {
        port->close();
        delete port;
    }
}

void IdentityQuestion::ask()
{
    LinkSettings settings;
    settings.kind = LinkSettings::Gpib;
    settings.gpibAddress = target;
    port = createLink(settings, false);
    if (!port || !port->connectToPort(settings.address())) {
        // Told through the event loop like any other outcome, never from inside ask().
        limit.start(0);
        return;
    }
    connect(port, &OvraBasePort::readyRead, this, &IdentityQuestion::readAnswer);
    port->write("*IDN?");
    limit.start();
}

void IdentityQuestion::readAnswer()
{
    const QByteArray answer = port->read();
    finish(QString::fromLatin1(answer.constData(), answer.size()).trimmed());
}

void IdentityQuestion::finish(const QString &identity)
{
    if (done)
        return;
    done = true;
    limit.stop();
    // Closed before the signal goes out; deletion is left to the destructor, as this may run
    // inside the port's own readyRead signal.
    if (port)
        port->close();
    emit answered(identity);
}
