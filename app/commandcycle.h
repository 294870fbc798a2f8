// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef COMMANDCYCLE_H
#define COMMANDCYCLE_H

#include "log/logkind.h"
#include "ports/linksettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class OvraBasePort;

// The interactive command cycle: one command at a time, each on a fresh link, ending in its
// answer or in the answer time-out. The cycle owns the active link until the next command.
//
// Every exchange ends with the link's verdict: a complete answer; silence ("Command '%1' sent.");
// an answer cut short (PartialAnswer, an error, with what came and a note that tells its bytes and
// the likely cause, see explainIncompleteAnswer()); a failed echo ("Communication
// error.", an error, with the link's hint); a lost link (an error, the link's reason). What the link dropped before
// the command (the late rest of an earlier answer, a line nobody asked for) is reported as late,
// never as the command's answer, and so are lines that came with the answer after its line end.
class CommandCycle : public QObject
{
    Q_OBJECT

public:
    // How an exchange ended.
    enum Answer {
        AnswerReceived = 0, // the text is the answer read from the link
        NoAnswer = 1,       // the text is the cycle's own message
        PartialAnswer = 2   // the text is the cycle's message holding what came of an answer that
                            // did not end in time; it is not taken as the answer
    };
    Q_ENUM(Answer)

    // One finished exchange, as the window routes it.
    struct Exchange
    {
        QString command;
        QString text;
        // Answer for an answer; Note for the time-out notice; Error for every failure.
        LogKind kind = LogKind::Note;
        Answer answer = NoAnswer;
        // Further error lines after the text: the link's hint or reason, what came with a failure.
        QStringList notes;
        // Lines that came with the answer after its line end: no part of it, shown as late.
        QStringList afterAnswer;
        // Every byte that came for the exchange: the answer, complete or not, and what the link
        // dropped before and after it.
        int bytesReceived = 0;
        bool factoryQuery = false; // the factory dialog's query; its answer fills the dialog
    };

    enum SendOption {
        NoOption = 0,
        Trace = 1,       // the link's debug() trace is passed on
        FactoryQuery = 2 // the serial link takes the echo as one block
    };
    Q_DECLARE_FLAGS(SendOptions, SendOption)

    // Makes the link of one command, signal-driven, not yet connected; the cycle owns it. May
    // return nullptr (no link).
    using LinkMaker = std::function<OvraBasePort *(const LinkSettings &link, bool wholeLineEcho)>;

    // linkMaker empty: createLink() makes the links.
    explicit CommandCycle(QObject *parent = nullptr, LinkMaker linkMaker = LinkMaker());
    ~CommandCycle() override;

    // The answer time-out of the next commands (2000 ms at first).
    void setTimeout(int msecs) { timeoutTimer.setInterval(msecs); }
    int answerTimeout() const { return timeoutTimer.interval(); }

    // Sends the command on a fresh link made from the settings. A command still pending on the
    // previous link is abandoned without a report. Emits lateAnswer() for each piece the link
    // dropped before the command, commandSent() once the command went to the link, then
    // finished() once: with the answer, or after the time-out; at once (an error) when there is no
    // link or the serial port cannot be opened. A link that connects first (TCP) learns only then
    // what waited on its fresh connection: those pieces come after commandSent(), before finished().
    void send(const QString &command, const LinkSettings &link, SendOptions options = NoOption);

    // Whether an exchange is waiting for its answer.
    bool isPending() const { return timeoutTimer.isActive(); }
    // The link settings of the last command.
    const LinkSettings &link() const { return lastLink; }
    // Whether the factory query is in flight.
    bool factoryQueryPending() const { return factoryQuery; }

signals:
    // A piece the link dropped before the command went out: not the command's answer.
    void lateAnswer(const QString &text);
    void commandSent(const QString &command);
    void finished(const CommandCycle::Exchange &exchange);
    void debug(const QString &message);

private slots:
    void readyRead();
    void timeout();

private:
    // Ends the exchange by the link's verdict; complete: readyRead() said the answer is there.
    void conclude(bool complete);
    void finish(const QString &text, LogKind kind, Answer answer,
                const QStringList &notes = QStringList(), int bytesReceived = 0,
                const QStringList &afterAnswer = QStringList());
    // Reports the pieces the link has dropped so far and not yet reported.
    void reportDropped();

    LinkMaker makeLink;
    OvraBasePort *activePort = nullptr;
    QTimer timeoutTimer;
    QString lastCommand;
    LinkSettings lastLink;
    bool factoryQuery = false;
    int droppedReported = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CommandCycle::SendOptions)

#endif // COMMANDCYCLE_H
