// SPDX-License-Identifier: GPL-3.0-or-later
// Instrument and line faults seen through the real window: odd and oversized answers, endless
// answers, reset and refused connections, an instrument that goes away in the middle of a script.
// The window must end every command and every script with a clear report and stay responsive.

#include "ptypeer.h"
#include "simulator.h"
#include "windowfixture.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The window may be busy for a moment with a big log entry, never for this long.
const qint64 responsiveMs = 5000;

const QString identification = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");

// A port on 127.0.0.1 where nobody listens.
quint16 refusingPort()
{
    QTcpServer unused;
    if (!unused.listen(QHostAddress::LocalHost, 0))
        return 0;
    return unused.serverPort();
}

} // namespace

class TestLinkFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void interactiveAnswers_data();
    void interactiveAnswers();
    void interactiveReset();
    void scriptFaults_data();
    void scriptFaults();
    void deadLinkEndsTheLoop_data();
    void deadLinkEndsTheLoop();
    void everyByteShownOnce_data();
    void everyByteShownOnce();

private:
    QTemporaryDir folder;
};

void TestLinkFaults::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestLinkFaults::interactiveAnswers_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QStringList>("simArguments");
    // The answer entry as logged; "DIGITS" for a run of digits, "INCOMPLETE" for the red notice of
    // an answer whose line did not end in time, followed by the digits that came, and a red line
    // that tells how many bytes came, by their start and end.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QColor>("color");

    const QString digits = QStringLiteral("DIGITS");
    const QString incomplete = QStringLiteral("INCOMPLETE");
    for (const bool serial : {false, true}) {
        const char *link = serial ? "pty" : "tcp";
        // The bytes after a zero byte are part of the answer; the zero byte shows as \0.
        QTest::addRow("zero byte and bytes above 0x7F, %s", link)
            << serial << QStringList{"--answer-hex", "41e4ff0042"}
            << QStringLiteral("A\u00e4\u00ff\\0B") << QColor(Qt::black);
        QTest::addRow("zero byte first, %s", link)
            << serial << QStringList{"--answer-hex", "0041"} << QStringLiteral("\\0A") << QColor(Qt::black);
        // At 9600 baud ten megabytes cannot arrive within the answer time-out: what came is shown
        // as incomplete, never as the answer.
        QTest::addRow("10 MB answer, %s", link)
            << serial << QStringList{"--huge", "10485760"} << (serial ? incomplete : digits)
            << QColor(serial ? Qt::red : Qt::black);
    }
    // An answer that never ends: what came until the time-out is shown as incomplete, on both links.
    QTest::newRow("endless answer, tcp") << false << QStringList{"--endless"} << incomplete << QColor(Qt::red);
    QTest::newRow("endless answer, pty") << true << QStringList{"--endless"} << incomplete << QColor(Qt::red);
}

void TestLinkFaults::interactiveAnswers()
{
    QFETCH(bool, serial);
    QFETCH(QStringList, simArguments);
    QFETCH(QString, answer);
    QFETCH(QColor, color);

    Simulator simulator;
    QVERIFY(simulator.start(simArguments << (serial ? QStringList{"--pty"} : QStringList{"--tcp", "0"})));
    WindowFixture window;
    if (serial)
        window.useSerial(simulator.pty());
    else
        window.useTcp(simulator.tcpPort());
    window.query(QStringLiteral(":MEAS:VOLT?"));
    QVERIFY(window.waitForCommandEnd(30000));

    const QList<LogEntry> entries = logEntries(window.log());
    const bool incomplete = answer == QLatin1String("INCOMPLETE");
    QCOMPARE(entries.size(), incomplete ? 3 : 2);
    QCOMPARE(entries[1].color, color);
    if (incomplete) {
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ bytes without a line end: '[0-9]{28}\\.\\.\\.[0-9]{8}'\\.$"))
                     .match(entries[2].text).hasMatch(),
                 qPrintable(entries[2].text));
        QCOMPARE(entries[2].color, QColor(Qt::red));
    }
    if (answer == QLatin1String("DIGITS") || answer == QLatin1String("INCOMPLETE")) {
        const QString prefix = answer == QLatin1String("INCOMPLETE")
            ? QStringLiteral("Incomplete answer \\(no line end within 2000 ms\\): ") : QString();
        QVERIFY2(QRegularExpression(QStringLiteral("^") + prefix + QStringLiteral("(0123456789)+\\d*(\\.\\.\\. \\(\\d+ more characters not shown\\))?$")).match(entries[1].text).hasMatch(),
                 qPrintable(entries[1].text.left(80)));
    } else {
        QCOMPARE(entries[1].text, answer);
    }
    QVERIFY(window.child<QPushButton>("query")->isEnabled());
    // The link is usable again at once: the next command is sent and ends in its own answer or
    // verdict (what is left of the flood may come first, as late pieces).
    window.query(QStringLiteral("*IDN?"));
    QPushButton *query = window.child<QPushButton>("query");
    QVERIFY(window.waitFor([&] { return logEntries(window.log()).size() >= entries.size() + 2 && query->isEnabled(); }, 30000));
    const QList<LogEntry> after = logEntries(window.log()).mid(entries.size());
    const auto sent = std::find_if(after.begin(), after.end(), [](const LogEntry &entry) {
        return entry.text == QLatin1String("*IDN?") && entry.color == QColor(Qt::blue);
    });
    QVERIFY(sent != after.end());
    QVERIFY(sent + 1 != after.end());
    QVERIFY2(window.longestGap < responsiveMs, qPrintable(QString::number(window.longestGap)));
}

// A peer that resets the connection instead of answering: the command went out, the link is lost,
// and the log says so in red rather than reporting the command as sent.
void TestLinkFaults::interactiveReset()
{
    Simulator simulator;
    QVERIFY(simulator.start({"--tcp", "0", "--reset-after", "0"}));
    WindowFixture window;
    window.useTcp(simulator.tcpPort());
    window.query(QStringLiteral("*IDN?"));
    QVERIFY(window.waitForCommandEnd());
    const QList<LogEntry> entries = logEntries(window.log());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].text, QStringLiteral("127.0.0.1:%1 closed the connection.").arg(simulator.tcpPort()));
    QCOMPARE(entries[1].color, QColor(Qt::red));
    QVERIFY(window.status().endsWith(QLatin1String("] 0 Bytes received")));
}

void TestLinkFaults::scriptFaults_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QStringList>("simArguments"); // "REFUSED": no instrument listens
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("killAfterFirstAnswer");
    QTest::addColumn<QStringList>("expected");     // entries that must be in the log, in order
    QTest::addColumn<QString>("end");              // the last entry
    QTest::addColumn<QColor>("endColor");

    const QString good = QStringLiteral("Script finished.");
    const QString oneError = QStringLiteral("Script finished with 1 errors.");
    const QString lost = QStringLiteral("Script finished: the link to the instrument was lost.");
    const QByteArray checkTwice = "*IDN?\tovra.*\n*IDN?\tovra.*\nSTOP\nEXIT:\nECHO safe state\n";

    for (const bool serial : {false, true}) {
        const char *link = serial ? "pty" : "tcp";
        // The bytes after the zero byte belong to the answer (how the log shows the zero byte is
        // the log's matter).
        QTest::addRow("zero byte and bytes above 0x7F, %s", link)
            << serial << QStringList{"--answer-hex", "41e4ff0042"}
            << QByteArray(":MEAS:VOLT?\tA...B\nSTOP\n") << false
            << QStringList{":MEAS:VOLT?"} << good << QColor(Qt::darkGreen);
        QTest::addRow("10 MB answer, then more commands, %s", link)
            << serial << QStringList{"--huge", "10485760"}
            // The huge answer is collected up to its line end; the next commands get their own.
            << QByteArray(":MEAS:VOLT?\nSLEEP 500\n*IDN?\n*IDN?\nSTOP\n") << false
            << QStringList{":MEAS:VOLT?", "*IDN?", "*IDN?"} << good << QColor(Qt::darkGreen);
        // On the serial link the digits run into the next command's echo: a communication error.
        QTest::addRow("endless answer, %s", link)
            << serial << QStringList{"--endless"}
            << QByteArray(":MEAS:VOLT?\n:MEAS:VOLT?\nSTOP\nEXIT:\nECHO safe state\n") << false
            << QStringList{":MEAS:VOLT?", ":MEAS:VOLT?", "safe state"} << (serial ? oneError : good)
            << QColor(serial ? Qt::red : Qt::darkGreen);
        // The loss ends the loop; the exit list (nothing for the instrument in it) still runs.
        QTest::addRow("instrument killed in the middle, %s", link)
            << serial << QStringList{} << QByteArray("LOOP:\n*IDN?\tovra.*\nSLEEP 200\nEXIT:\nECHO safe state\n")
            << true << QStringList{identification, "LINK LOST", "safe state"} << lost << QColor(Qt::red);
    }
    QTest::newRow("connection reset, tcp")
        << false << QStringList{"--reset-after", "1"} << checkTwice << false
        << QStringList{identification, "LINK LOST", "safe state"} << lost << QColor(Qt::red);
    // A link that never stood: said at the start, nothing is sent, the exit list neither.
    QTest::newRow("connection refused, tcp")
        << false << QStringList{"REFUSED"} << checkTwice << false
        << QStringList{"Script started.", "REFUSED REASON"}
        << "Script finished without reaching the instrument." << QColor(Qt::red);
}

void TestLinkFaults::scriptFaults()
{
    QFETCH(bool, serial);
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, script);
    QFETCH(bool, killAfterFirstAnswer);
    QFETCH(QStringList, expected);
    QFETCH(QString, end);
    QFETCH(QColor, endColor);

    Simulator simulator;
    quint16 port = 0;
    if (simArguments == QStringList{"REFUSED"}) {
        port = refusingPort();
    } else {
        QVERIFY(simulator.start(simArguments << (serial ? QStringList{"--pty"} : QStringList{"--tcp", "0"})));
        port = simulator.tcpPort();
    }
    WindowFixture window;
    if (serial)
        window.useSerial(simulator.pty());
    else
        window.useTcp(port);
    window.runScriptFile(writeFile(folder.filePath(QStringLiteral("%1.txt").arg(QTest::currentDataTag())), script));
    if (killAfterFirstAnswer) {
        QVERIFY(window.waitFor([&] { return logTexts(window.log()).contains(identification); }, 10000));
        simulator.kill();
    }
    QVERIFY2(window.waitForScriptEnd(60000), qPrintable(logTexts(window.log()).join('\n').left(2000)));

    const QList<LogEntry> entries = logEntries(window.log());
    // Pieces a link set aside before a command (the rest of an answer that came too late) are
    // shown in gray and counted at the end.
    int late = 0;
    for (const LogEntry &entry : entries)
        late += entry.text.startsWith(QLatin1String("Late or unsolicited answer: ")) && entry.color == QColor(Qt::gray);
    if (late > 0)
        end += QStringLiteral(" Late or unsolicited answers: %1.").arg(late);
    QCOMPARE(entries.last().text, end);
    QCOMPARE(entries.last().color, endColor);
    if (expected.contains(QStringLiteral("REFUSED REASON"))) {
        const QString reason = QStringLiteral("The link to '127.0.0.1:%1' cannot be used: The connection to "
                                              "127.0.0.1:%1 was refused.").arg(port);
        expected.replace(expected.indexOf(QStringLiteral("REFUSED REASON")), reason);
        QVERIFY(!logTexts(window.log()).contains(QStringLiteral("safe state")));
    }
    int at = 0;
    for (const QString &text : expected) {
        // "LINK LOST": the red line at the command where the link was lost, with its reason.
        const auto matches = [&text](const LogEntry &entry) {
            return text == QLatin1String("LINK LOST")
                       ? entry.text.startsWith(QLatin1String("Link lost: ")) && entry.color == QColor(Qt::red)
                       : entry.text == text;
        };
        while (at < entries.size() && !matches(entries.at(at)))
            ++at;
        QVERIFY2(at < entries.size(), qPrintable(QStringLiteral("missing in the log: ") + text));
    }
    for (const LogEntry &entry : entries) {
        if (entry.text.startsWith(QLatin1Char('\'')))
            QCOMPARE(entry.color, QColor(Qt::red));
    }
    QCOMPARE(window.child<QPushButton>("runScript")->text(), QStringLiteral("Run"));
    QVERIFY2(window.longestGap < responsiveMs, qPrintable(QString::number(window.longestGap)));
}

void TestLinkFaults::deadLinkEndsTheLoop_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("tcp") << false;
    QTest::newRow("pty") << true;
}

// A loop without checks ends by itself when the instrument is gone: nothing more is sent into the
// dead link, the exit list runs, and the end says the link was lost.
void TestLinkFaults::deadLinkEndsTheLoop()
{
    QFETCH(bool, serial);
    Simulator simulator;
    QVERIFY(simulator.start(serial ? QStringList{"--pty"} : QStringList{"--tcp", "0"}));
    WindowFixture window;
    if (serial)
        window.useSerial(simulator.pty());
    else
        window.useTcp(simulator.tcpPort());
    window.runScriptFile(writeFile(folder.filePath(QStringLiteral("deadlink.txt")),
                                   "LOOP:\n*IDN?\nEXIT:\nECHO safe state\n"));
    QVERIFY(window.waitFor([&] { return logTexts(window.log()).contains(identification); }, 10000));
    simulator.kill();
    QVERIFY(window.waitForScriptEnd(30000));
    // The red line comes at the last command sent, or before the command at which the loss was
    // found, which is then named as not sent: nothing goes into the dead link after it.
    const QStringList texts = logTexts(window.log());
    int lostAt = -1;
    for (int i = 0; i < texts.size() && lostAt < 0; ++i) {
        if (texts.at(i).startsWith(QLatin1String("Link lost: ")))
            lostAt = i;
    }
    QVERIFY2(lostAt > 0, qPrintable(texts.join('\n').right(2000)));
    const bool notSent = texts.value(lostAt + 1) == QLatin1String("'*IDN?' not sent: the link was lost.");
    QVERIFY2(texts.value(lostAt - 1) == (notSent ? identification : QStringLiteral("*IDN?")),
             qPrintable(texts.join('\n').right(2000)));
    QVERIFY(window.logContains(QStringLiteral("safe state"), Qt::darkMagenta));
    QCOMPARE(window.scriptEnd().text, QStringLiteral("Script finished: the link to the instrument was lost."));
    QCOMPARE(window.scriptEnd().color, QColor(Qt::red));
    // The status line does not call it finished either.
    QVERIFY2(window.status().endsWith(QLatin1String("Script finished: the link to the instrument was lost.")),
             qPrintable(window.status()));
    QCOMPARE(window.child<QPushButton>("runScript")->text(), QStringLiteral("Run"));
    QVERIFY2(window.longestGap < responsiveMs, qPrintable(QString::number(window.longestGap)));
}

void TestLinkFaults::everyByteShownOnce_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("expected"); // the log after "Script started.", colour|text

    const QString red = QColor(Qt::red).name();
    // Echoed per character, ":MEAS:VOLT?" meets "ARC 3", a line of the instrument's own, after
    // its first echoed byte. The command's echo is its echo; the line is shown once, as what it
    // is; what the instrument read cannot be told, so the command failed, and its answer is shown
    // unchecked.
    QTest::newRow("serial, a line of the instrument's own during the echo")
        << true << QByteArray(":MEAS:VOLT?\nSTOP\n")
        << QStringList{"#0000ff|:MEAS:VOLT?", red + "|Communication error.",
                       red + "|The echo was broken by 7 bytes the instrument sent of its own (a line nobody "
                             "asked for, or a late answer): 'ARC 3<CR><LF>'. Whether it read the command as "
                             "sent cannot be told.",
                       red + "|Came back after the communication error, not checked: 12.50",
                       red + "|Script finished with 1 errors."};
    // A raw socket (line end LF): the answer's CR comes in time, its LF 200 ms after the wait.
    // The LF is no late piece of its own, and no "CR only" either.
    QTest::newRow("raw socket, the line feed of an answer after the wait")
        << false << QByteArray("*IDN?\n:MEAS:VOLT?\nSTOP\n")
        << QStringList{"#0000ff|*IDN?", red + "|Incomplete answer (its line did not end within 1000 ms): LATE,1",
                       red + "|8 bytes, their line end came only after the wait: 'LATE,1<CR><LF>'.",
                       "#0000ff|:MEAS:VOLT?", "#000000|B,2", QColor(Qt::darkGreen).name() + "|Script finished."};
}

// What the instrument sent reaches the log once, as what it is: never as an empty late entry,
// never an echo as an unsolicited line, never a late line end as a line ended by CR alone.
void TestLinkFaults::everyByteShownOnce()
{
    QFETCH(bool, serial);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, expected);

    PtyPeer pty;
    QTcpServer server;
    QList<QTcpSocket *> connections;
    WindowFixture window;
    if (serial) {
        QVERIFY(pty.isOpen());
        pty.serveEchoInstead(1, {"ARC 3\r\n", "M"}, 5, "12.50\r\n");
        window.useSerial(pty.path);
    } else {
        // The first command's answer ends with CR LF, its LF 1.2 s after the rest; the second
        // gets its answer at once.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connections << socket;
            auto lines = std::make_shared<int>(0);
            connect(socket, &QTcpSocket::readyRead, socket, [socket, lines] {
                for (int n = int(socket->readAll().count('\n')); n > 0; --n) {
                    if ((*lines)++ == 0) {
                        socket->write("LATE,1\r");
                        QTimer::singleShot(1200, socket, [socket] { socket->write("\n"); });
                    } else {
                        socket->write("B,2\r\n");
                    }
                }
            });
        });
        window.useTcp(server.serverPort());
        window.child<QComboBox>("lineEnd")->setCurrentIndex(1); // LF
    }
    window.runScriptFile(writeFile(folder.filePath(QStringLiteral("shownonce.txt")), script));
    QVERIFY(window.waitForScriptEnd(30000));

    QStringList shown;
    for (const LogEntry &entry : logEntries(window.log()))
        shown << entry.color.name() + QLatin1Char('|') + entry.text;
    const int started = shown.indexOf(QRegularExpression(QStringLiteral(".*\\|Script started\\.$")));
    QVERIFY2(started >= 0 && shown.mid(started + 1) == expected, qPrintable(shown.join('\n')));
}

QTEST_MAIN(TestLinkFaults)
#include "tst_linkfaults.moc"
