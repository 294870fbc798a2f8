// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandcycle.h"

#include "ports/answerexplanation.h"
#include "ports/deviceaccess.h"
#include "ports/ovrabaseport.h"
#include "ports/resourcename.h"

namespace {
const int defaultTimeoutMs = 2000;

// Bytes become text as Latin-1, every one of them: a NUL is part of the text (the log shows it
// as \0). With a size: Qt 5's QString::fromLatin1(QByteArray) stops at the first NUL.
QString textFromBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}
}

CommandCycle::CommandCycle(QObject *parent, LinkMaker linkMaker)
    : QObject(parent)
    , makeLink(std::move(linkMaker))
{
    if (!makeLink) {
        makeLink = [](const LinkSettings &link, bool wholeLineEcho) {
            return createLink(link, false, wholeLineEcho);
        };
    }
    timeoutTimer.setSingleShot(true);
    timeoutTimer.setInterval(defaultTimeoutMs);
    connect(&timeoutTimer, &QTimer::timeout, this, &CommandCycle::timeout);
}

CommandCycle::~CommandCycle()
{
    delete activePort;
}

void CommandCycle::send(const QString &command, const LinkSettings &link, SendOptions options)
{
    delete activePort;
    activePort = nullptr;
    timeoutTimer.stop();
    droppedReported = 0;

    lastCommand = command;
    lastLink = link;
    factoryQuery = options.testFlag(FactoryQuery);
    activePort = makeLink(link, factoryQuery);
    if (!activePort) {
        finish(tr("No link is chosen."), LogKind::Error, NoAnswer);
        return;
    }
    const QString address = link.address();
    const bool opened = activePort->connectToPort(address);
    // A resource name that cannot be read is told at once: nothing goes anywhere.
    if (!opened && link.kind == LinkSettings::Gpib && parseResourceName(address).kind == ResourceName::Invalid) {
        finish(activePort->errorString(), LogKind::Error, NoAnswer);
        return;
    }
    // Only the serial link can tell at once; the others show failure as silence or a verdict.
    if (!opened && link.kind == LinkSettings::Serial) {
        QString text = tr("Can not open port '%1'.").arg(address) + QLatin1Char('\n')
                       + tr("Maybe the port is already opened by another program?") + QLatin1Char('\n')
                       + tr("Also check the serial ports access permissions.");
        // Where the permissions are the cause, what to do about them.
        const QString hint = deviceAccessHint(address);
        if (!hint.isEmpty())
            text += QLatin1Char('\n') + hint;
        finish(text, LogKind::Error, NoAnswer);
        return;
    }

    if (options.testFlag(Trace))
        connect(activePort, &OvraBasePort::debug, this, &CommandCycle::debug);
    connect(activePort, &OvraBasePort::readyRead, this, &CommandCycle::readyRead);
    activePort->write(command.toLatin1());
    timeoutTimer.start(); // pending from here on, also for the receivers of commandSent()
    // What was dropped came before the command: so it stands in the log.
    reportDropped();
    emit commandSent(command);
}

void CommandCycle::reportDropped()
{
    const QByteArrayList dropped = activePort->droppedBeforeCommand();
    for (; droppedReported < dropped.size(); ++droppedReported)
        emit lateAnswer(textFromBytes(dropped.at(droppedReported)));
}

void CommandCycle::readyRead()
{
    if (sender() != activePort || !timeoutTimer.isActive())
        return;
    conclude(true);
}

void CommandCycle::timeout()
{
    if (!activePort)
        return;
    conclude(false);
}

void CommandCycle::conclude(bool complete)
{
    using Outcome = OvraBasePort::Outcome;
    reportDropped();
    const QByteArray came = activePort->read();
    const Outcome outcome = activePort->outcome();
    const QString verdict = activePort->result();
    const QString cameText = textFromBytes(came);
    // The count is of all that came, the late pieces with the answer, as the log shows them all.
    int bytes = came.size() + int(activePort->bytesInHint());
    for (const QByteArray &piece : activePort->droppedBeforeCommand())
        bytes += piece.size();
    // The TCP link carries one exchange and closes with the answer: what came after its line end
    // would go with it unseen.
    QStringList afterAnswer;
    for (const QByteArray &piece : activePort->droppedAfterAnswer()) {
        afterAnswer << textFromBytes(piece);
        bytes += piece.size();
    }

    if (outcome == Outcome::LinkLost) {
        QString reason = activePort->errorString();
        if (reason.isEmpty())
            reason = verdict.isEmpty() ? tr("The link was lost.") : verdict;
        QStringList notes;
        if (!came.isEmpty())
            notes << tr("Received before the link was lost: %1").arg(cameText);
        finish(reason, LogKind::Error, NoAnswer, notes, bytes);
        return;
    }
    if (outcome == Outcome::EchoFailed || !verdict.isEmpty()) {
        // The instrument may have read another command: what came is no answer to this one.
        QStringList notes;
        const QString hint = activePort->outcomeHint();
        if (!hint.isEmpty())
            notes << hint;
        else if (!activePort->errorString().isEmpty())
            notes << activePort->errorString();
        if (!came.isEmpty())
            notes << tr("Received: %1").arg(cameText);
        finish(verdict.isEmpty() ? tr("Communication error.") : verdict, LogKind::Error, NoAnswer, notes,
               bytes);
        return;
    }
    if (complete) {
        finish(cameText, LogKind::Answer, AnswerReceived, QStringList(), bytes, afterAnswer);
        return;
    }
    if (came.isEmpty()) {
        finish(tr("Command '%1' sent.").arg(lastCommand), LogKind::Note, NoAnswer, QStringList(), bytes);
        return;
    }
    // Shown, not dropped, yet never as a normal exchange: the rest of it may still come. What came
    // is told byte by byte, its line ends visible: they often say why the answer did not end.
    finish(tr("Incomplete answer (no line end within %1 ms): %2")
               .arg(QString::number(answerTimeout()), cameText),
           LogKind::Error, PartialAnswer, {explainIncompleteAnswer(came, activePort->answerEnd())},
           bytes);
}

void CommandCycle::finish(const QString &text, LogKind kind, Answer answer,
                          const QStringList &notes, int bytesReceived, const QStringList &afterAnswer)
{
    timeoutTimer.stop();
    if (activePort)
        activePort->close();
    Exchange exchange;
    exchange.command = lastCommand;
    exchange.text = text;
    exchange.kind = kind;
    exchange.answer = answer;
    exchange.notes = notes;
    exchange.afterAnswer = afterAnswer;
    exchange.bytesReceived = bytesReceived;
    exchange.factoryQuery = factoryQuery;
    factoryQuery = false;
    emit finished(exchange);
}
