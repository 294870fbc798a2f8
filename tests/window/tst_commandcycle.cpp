// SPDX-License-Identifier: GPL-3.0-or-later
// The interactive command cycle of the window, end to end against the simulator on a real
// pseudo-terminal and on TCP.
#include <QtTest>
#include <QAction>
#include <QTcpServer>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ptypeer.h"
#include "simulator.h"
#include "tcppeer.h"
#include "windowfixture.h"

// Operates the window as a user would and checks what it shows. A test selects a link with
// useSerial() or useTcp(), sends a command with query(), waits in waitForCommandEnd() and then
// compares the log's texts and colours, the status line or the controls. The answering side is the
// simulator, or a scripted PtyPeer or TcpPeer where exact bytes matter. Qt Test calls init() and
// cleanup() around each test function and each data row, so every row works on a newly opened
// window.
class TestCommandCycle : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    // The fixture starts without a window, since init() opens one for each test.
    TestCommandCycle() : WindowFixture(closed) {}

private slots:
    void init();
    void cleanup();

    void serialAnswerIsLoggedWithByteCount();
    void historyRules_data();
    void historyRules();
    void openFailure();
    void refusedSerialPortNamesTheGroup();
    void silentCommandTimesOutAsSent();
    void missingEchoIsCommunicationError();
    void withoutEchoOption();
    void debugModeTracesPerCommand();
    void unpluggedDeviceEndsCleanly();
    void tcpAnswer();
    void tcpRefusedIsCommunicationError();
    void tcpLineEnd_data();
    void tcpLineEnd();
    void errorQueryIsDecoded_data();
    void errorQueryIsDecoded();
    void errorQueryTimeoutIsNotDecoded();
    void fastSerialCommunicationInterval_data();
    void fastSerialCommunicationInterval();
    void exchangeVerdicts_data();
    void exchangeVerdicts();

private:
    // Owned by this class: created in init(), deleted in cleanup().
    Simulator *simulator = nullptr;
};

// The simulator is only constructed here. Each test starts it with its own arguments, and some use
// another peer and never start it.
void TestCommandCycle::init()
{
    open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    simulator = new Simulator;
}

// Also runs after a failed check, which leaves the test function early. The window closes first,
// while the simulator at the other end of its link still exists.
void TestCommandCycle::cleanup()
{
    close();
    delete simulator;
    simulator = nullptr;
}

void TestCommandCycle::serialAnswerIsLoggedWithByteCount()
{
    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    query(QStringLiteral("*IDN?"));
    // The button is locked while the command runs, so a second one cannot be clicked into the
    // exchange.
    QVERIFY(!child<QPushButton>("query")->isEnabled());
    QVERIFY(waitForCommandEnd());

    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].text, QStringLiteral("*IDN?"));
    QCOMPARE(entries[0].color, QColor(Qt::blue));
    QVERIFY2(entries[1].text.startsWith(QLatin1String("ovra")), qPrintable(entries[1].text));
    QCOMPARE(entries[1].color, QColor(Qt::black));
    // The count is of the answer as received, with its carriage return and line feed.
    const int bytes = entries[1].text.size() + 2;
    // The 34 characters of the identification give 36 bytes. The anchored pattern also fixes the
    // form of the time stamp.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] %1 Bytes received$").arg(bytes))
                 .match(status()).hasMatch(), qPrintable(status()));
    QVERIFY(child<QPushButton>("query")->isEnabled());
    // The command stays selected, so typing the next one replaces it.
    QCOMPARE(child<QComboBox>("command")->lineEdit()->selectedText(), QStringLiteral("*IDN?"));
}

void TestCommandCycle::historyRules_data()
{
    QTest::addColumn<bool>("withReturn");
    QTest::addColumn<QStringList>("history");
    // The history starts with a single item. Sent with the button, the new spelling takes its
    // place; sent with Return, two equal items remain, and the second row fixes that outcome.
    QTest::newRow("Query button replaces the item of other case") << false << QStringList{"*idn?"};
    QTest::newRow("Return leaves the text twice") << true << QStringList{"*idn?", "*idn?"};
}

void TestCommandCycle::historyRules()
{
    QFETCH(bool, withReturn);
    QFETCH(QStringList, history);
    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    auto *command = child<QComboBox>("command");
    command->setFocus();
    // Without the selection, the typed characters would be added to the text already in the field.
    command->lineEdit()->selectAll();
    QTest::keyClicks(command->lineEdit(), QStringLiteral("*idn?"));
    if (withReturn)
        QTest::keyClick(command->lineEdit(), Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>("query"), Qt::LeftButton);
    QVERIFY(waitForCommandEnd());
    QStringList items;
    for (int i = 0; i < command->count(); ++i)
        items << command->itemText(i);
    QCOMPARE(items, history);
    QCOMPARE(command->currentIndex(), command->count() - 1);
    // The log shows the command as typed, in lower case.
    QCOMPARE(logTexts(log()).value(0), QStringLiteral("*idn?"));
}

void TestCommandCycle::openFailure()
{
    const QString device = QStringLiteral("/nonexistent/ttyOVRA");
    useSerial(device);
    query(QStringLiteral("*IDN?"));
    // Opening fails while the click is being handled, so no waiting time is allowed for.
    QVERIFY(waitForCommandEnd(0));
    const QList<LogEntry> entries = logEntries(log());
    // The command itself is missing from the log, as it was never sent.
    QCOMPARE(logTexts(log()),
             (QStringList{"Can not open port '/nonexistent/ttyOVRA'.",
                          "Maybe the port is already opened by another program?",
                          "Also check the serial ports access permissions."}));
    for (const LogEntry &entry : entries)
        QCOMPARE(entry.color, QColor(Qt::red));
    QVERIFY(status().endsWith(QLatin1String("] 0 Bytes received")));
    QVERIFY(child<QPushButton>("query")->isEnabled());
}

// The operator's user is not in the group that owns the port: the log says which group to join.
// Root takes the place of such a user for the one command, as the kernel must refuse the open.
void TestCommandCycle::refusedSerialPortNamesTheGroup()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as a user outside the port's group");
    const struct group *dialout = ::getgrnam("dialout");
    if (!dialout)
        QSKIP("this system has no group dialout");
    PtyPeer port;
    QVERIFY(!port.path.isEmpty());
    const QByteArray node = QFile::encodeName(port.path);
    QCOMPARE(::chown(node.constData(), 0, dialout->gr_gid), 0);
    // Owner and group may read and write, others get nothing: a user who is neither root nor in
    // dialout is refused.
    QCOMPARE(::chmod(node.constData(), 0660), 0);
    useSerial(port.path);

    const uid_t nobody = 65534;
    // The group changes first, because the right to change it is gone once the effective user is
    // no longer root. The way back takes the reverse order for the same reason.
    QCOMPARE(::setegid(nobody), 0);
    QCOMPARE(::seteuid(nobody), 0);
    query(QStringLiteral("*IDN?"));
    // The result is kept and checked only after root is restored. A failing QVERIFY here would
    // return at once and leave the following tests running as the other user.
    const bool ended = waitForCommandEnd(0);
    QCOMPARE(::seteuid(0), 0);
    QCOMPARE(::setegid(0), 0);
    QVERIFY(ended);
    QCOMPARE(logTexts(log()),
             (QStringList{QStringLiteral("Can not open port '%1'.").arg(port.path),
                          "Maybe the port is already opened by another program?",
                          "Also check the serial ports access permissions.",
                          QStringLiteral("Your user may not open %1: add it to the group 'dialout' that may "
                                         "(sudo adduser $USER dialout), then log out and in again.")
                              .arg(port.path)}));
}

// A command without an answer ends by timeout, which is no error: the entry is black and says that
// the command was sent. The simulator's echo is not counted, hence 0 bytes.
void TestCommandCycle::silentCommandTimesOutAsSent()
{
    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    query(QStringLiteral(":CONF:ARC:NUM 7"));
    QVERIFY(waitForCommandEnd(4000));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].text, QStringLiteral("Command ':CONF:ARC:NUM 7' sent."));
    QCOMPARE(entries[1].color, QColor(Qt::black));
    QVERIFY(status().endsWith(QLatin1String("] 0 Bytes received")));
}

// On the serial line the window expects the instrument to echo the command. Without an echo the
// exchange fails, even though the simulator is otherwise ready to answer.
void TestCommandCycle::missingEchoIsCommunicationError()
{
    QVERIFY(simulator->start({"--pty", "--no-echo"}));
    useSerial(simulator->pty());
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd(4000));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries[1].text, QStringLiteral("Communication error."));
    // Then, in red too, what the link adds: the likely cause.
    for (int i = 1; i < entries.size(); ++i)
        QCOMPARE(entries[i].color, QColor(Qt::red));
    QVERIFY(status().endsWith(QLatin1String("] 0 Bytes received")));
}

void TestCommandCycle::withoutEchoOption()
{
    QVERIFY(simulator->start({"--pty", "--no-echo"}));
    useSerial(simulator->pty());
    // Same simulator arguments as in the test before; only this option turns the missing echo from
    // an error into a normal exchange.
    child<QAction>("actionSerialCommunicationWithoutEcho")->setChecked(true);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd());
    QVERIFY(logTexts(log()).value(1).startsWith(QLatin1String("ovra")));
}

void TestCommandCycle::debugModeTracesPerCommand()
{
    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    child<QAction>("actionDebugMode")->setChecked(true);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd());
    const QList<LogEntry> entries = logEntries(log());
    QStringList traces;
    for (const LogEntry &entry : entries) {
        if (entry.text.contains(QLatin1String(" DEBUG: "))) {
            QCOMPARE(entry.color, QColor(Qt::gray));
            // Keeps what follows the marker, so the changing text in front of it does not enter
            // the comparison.
            traces << entry.text.section(QLatin1String(" DEBUG: "), 1);
        }
    }
    // The first two traces show the handshake: a character goes out and its echo is noted before
    // anything else.
    QCOMPARE(traces.value(0), QStringLiteral("Writing next char: \"*\" (2A)."));
    QCOMPARE(traces.value(1), QStringLiteral("Received echo: \"*\" (2A)."));
    // The line feed that ends the command is traced like any other character; being unprintable,
    // it shows as an ellipsis.
    QVERIFY(traces.contains(QStringLiteral("Writing next char: \"…\" (0A).")));

    // Switched off, the next command leaves no trace.
    child<QAction>("actionDebugMode")->setChecked(false);
    // Emptied so that the count below covers the second command alone: its own entry and the
    // answer.
    log()->clear();
    // The field still holds the command, so a click is enough to repeat it.
    QTest::mouseClick(child<QPushButton>("query"), Qt::LeftButton);
    QVERIFY(waitForCommandEnd());
    QCOMPARE(logTexts(log()).size(), 2);
}

void TestCommandCycle::unpluggedDeviceEndsCleanly()
{
    QVERIFY(simulator->start({"--pty", "--silent"}));
    useSerial(simulator->pty());
    query(QStringLiteral("*IDN?"));
    // Gives the command time to get onto the line; the silent simulator leaves the window waiting
    // for an answer when it is killed.
    QTest::qWait(50);
    simulator->kill(); // the other side of the line goes away mid-exchange
    QVERIFY(waitForCommandEnd(4000));
    // The wording of the second entry is left open. What counts is that the cycle ends and the
    // button is released.
    QCOMPARE(logEntries(log()).size(), 2);
    QVERIFY(child<QPushButton>("query")->isEnabled());
}

void TestCommandCycle::tcpAnswer()
{
    QVERIFY(simulator->start({"--tcp", "0"}));
    useTcp(simulator->tcpPort());
    QVERIFY(child<QPushButton>("query")->isEnabled());
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd());
    const QStringList texts = logTexts(log());
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[1].startsWith(QLatin1String("ovra")), qPrintable(texts[1]));
}

void TestCommandCycle::tcpRefusedIsCommunicationError()
{
    QTcpServer unused;
    // Listening on port 0 makes the system pick a free port. After close() its number is known and
    // a connection to it is refused.
    QVERIFY(unused.listen(QHostAddress::LocalHost, 0));
    const quint16 port = unused.serverPort();
    unused.close(); // nobody listens there now
    useTcp(port);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd(4000));
    const QList<LogEntry> entries = logEntries(log());
    // value() returns an empty entry when the log is too short, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(entries.value(1).text, QStringLiteral("Communication error."));
    QCOMPARE(entries.value(1).color, QColor(Qt::red));
}

void TestCommandCycle::tcpLineEnd_data()
{
    QTest::addColumn<QString>("lineEnd");   // as the Ethernet tab offers it
    QTest::addColumn<QByteArray>("reply");  // what the instrument answers
    QTest::addColumn<QByteArray>("sent");   // what reached it

    QTest::newRow("LF: a raw SCPI socket") << "LF" << QByteArray("ovra,HV,1\n") << QByteArray("*IDN?\n");
    QTest::newRow("LF, the instrument answers CR LF")
        << "LF" << QByteArray("ovra,HV,1\r\n") << QByteArray("*IDN?\n");
    QTest::newRow("CR LF: an XPORT module") << "CR LF" << QByteArray("ovra,HV,1\r\n") << QByteArray("*IDN?\r\n");
    QTest::newRow("CR LF, the instrument answers LF")
        << "CR LF" << QByteArray("ovra,HV,1\n") << QByteArray("*IDN?\r\n");
}

// The line end chosen on the Ethernet tab ends the command; the answer shows the same whichever
// of the two line ends the instrument uses.
void TestCommandCycle::tcpLineEnd()
{
    QFETCH(QString, lineEnd);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, sent);

    TcpPeer tcp({{reply}});
    QVERIFY(tcp.isListening());
    useTcp(tcp.port());
    auto *lineEnds = child<QComboBox>("lineEnd");
    // findText() gives -1 for a text that is not offered, and setting that index would leave
    // nothing selected.
    QVERIFY(lineEnds->findText(lineEnd) >= 0);
    lineEnds->setCurrentIndex(lineEnds->findText(lineEnd));
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd());
    QCOMPARE(tcp.received(), sent);
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    // The line end is removed from the logged text but counted in the status line: "ovra,HV,1"
    // makes 10 bytes with LF and 11 with CR LF.
    QCOMPARE(entries.at(1).text, QStringLiteral("ovra,HV,1"));
    QCOMPARE(entries.at(1).color, QColor(Qt::black));
    QVERIFY2(status().endsWith(QStringLiteral("] %1 Bytes received").arg(reply.size())), qPrintable(status()));
}

void TestCommandCycle::errorQueryIsDecoded_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("typed");
    // The typed text stays empty, as the action brings its own command.
    QTest::newRow("menu action") << true << QString();
    QTest::newRow("typed in lower case") << false << ":sys:err?";
}

void TestCommandCycle::errorQueryIsDecoded()
{
    QFETCH(bool, fromMenu);
    QFETCH(QString, typed);
    QVERIFY(simulator->start({"--tcp", "0", "--error", "16385"}));
    useTcp(simulator->tcpPort());
    if (fromMenu)
        child<QAction>("actionQueryErrorCode")->trigger();
    else
        query(typed);
    QVERIFY(waitForCommandEnd());
    // The meaning is added in parentheses behind the raw answer. The typed row shows that the
    // query is recognised whatever its case.
    QCOMPARE(logTexts(log()).value(1), QStringLiteral("16385,0,0,0 (Channel 0 Arc number exceeded)"));
    // The menu action does not enter the history; the typed query does.
    QCOMPARE(child<QComboBox>("command")->count(), fromMenu ? 1 : 2);
}

// Nothing arrived, so there is no code to look up: the entry has to be the ordinary timeout text,
// without a meaning in parentheses.
void TestCommandCycle::errorQueryTimeoutIsNotDecoded()
{
    QVERIFY(simulator->start({"--tcp", "0", "--silent"}));
    useTcp(simulator->tcpPort());
    child<QAction>("actionQueryErrorCode")->trigger();
    QVERIFY(waitForCommandEnd(4000));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.value(1).text, QStringLiteral("Command ':SYS:ERR?' sent."));
    QCOMPARE(entries.value(1).color, QColor(Qt::black));
}

// The option matters on the serial tab only, where it shortens the wait from 2000 to 500 ms. On
// the Ethernet tab the wait is 500 ms either way.
void TestCommandCycle::fastSerialCommunicationInterval_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("interval");
    QTest::newRow("serial, checked") << 0 << true << 500;
    QTest::newRow("serial, unchecked") << 0 << false << 2000;
    QTest::newRow("Ethernet, checked") << 2 << true << 500;
    QTest::newRow("Ethernet, unchecked") << 2 << false << 500;
}

void TestCommandCycle::fastSerialCommunicationInterval()
{
    QFETCH(int, tab);
    QFETCH(bool, checked);
    QFETCH(int, interval);
    QVERIFY(simulator->start({"--tcp", "0", "--silent"}));
    useTcp(simulator->tcpPort());
    // The tab that is current when the action is triggered decides the interval, so it is selected
    // first. The link goes back to TCP afterwards, and the interval has to survive that switch.
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(tab);
    auto *fast = child<QAction>("actionFastSerialCommunication");
    // Set to the opposite first, so that the trigger ends at the wanted state whatever the option
    // was before.
    fast->setChecked(!checked);
    fast->trigger(); // toggles to `checked`
    QCOMPARE(fast->isChecked(), checked);
    // The operator sees the interval as the time until "Command '%1' sent.".
    useTcp(simulator->tcpPort());
    // Typed before the clock starts, so that only the time from the click on is measured.
    type(QStringLiteral(":CONF:ARC:NUM 7"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(child<QPushButton>("query"), Qt::LeftButton);
    QVERIFY(waitForCommandEnd(5000));
    const qint64 elapsed = clock.elapsed(); // coarse timers may fire up to 5 % early
    // An interval of 500 passes from 450 to 1499 ms and one of 2000 from 1800 to 2999 ms. The
    // ranges do not overlap, so one interval cannot pass for the other.
    QVERIFY2(elapsed >= interval * 9 / 10 && elapsed < interval + 1000, qPrintable(QString::number(elapsed)));
}

namespace {
// The simulator's identification as the log shows it, 34 characters without the line end.
const QString identity = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");
}

// How an exchange ended, as the log shows it: never a late piece or a broken exchange in black as
// if it were the command's answer.
void TestCommandCycle::exchangeVerdicts_data()
{
    QTest::addColumn<QString>("link");          // "simulator pty", "simulator tcp", "pty", "tcp"
    QTest::addColumn<QStringList>("simArguments");
    // Waiting before the command: on the line (pty), kept by the module for the next connection (tcp).
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("reply");      // pty, tcp: what the peer sends after the command
    QTest::addColumn<bool>("hangUp");           // tcp: the peer closes after its reply
    QTest::addColumn<QStringList>("expected");  // "colour|regular expression" per entry
    // A value of -1 leaves the count unchecked.
    QTest::addColumn<int>("bytes");             // the count in the status line

    const QString command = QStringLiteral("blue|^\\*IDN\\?$");
    // The identification is escaped because its dots would otherwise match any character.
    const QString cut = QStringLiteral("red|^Incomplete answer \\(no line end within 2000 ms\\): %1$")
                            .arg(QRegularExpression::escape(identity));
    // An answer cut short gives two red entries: the incomplete text, then this one with the
    // number of bytes and the text in quotes.
    const QString cutBytes = QStringLiteral("red|^%1 bytes without a line end: '%2'\\.$")
                                 .arg(identity.size()).arg(QRegularExpression::escape(identity));
    const QString partial = QStringLiteral("red|^Incomplete answer \\(no line end within 2000 ms\\): ovra,HV,1");
    QTest::newRow("serial, wrong echo")
        << "simulator pty" << QStringList{"--wrong-echo"} << QByteArray() << QByteArray() << false
        << QStringList{command, "red|^Communication error\\.$", "red|^Received: "} << -1;
    QTest::newRow("serial, echo switched off")
        << "simulator pty" << QStringList{"--no-echo"} << QByteArray() << QByteArray() << false
        << QStringList{command, "red|^Communication error\\.$", "red|^No echo from the instrument: .*without Echo"} << 0;
    QTest::newRow("serial, answer without line end")
        << "simulator pty" << QStringList{"--no-line-end"} << QByteArray() << QByteArray() << false
        << QStringList{command, cut, cutBytes} << int(identity.size());
    QTest::newRow("TCP, answer without line end")
        << "simulator tcp" << QStringList{"--no-line-end"} << QByteArray() << QByteArray() << false
        << QStringList{command, cut, cutBytes} << int(identity.size());
    // The line end that came tells the likely cause.
    QTest::newRow("serial, the instrument ends its answers with LF alone")
        << "simulator pty" << QStringList{"--lf-only"} << QByteArray() << QByteArray() << false
        << QStringList{command, "red|^Incomplete answer \\(no line end within 2000 ms\\): ovra",
                       QStringLiteral("red|^%1 bytes with a line end of LF alone: '.*<LF>'\\. The instrument may end "
                                      "its answers with LF only\\.$").arg(identity.size() + 1)}
        << int(identity.size()) + 1;
    // The nine characters and the CR make 10 bytes. The CR is written out as <CR>, since it points
    // to the likely cause.
    QTest::newRow("TCP, the instrument ends its answers with CR alone")
        << "tcp" << QStringList() << QByteArray() << QByteArray("ovra,HV,1\r") << false
        << QStringList{command, partial,
                       "red|^10 bytes without a line end: 'ovra,HV,1<CR>'\\. The instrument may end its answers "
                       "with CR only\\.$"} << 10;
    // What came for the exchange is counted whole, late lines included.
    QTest::newRow("serial, late rest waiting before the command")
        << "pty" << QStringList() << QByteArray("12.50\r\n") << QByteArray("ovra\r\n") << false
        << QStringList{"gray|^Late or unsolicited answer: 12\\.50$", command, "black|^ovra$"} << 13;
    // A module without a flush on connect hands over what came while no connection was open; the
    // link learns of it only once its connection stands, after the command was shown.
    QTest::newRow("TCP, late answer kept for the next connection")
        << "tcp" << QStringList() << QByteArray("12.50\r\n") << QByteArray("ovra\r\n") << false
        << QStringList{command, "gray|^Late or unsolicited answer: 12\\.50$", "black|^ovra$"} << 13;
    // The first line is taken as the answer and the rest is shown in gray. Both are counted: 6
    // bytes for "ovra" and 5 for "SRQ", each with its line end.
    QTest::newRow("TCP, unsolicited line in the same segment as the answer")
        << "tcp" << QStringList() << QByteArray() << QByteArray("ovra\r\nSRQ\r\n") << false
        << QStringList{command, "black|^ovra$", "gray|^Late or unsolicited answer: SRQ$"} << 11;
    QTest::newRow("serial, unsolicited line in the same write as the answer")
        << "pty" << QStringList() << QByteArray() << QByteArray("ovra\r\nSRQ\r\n") << false
        << QStringList{command, "black|^ovra$", "gray|^Late or unsolicited answer: SRQ$"} << 11;
    // The 7 bytes of "ARC 3" with its line end and the 6 of the reply give 13. The reply is red as
    // well, because after a broken echo it cannot count as the command's answer.
    QTest::newRow("serial, a line of the instrument's own breaks the echo")
        << "pty, echo broken" << QStringList() << QByteArray() << QByteArray("ovra\r\n") << false
        << QStringList{command, "red|^Communication error\\.$", "red|^The echo was broken by 7 bytes .*ARC 3<CR><LF>",
                       "red|^Received: ovra$"} << 13;
    // The log writes the zero byte as a backslash and a 0, so the V behind it stays visible. The
    // explicit length keeps the string from ending there.
    QTest::newRow("serial, NUL in the answer")
        << "pty" << QStringList() << QByteArray() << QByteArray("1.0\0V\r\n", 7) << false
        << QStringList{command, "black|^1\\.0\\\\0V$"} << 7;
    QTest::newRow("TCP, peer closes instead of answering")
        << "tcp" << QStringList() << QByteArray() << QByteArray() << true
        << QStringList{command, "red|^127\\.0\\.0\\.1:\\d+ closed the connection\\.$"} << 0;
    // The 10 bytes that came before the loss are shown, but in red and after the reason.
    QTest::newRow("TCP, peer closes in the middle of the answer")
        << "tcp" << QStringList() << QByteArray() << QByteArray("ovra Quell") << true
        << QStringList{command, "red|^127\\.0\\.0\\.1:\\d+ closed the connection\\.$",
                       "red|^Received before the link was lost: ovra Quell$"} << 10;
}

void TestCommandCycle::exchangeVerdicts()
{
    QFETCH(QString, link);
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, reply);
    QFETCH(bool, hangUp);
    QFETCH(QStringList, expected);
    QFETCH(int, bytes);

    // Both scripted peers exist in every row; the link column decides which one, if any, is used.
    PtyPeer pty;
    TcpPeer::Plan module;
    module.kept = before;
    // An empty reply has to become an empty plan, so that the peer has nothing to send at all.
    TcpPeer tcp(reply.isEmpty() ? QList<QList<QByteArray>>() : QList<QList<QByteArray>>{{reply}}, 0, 0, module);
    if (link == QLatin1String("simulator pty")) {
        QVERIFY(simulator->start(simArguments << "--pty"));
        useSerial(simulator->pty());
    } else if (link == QLatin1String("simulator tcp")) {
        QVERIFY(simulator->start(simArguments << "--tcp" << "0"));
        useTcp(simulator->tcpPort());
    } else if (link == QLatin1String("pty, echo broken")) {
        // "ARC 3" of the instrument's own comes instead of the echo of the command's second byte.
        QVERIFY(pty.isOpen());
        pty.serveEchoInstead(1, {"ARC 3\r\n", "I"}, 5, reply);
        useSerial(pty.path);
    } else if (link == QLatin1String("pty")) {
        QVERIFY(pty.isOpen());
        // Put on the line before the window opens the port, so the bytes are already waiting when
        // the command starts.
        if (!before.isEmpty())
            pty.put(before);
        pty.serve(true, reply);
        useSerial(pty.path);
    } else {
        QVERIFY(tcp.isListening());
        useTcp(tcp.port());
    }
    query(QStringLiteral("*IDN?"));
    if (hangUp) {
        // Hanging up before the whole command had arrived would test a lost command instead of a
        // lost answer.
        QVERIFY(waitFor([&] { return tcp.received().contains("*IDN?\r\n"); }, 5000));
        QTest::qWait(100); // the reply is on its way
        tcp.hangUp();
    }
    QVERIFY(waitForCommandEnd(6000));

    const QList<LogEntry> entries = logEntries(log());
    // All entries with their colours, gathered for the failure message: a single failing
    // comparison would not show how the whole exchange went.
    QStringList shown;
    for (const LogEntry &entry : entries)
        shown << entry.color.name() + QLatin1Char(' ') + entry.text;
    // Different lengths skip the loop, which keeps at(i) within both lists. The loop also stops at
    // the first entry that does not fit.
    bool asExpected = entries.size() == expected.size();
    for (int i = 0; asExpected && i < expected.size(); ++i) {
        const QString colour = expected.at(i).section(QLatin1Char('|'), 0, 0);
        // Everything after the first bar belongs to the pattern, even if it contains further bars.
        const QString pattern = expected.at(i).section(QLatin1Char('|'), 1);
        // Gray needs its own case, because the colour named "gray" is #808080 while Qt::gray is
        // #a0a0a4.
        asExpected = entries.at(i).color == QColor(colour == QLatin1String("gray") ? Qt::gray : QColor(colour))
                     && QRegularExpression(pattern).match(entries.at(i).text).hasMatch();
    }
    QVERIFY2(asExpected, qPrintable(shown.join(QLatin1Char('\n'))));
    if (bytes >= 0)
        QVERIFY2(status().endsWith(QStringLiteral("] %1 Bytes received").arg(bytes)), qPrintable(status()));
    // However the exchange ended, the window must be ready for the next command.
    QVERIFY(child<QPushButton>("query")->isEnabled());
}

QTEST_MAIN(TestCommandCycle)
#include "tst_commandcycle.moc"
