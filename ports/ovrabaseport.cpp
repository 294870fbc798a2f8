// SPDX-License-Identifier: GPL-3.0-or-later
#include "ovrabaseport.h"

// Keeps the state a link reports from: one error text that outlasts exchanges, plus an outcome, a
// hint and dropped pieces for the current one. beginExchange() resets those three, then
// setOutcome() and addDropped() fill them. The virtual defaults suit a link with nothing to add.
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

QByteArray OvraBasePort::answerEnd() const
{
    return EndOfLine;
}

QString OvraBasePort::errorString() const
{
    return reason;
}

QByteArray OvraBasePort::framedLine(const QByteArray &command)
{
    // " *IDN?\n" becomes "*IDN?\r\n"; a blank command still yields a bare line end.
    return command.trimmed() + EndOfLine;
}

void OvraBasePort::setErrorString(const QString &text)
{
    reason = text;
}

OvraBasePort::Outcome OvraBasePort::outcome() const
{
    return exchangeOutcome;
}

QString OvraBasePort::outcomeHint() const
{
    return hint;
}

QByteArrayList OvraBasePort::droppedBeforeCommand() const
{
    return dropped;
}

QByteArrayList OvraBasePort::droppedAfterAnswer() const
{
    return QByteArrayList();
}

qint64 OvraBasePort::bytesInHint() const
{
    return 0;
}

void OvraBasePort::beginExchange()
{
    // The error text stays, so a lost link remains reported in later exchanges.
    exchangeOutcome = Outcome::TimedOut;
    hint.clear();
    dropped.clear();
}

void OvraBasePort::setOutcome(Outcome outcome, const QString &text)
{
    exchangeOutcome = outcome;
    // Replaced even when text is empty, so no earlier hint outlives its outcome.
    hint = text;
}

void OvraBasePort::addDropped(const QByteArray &piece)
{
    if (!piece.isEmpty())
        dropped.append(piece);
}
