#include "commandcycle.h"

#include "ports/ovrabaseport.h"

namespace {
const int defaultTimeoutMs = 2000;

// Bytes become text as Latin-1, up to the first zero byte.
QString textFromBytes(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}
}

CommandCycle::CommandCycle(QObject *parent)
    : QObject(parent)
{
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

    lastCommand = command;
    lastLink = link;
    factoryQuery = options.testFlag(FactoryQuery);
    activePort = createLink(link, false, factoryQuery);
    if (!activePort) {
        finish(tr("No link is chosen."), Qt::red, NoAnswer);
        return;
    }
    const QString address = link.address();
    const bool opened = activePort->connectToPort(address);
    // Only the serial link can tell at once; the others show failure as silence or a verdict.
    if (!opened && link.kind == LinkSettings::Serial) {
        finish(tr("Can not open port '%1'.").arg(address) + QLatin1Char('\n')
                   + tr("Maybe the port is already opened by another program?") + QLatin1Char('\n')
                   + tr("Also check the serial ports access permissions."),
               Qt::red, NoAnswer);
        return;
    }

    if (options.testFlag(Trace))
        connect(activePort, &OvraBasePort::debug, this, &CommandCycle::debug);
    connect(activePort, &OvraBasePort::readyRead, this, &CommandCycle::readyRead);
    activePort->write(command.toLatin1());
    timeoutTimer.start(); // pending from here on, also for the receivers of commandSent()
    emit commandSent(command);
}

void CommandCycle::readyRead()
{
    if (sender() != activePort || !timeoutTimer.isActive())
        return;
    finish(textFromBytes(activePort->read()), Qt::black, AnswerReceived);
}

void CommandCycle::timeout()
{
    if (!activePort)
        return;
    const QString verdict = activePort->result();
    if (!verdict.isEmpty()) {
        finish(verdict, Qt::red, NoAnswer);
        return;
    }
    // What arrived without its line end is still the answer: shown, not dropped.
    const QByteArray partial = activePort->read();
    if (!partial.isEmpty())
        finish(textFromBytes(partial), Qt::black, AnswerReceived);
    else
        finish(tr("Command '%1' sent.").arg(lastCommand), Qt::black, NoAnswer);
}

void CommandCycle::finish(const QString &text, const QColor &color, Answer answer)
{
    timeoutTimer.stop();
    if (activePort)
        activePort->close();
    Exchange exchange;
    exchange.command = lastCommand;
    exchange.text = text;
    exchange.color = color;
    exchange.answer = answer;
    exchange.factoryQuery = factoryQuery;
    factoryQuery = false;
    emit finished(exchange);
}
