// The interactive command cycle of the window, end to end against the simulator on a real
// pseudo-terminal and on TCP.
#include <QtTest>
#include <QAction>
#include <QTcpServer>

#include "simulator.h"
#include "windowfixture.h"

class TestCommandCycle : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    TestCommandCycle() : WindowFixture(closed) {}

private slots:
    void init();
    void cleanup();

    void serialAnswerIsLoggedWithByteCount();
    void historyRules_data();
    void historyRules();
    void openFailure();
    void silentCommandTimesOutAsSent();
    void missingEchoIsCommunicationError();
    void withoutEchoOption();
    void debugModeTracesPerCommand();
    void unpluggedDeviceEndsCleanly();
    void tcpAnswer();
    void tcpRefusedIsCommunicationError();
    void errorQueryIsDecoded_data();
    void errorQueryIsDecoded();
    void errorQueryTimeoutIsNotDecoded();
    void fastSerialCommunicationInterval_data();
    void fastSerialCommunicationInterval();

private:
    Simulator *simulator = nullptr;
};

void TestCommandCycle::init()
{
    open();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    simulator = new Simulator;
}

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
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] %1 Bytes received$").arg(bytes))
                 .match(status()).hasMatch(), qPrintable(status()));
    QVERIFY(child<QPushButton>("query")->isEnabled());
    QCOMPARE(child<QComboBox>("command")->lineEdit()->selectedText(), QStringLiteral("*IDN?"));
}

void TestCommandCycle::historyRules_data()
{
    QTest::addColumn<bool>("withReturn");
    QTest::addColumn<QStringList>("history");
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
    QCOMPARE(logTexts(log()).value(0), QStringLiteral("*idn?"));
}

void TestCommandCycle::openFailure()
{
    const QString device = QStringLiteral("/nonexistent/ttyOVRA");
    useSerial(device);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd(0));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(logTexts(log()),
             (QStringList{"Can not open port '/nonexistent/ttyOVRA'.",
                          "Maybe the port is already opened by another program?",
                          "Also check the serial ports access permissions."}));
    for (const LogEntry &entry : entries)
        QCOMPARE(entry.color, QColor(Qt::red));
    QVERIFY(status().endsWith(QLatin1String("] 0 Bytes received")));
    QVERIFY(child<QPushButton>("query")->isEnabled());
}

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

void TestCommandCycle::missingEchoIsCommunicationError()
{
    QVERIFY(simulator->start({"--pty", "--no-echo"}));
    useSerial(simulator->pty());
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd(4000));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].text, QStringLiteral("Communication error."));
    QCOMPARE(entries[1].color, QColor(Qt::red));
    QVERIFY(status().endsWith(QLatin1String("] 0 Bytes received")));
}

void TestCommandCycle::withoutEchoOption()
{
    QVERIFY(simulator->start({"--pty", "--no-echo"}));
    useSerial(simulator->pty());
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
            traces << entry.text.section(QLatin1String(" DEBUG: "), 1);
        }
    }
    QCOMPARE(traces.value(0), QStringLiteral("Writing next char: \"*\" (2A)."));
    QCOMPARE(traces.value(1), QStringLiteral("Received echo: \"*\" (2A)."));
    QVERIFY(traces.contains(QStringLiteral("Writing next char: \"…\" (0A).")));

    // Switched off, the next command leaves no trace.
    child<QAction>("actionDebugMode")->setChecked(false);
    log()->clear();
    QTest::mouseClick(child<QPushButton>("query"), Qt::LeftButton);
    QVERIFY(waitForCommandEnd());
    QCOMPARE(logTexts(log()).size(), 2);
}

void TestCommandCycle::unpluggedDeviceEndsCleanly()
{
    QVERIFY(simulator->start({"--pty", "--silent"}));
    useSerial(simulator->pty());
    query(QStringLiteral("*IDN?"));
    QTest::qWait(50);
    simulator->kill(); // the other side of the line goes away mid-exchange
    QVERIFY(waitForCommandEnd(4000));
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
    QVERIFY(unused.listen(QHostAddress::LocalHost, 0));
    const quint16 port = unused.serverPort();
    unused.close(); // nobody listens there now
    useTcp(port);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd(4000));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.value(1).text, QStringLiteral("Communication error."));
    QCOMPARE(entries.value(1).color, QColor(Qt::red));
}

void TestCommandCycle::errorQueryIsDecoded_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("typed");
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
    QCOMPARE(logTexts(log()).value(1), QStringLiteral("16385,0,0,0 (Channel 0 Arc number exceeded)"));
    // The menu action does not enter the history; the typed query does.
    QCOMPARE(child<QComboBox>("command")->count(), fromMenu ? 1 : 2);
}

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
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(tab);
    auto *fast = child<QAction>("actionFastSerialCommunication");
    fast->setChecked(!checked);
    fast->trigger(); // toggles to `checked`
    QCOMPARE(fast->isChecked(), checked);
    // The operator sees the interval as the time until "Command '%1' sent.".
    useTcp(simulator->tcpPort());
    type(QStringLiteral(":CONF:ARC:NUM 7"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(child<QPushButton>("query"), Qt::LeftButton);
    QVERIFY(waitForCommandEnd(5000));
    const qint64 elapsed = clock.elapsed(); // coarse timers may fire up to 5 % early
    QVERIFY2(elapsed >= interval * 9 / 10 && elapsed < interval + 1000, qPrintable(QString::number(elapsed)));
}

QTEST_MAIN(TestCommandCycle)
#include "tst_commandcycle.moc"
