// SPDX-License-Identifier: GPL-3.0-or-later
// The command cycle on its own, on a fake link that answers later through its signal as the
// window's links do: what each exchange reports (its text, kind, notes and byte count) and in
// which order the cycle's signals come. The window's end-to-end tests are in tst_commandcycle.
#include <QtTest>

#include "app/commandcycle.h"
#include "fakeport.h"

namespace {
// The three times build on each other. An answer after 20 ms falls well inside the 300 ms
// time-out, and one after 3 * 300 = 900 ms comes 600 ms after the exchange has ended. Changing
// timeoutMs moves the late answer and the waits with it, but inTimeMs must stay clearly below it.
const int timeoutMs = 300;
const int inTimeMs = 20;
const int lateMs = 3 * timeoutMs;
const QString serialDevice = QStringLiteral("/dev/ttyFAKE");

// Sets only the kind and the port; the other settings keep their defaults. The device name is
// shared with the expected text of the row for a port that cannot be opened.
LinkSettings serialLink()
{
    LinkSettings link;
    link.kind = LinkSettings::Serial;
    link.serialPort = serialDevice;
    return link;
}

// The cycle's signals in order, as text.
struct Recorder
{
    // The connections capture this and the cycle, so a recorder must stay at its address and live
    // as long as the cycle can still send signals. It is created before the first send(), because
    // signals can come while send() is still running.
    explicit Recorder(CommandCycle *cycle)
    {
        QObject::connect(cycle, &CommandCycle::lateAnswer, [this](const QString &text) {
            events << QStringLiteral("late ") + text;
        });
        // The state is read inside the signal, since it may have changed by the time the test
        // looks. Each further command overwrites it, so it tells about the latest one.
        QObject::connect(cycle, &CommandCycle::commandSent, [this, cycle](const QString &command) {
            events << QStringLiteral("sent ") + command;
            pendingWhenSent = cycle->isPending();
        });
        // The exchange is copied whole, so its fields can still be compared after the signal has
        // returned.
        QObject::connect(cycle, &CommandCycle::finished, [this](const CommandCycle::Exchange &exchange) {
            events << QStringLiteral("finished ") + exchange.command;
            exchanges << exchange;
        });
    }

    QStringList events;
    QList<CommandCycle::Exchange> exchanges;
    bool pendingWhenSent = false;
};
} // namespace

// Each test gives its cycle a factory that builds a FakePort, sends commands and lets the event
// loop run until the recorder holds the expected number of finished exchanges. The exception is
// the bad resource name, which uses the cycle's own links and needs no event loop.
class TestCommandExchange : public QObject
{
    Q_OBJECT

private slots:
    void exchangeEnds_data();
    void exchangeEnds();
    void droppedPiecesComeBeforeTheCommand();
    void newCommandAbandonsThePendingOne();
    void badResourceNameIsToldAtOnce();
};

void TestCommandExchange::exchangeEnds_data()
{
    QTest::addColumn<QString>("ending"); // "", "late", "echo failed", "lost", "unopenable", "no link"
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("answerKind"); // CommandCycle::Answer
    QTest::addColumn<LogKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("sent");

    const QString silence = QStringLiteral("Command '*IDN?' sent.");
    // The byte count includes the line end: 11 characters and "\r\n" make 13. The text keeps the
    // line end too.
    QTest::newRow("answer") << "" << QByteArray("ovra,HV-SIM\r\n") << int(CommandCycle::AnswerReceived)
                            << LogKind::Answer << "ovra,HV-SIM\r\n" << QStringList() << 13 << true;
    QTest::newRow("silence: the time-out") << "" << QByteArray() << int(CommandCycle::NoAnswer)
                                           << LogKind::Note << silence << QStringList() << 0 << true;
    // Without a line end the exchange runs into the time-out, and what came is reported as an
    // error together with its size.
    QTest::newRow("incomplete answer") << "" << QByteArray("12.5") << int(CommandCycle::PartialAnswer)
        << LogKind::Error << QStringLiteral("Incomplete answer (no line end within %1 ms): 12.5").arg(timeoutMs)
        << QStringList{"4 bytes without a line end: '12.5'."} << 4 << true;
    // The link does have an answer, but at 900 ms. The expected result is therefore the same as
    // for silence, with 0 bytes.
    QTest::newRow("late answer: silence, and nothing after it") << "late" << QByteArray("ovra\r\n")
        << int(CommandCycle::NoAnswer) << LogKind::Note << silence << QStringList() << 0 << true;
    // The hint goes into the first note and the bytes received into the second. They count as 5
    // bytes although the exchange has no answer.
    QTest::newRow("echo failed") << "echo failed" << QByteArray("*IDX?") << int(CommandCycle::NoAnswer)
        << LogKind::Error << "Communication error." << QStringList{"Check the echo.", "Received: *IDX?"}
        << 5 << true;
    QTest::newRow("lost link") << "lost" << QByteArray() << int(CommandCycle::NoAnswer) << LogKind::Error
                               << "Connection reset by peer." << QStringList() << 0 << true;
    // The part received before the loss is kept in a note and in the byte count, but not treated
    // as a partial answer.
    QTest::newRow("lost link after part of the answer") << "lost" << QByteArray("1.0")
        << int(CommandCycle::NoAnswer) << LogKind::Error << "Connection reset by peer."
        << QStringList{"Received before the link was lost: 1.0"} << 3 << true;
    // The text names the port and gives advice; the reason the fake link reports does not appear
    // in it. Nothing was sent, so no commandSent signal may come.
    QTest::newRow("serial port that cannot be opened") << "unopenable" << QByteArray()
        << int(CommandCycle::NoAnswer) << LogKind::Error
        << QStringLiteral("Can not open port '%1'.\nMaybe the port is already opened by another program?\n"
                          "Also check the serial ports access permissions.").arg(serialDevice)
        << QStringList() << 0 << false;
    QTest::newRow("no link") << "no link" << QByteArray() << int(CommandCycle::NoAnswer) << LogKind::Error
                             << "No link is chosen." << QStringList() << 0 << false;
}

void TestCommandExchange::exchangeEnds()
{
    QFETCH(QString, ending);
    QFETCH(QByteArray, answer);
    QFETCH(int, answerKind);
    QFETCH(LogKind, kind);
    QFETCH(QString, text);
    QFETCH(QStringList, notes);
    QFETCH(int, bytes);
    QFETCH(bool, sent);

    QByteArrayList written;
    // The lambda captures the row's values and the written list by reference. They are declared
    // before the cycle and so outlive it.
    CommandCycle cycle(nullptr, [&](const LinkSettings &, bool) -> OvraBasePort * {
        if (ending == QLatin1String("no link"))
            return nullptr;
        auto *link = new FakePort({}, {answer}, &written);
        link->answerAfter(ending == QLatin1String("late") ? lateMs : inTimeMs);
        if (ending == QLatin1String("unopenable"))
            link->setUnreachable(QStringLiteral("No such file or directory"));
        // Used only for the two endings that a plain answer cannot express; in the other rows the
        // link keeps the answer from its constructor.
        FakePort::Exchange scripted;
        scripted.answer = answer;
        if (ending == QLatin1String("echo failed")) {
            scripted.outcome = OvraBasePort::Outcome::EchoFailed;
            scripted.hint = QStringLiteral("Check the echo.");
            link->setExchange(0, scripted);
        } else if (ending == QLatin1String("lost")) {
            scripted.outcome = OvraBasePort::Outcome::LinkLost;
            scripted.reason = QStringLiteral("Connection reset by peer.");
            link->setExchange(0, scripted);
        }
        return link;
    });
    cycle.setTimeout(timeoutMs);
    Recorder recorder(&cycle);

    cycle.send(QStringLiteral("*IDN?"), serialLink());
    // Runs the event loop until the exchange ends, for at most 3000 ms. The fake link answers
    // later, so a plain comparison here would find an empty list.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exchanges.size(), 1, 10 * timeoutMs);
    const CommandCycle::Exchange &exchange = recorder.exchanges.first();
    QCOMPARE(exchange.command, QStringLiteral("*IDN?"));
    QCOMPARE(int(exchange.answer), answerKind);
    QCOMPARE(exchange.kind, kind);
    QCOMPARE(exchange.text, text);
    QCOMPARE(exchange.notes, notes);
    QCOMPARE(exchange.bytesReceived, bytes);
    QCOMPARE(recorder.events.contains(QLatin1String("sent *IDN?")), sent);
    // Checks the same fact from the link's side: one write for a sent command, none when the port
    // did not open or there was no link.
    QCOMPARE(written.size(), sent ? 1 : 0);
    QVERIFY(!cycle.isPending());
    // An answer that comes after its time-out is not taken: the exchange has ended once.
    QTest::qWait(lateMs - timeoutMs + 100);
    // The wait was 900 - 300 + 100 = 700 ms, which passes the moment 600 ms after the time-out
    // when the late row's link answers.
    QCOMPARE(recorder.exchanges.size(), 1);
}

void TestCommandExchange::droppedPiecesComeBeforeTheCommand()
{
    // The late rest of the first answer reaches the instrument's next link before the command.
    int made = 0;
    CommandCycle cycle(nullptr, [&](const LinkSettings &, bool) -> OvraBasePort * {
        auto *link = new FakePort({{"*IDN?", "ovra\r\n"}, {"*OPC?", "1\r\n"}});
        // The increment comes before the check below: the first link sees 0 and answers late, the
        // second sees 1, answers in time and leaves made at 2.
        link->answerAfter(made++ == 0 ? lateMs : inTimeMs);
        if (made == 2) {
            FakePort::Exchange scripted;
            scripted.answer = "1\r\n";
            // These pieces are handed over with the second link's first exchange, apart from its
            // answer, and must be reported one by one in this order.
            scripted.dropped = {"ovra\r\n", "UNASKED\r\n"};
            link->setExchange(0, scripted);
        }
        return link;
    });
    cycle.setTimeout(timeoutMs);
    Recorder recorder(&cycle);

    cycle.send(QStringLiteral("*IDN?"), serialLink());
    QVERIFY(recorder.pendingWhenSent);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exchanges.size(), 1, 10 * timeoutMs);
    // Sent only after the first exchange has ended by its time-out. Sent earlier, it would abandon
    // that exchange and "finished *IDN?" would be missing.
    cycle.send(QStringLiteral("*OPC?"), serialLink());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exchanges.size(), 2, 10 * timeoutMs);
    QCOMPARE(recorder.events, (QStringList{"sent *IDN?", "finished *IDN?", "late ovra\r\n",
                                           "late UNASKED\r\n", "sent *OPC?", "finished *OPC?"}));
    QCOMPARE(recorder.exchanges.at(0).answer, CommandCycle::NoAnswer);
    QCOMPARE(recorder.exchanges.at(1).text, QStringLiteral("1\r\n"));
    QCOMPARE(recorder.exchanges.at(1).kind, LogKind::Answer);
    // Every byte that came for the exchange is counted, the late pieces with the answer.
    QCOMPARE(recorder.exchanges.at(1).bytesReceived, 18);
}

void TestCommandExchange::newCommandAbandonsThePendingOne()
{
    CommandCycle cycle(nullptr, [&](const LinkSettings &, bool) -> OvraBasePort * {
        auto *link = new FakePort({{"A", "first\n"}, {"B", "second\n"}});
        link->answerAfter(100);
        return link;
    });
    cycle.setTimeout(timeoutMs);
    Recorder recorder(&cycle);
    cycle.send(QStringLiteral("A"), serialLink());
    // Follows without a return to the event loop, so the answer to A, due after 100 ms, cannot
    // arrive in between.
    cycle.send(QStringLiteral("B"), serialLink());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.exchanges.size(), 1, 10 * timeoutMs);
    // 400 ms is longer than both the answer delay and the time-out of A, so a leftover of either
    // would show up in the events below.
    QTest::qWait(timeoutMs + 100);
    QCOMPARE(recorder.events, (QStringList{"sent A", "sent B", "finished B"}));
    QCOMPARE(recorder.exchanges.first().text, QStringLiteral("second\n"));
}

// A resource name typed wrong on the GPIB/VISA tab, on the real links: the reason is told at once
// and nothing is sent.
void TestCommandExchange::badResourceNameIsToldAtOnce()
{
    CommandCycle cycle;
    Recorder recorder(&cycle);
    LinkSettings link;
    link.kind = LinkSettings::Gpib;
    // 31 is one above the highest address the expected message allows.
    link.gpibAddress = QStringLiteral("GPIB0::31::INSTR");
    cycle.send(QStringLiteral("*IDN?"), link);
    // Compared right after send() with no event loop in between: the exchange must already have
    // finished inside the call, with no "sent" before it.
    QCOMPARE(recorder.events, QStringList{"finished *IDN?"});
    const CommandCycle::Exchange &exchange = recorder.exchanges.first();
    QCOMPARE(exchange.kind, LogKind::Error);
    QCOMPARE(exchange.text, QStringLiteral("'GPIB0::31::INSTR': '31' is not a GPIB address from 0 to 30."));
    QVERIFY(!cycle.isPending());
}

// The tests need an application object for the event loop and its timers, but no window system.
QTEST_GUILESS_MAIN(TestCommandExchange)
#include "tst_commandexchange.moc"
