#include <QtTest>
#include <QAction>
#include <QMenu>
#include <QTextBlock>

#include "windowfixture.h"

namespace {

QStringList connectWarnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("connectSlotsByName")) || type == QtFatalMsg)
        connectWarnings << message;
}

} // namespace

class TestMainWindow : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    TestMainWindow() : WindowFixture(closed) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionConnectsEverySlotByName();
    void startState();
    void commandLine_data();
    void commandLine();
    void factoryEntryWithoutSerialPort();
    void logForms_data();
    void logForms();
    void debugAndErrorFormsIgnoreSettings();
    void markupIsShownVerbatim();
    void oldestEntriesLeaveBeyondTheLimit();
    void clearLogFromMenu();
    void clearLogFromContextMenu();

private:
    void invoke(const char *slot, QGenericArgument a = QGenericArgument(),
                QGenericArgument b = QGenericArgument())
    {
        QVERIFY(QMetaObject::invokeMethod(window, slot, Qt::DirectConnection, a, b));
    }
};

void TestMainWindow::initTestCase()
{
    Q_INIT_RESOURCE(resources);
}

void TestMainWindow::init()
{
    connectWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    auto *built = new MainWindow;
    qInstallMessageHandler(previous);
    open(built);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestMainWindow::cleanup()
{
    close();
}

void TestMainWindow::constructionConnectsEverySlotByName()
{
    QVERIFY2(connectWarnings.isEmpty(), qPrintable(connectWarnings.join('\n')));
}

void TestMainWindow::startState()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("ovra Terminal 2.2.0"));
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>("port")->text(), QStringLiteral("10001"));
    QVERIFY(!child<QLineEdit>("host")->text().isEmpty());
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), QStringLiteral("script.txt"));
    auto *command = child<QComboBox>("command");
    QCOMPARE(command->count(), 1);
    QCOMPARE(command->itemText(0), QStringLiteral("*IDN?"));
    QCOMPARE(command->currentText(), QStringLiteral("*IDN?"));
    QVERIFY(!command->completer());
    QVERIFY(command->hasFocus());
    QCOMPARE(command->lineEdit()->selectedText(), QStringLiteral("*IDN?"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] Ready$"))
                .match(child<QStatusBar>("status")->currentMessage())
                .hasMatch());
    QVERIFY(log()->isReadOnly());
    QVERIFY(log()->document()->isEmpty());

    auto *factory = child<QAction>("actionFactorySettings");
    QVERIFY(!factory->isVisible());
    QCOMPARE(factory->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QVERIFY(!child<QMenu>("menuFile")->actions().isEmpty());
    QVERIFY(child<QAction>("actionAddCommandToLog")->isChecked());
    for (const char *name : {"actionAddTimeToLog", "actionShowLineEndings", "actionDebugMode",
                             "actionFastSerialCommunication", "actionSerialCommunicationWithoutEcho"}) {
        QVERIFY2(child<QAction>(name)->isCheckable(), name);
        QVERIFY2(!child<QAction>(name)->isChecked(), name);
    }
    QCOMPARE(child<QAction>("actionSerialCommunicationWithoutEcho")->toolTip(),
             QStringLiteral("Check this to communicate with a device that has serial echo disabled"));
    QCOMPARE(child<QAction>("actionQueryErrorCode")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    QCOMPARE(child<QAction>("actionClearLog")->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));

    const QIcon icon(QStringLiteral(":/ovraTerminal64x64.ico"));
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes().value(0), QSize(64, 64));
}

void TestMainWindow::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("scriptFile");
    QTest::addColumn<bool>("factoryVisible");

    const QString defaultHost = QStringLiteral("(default)");
    QTest::newRow("ip opens the Ethernet tab") << QStringList{"--ip", "10.0.0.5"} << 2 << "10.0.0.5" << "10001" << "script.txt" << false;
    QTest::newRow("port alone opens the Ethernet tab") << QStringList{"--port", "4001"} << 2 << defaultHost << "4001" << "script.txt" << false;
    QTest::newRow("script keeps the tab") << QStringList{"-s", "scripts/ramp.txt"} << 0 << defaultHost << "10001" << "scripts/ramp.txt" << false;
    QTest::newRow("ip value looks like an option") << QStringList{"--ip", "-p"} << 2 << "-p" << "10001" << "script.txt" << false;
    QTest::newRow("trailing option ignored") << QStringList{"--ip"} << 0 << defaultHost << "10001" << "script.txt" << false;
    QTest::newRow("hidden word") << QStringList{"wuxo"} << 0 << defaultHost << "10001" << "script.txt" << true;
    QTest::newRow("hidden word in capitals") << QStringList{"WUXO"} << 0 << defaultHost << "10001" << "script.txt" << false;
}

void TestMainWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, tab);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, scriptFile);
    QFETCH(bool, factoryVisible);

    const QString defaultHost = child<QLineEdit>("host")->text();
    window->applyCommandLine(arguments);
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), tab);
    QCOMPARE(child<QLineEdit>("host")->text(), host == QLatin1String("(default)") ? defaultHost : host);
    QCOMPARE(child<QLineEdit>("port")->text(), port);
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), scriptFile);
    QCOMPARE(child<QAction>("actionFactorySettings")->isVisible(), factoryVisible);
    if (tab == 2) {
        // The host field is not empty, so Query and Run follow the new tab.
        QVERIFY(child<QPushButton>("query")->isEnabled());
        QVERIFY(child<QPushButton>("runScript")->isEnabled());
    }
}

void TestMainWindow::factoryEntryWithoutSerialPort()
{
    auto *ports = child<QComboBox>("serialPort");
    ports->clear(); // as on a machine without serial ports
    window->applyCommandLine({QStringLiteral("wuxo")});
    auto *factory = child<QAction>("actionFactorySettings");
    QVERIFY(factory->isVisible());
    QVERIFY(!factory->isEnabled());
    QCOMPARE(factory->statusTip(), QStringLiteral("Select a serial port to enable factory settings."));
    QCOMPARE(child<QAction>("actionFirmwareUpdate")->statusTip(),
             QStringLiteral("Select a serial port to enable firmware update."));
    QVERIFY(!child<QPushButton>("query")->isEnabled());
    QVERIFY(!child<QPushButton>("runScript")->isEnabled());
}

void TestMainWindow::logForms_data()
{
    QTest::addColumn<bool>("showLineEndings");
    QTest::addColumn<bool>("addTime");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected"); // a regular expression for the entry

    QTest::newRow("plain") << false << false << "1.0\r\n" << "1\\.0";
    QTest::newRow("line endings") << true << false << "1.0\r\n" << "1\\.0<CR><LF>";
    QTest::newRow("only line end") << false << false << "\r\n" << "";
    QTest::newRow("only line end shown") << true << false << "\r\n" << "<CR><LF>";
    QTest::newRow("inner blanks kept") << false << false << "  a  b \n" << "a  b";
    QTest::newRow("time") << false << true << "OK\r\n" << "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: OK";
    QTest::newRow("time and line endings") << true << true << "OK\r\n"
                                           << "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: OK<CR><LF>";
}

void TestMainWindow::logForms()
{
    QFETCH(bool, showLineEndings);
    QFETCH(bool, addTime);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    child<QAction>("actionShowLineEndings")->setChecked(showLineEndings);
    child<QAction>("actionAddTimeToLog")->setChecked(addTime);
    invoke("appendCommand", Q_ARG(QString, QStringLiteral("*IDN?")));
    invoke("appendAnswer", Q_ARG(QString, answer), Q_ARG(QColor, QColor(Qt::red)));
    child<QAction>("actionAddCommandToLog")->setChecked(false);
    invoke("appendCommand", Q_ARG(QString, QStringLiteral("not logged")));

    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    const QString commandPattern = addTime ? QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: \\*IDN\\?")
                                           : QStringLiteral("\\*IDN\\?");
    QVERIFY2(QRegularExpression("^" + commandPattern + "$").match(entries[0].text).hasMatch(),
             qPrintable(entries[0].text));
    QCOMPARE(entries[0].color, QColor(Qt::blue));
    QVERIFY2(QRegularExpression("^" + expected + "$").match(entries[1].text).hasMatch(),
             qPrintable(entries[1].text));
    QCOMPARE(entries[1].color, QColor(Qt::red));
}

void TestMainWindow::debugAndErrorFormsIgnoreSettings()
{
    child<QAction>("actionShowLineEndings")->setChecked(true);
    child<QAction>("actionAddTimeToLog")->setChecked(true);
    invoke("debug", Q_ARG(QString, QStringLiteral(" trace ")));
    invoke("printError", Q_ARG(QString, QStringLiteral("Error: Cannot load library ni4882.")));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d DEBUG:  trace $"))
                 .match(entries[0].text).hasMatch(), qPrintable(entries[0].text));
    QCOMPARE(entries[0].color, QColor(Qt::gray));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ERROR: Error: Cannot load library ni4882\\.$"))
                 .match(entries[1].text).hasMatch(), qPrintable(entries[1].text));
    QCOMPARE(entries[1].color, QColor(Qt::red));
}

void TestMainWindow::markupIsShownVerbatim()
{
    const QStringList texts{QStringLiteral("<b>x</b>"), QStringLiteral("a &lt; b"),
                            QStringLiteral("<img src=\"file:///etc/passwd\">"),
                            QStringLiteral("<font color=red>1</font>")};
    for (const QString &text : texts)
        invoke("appendAnswer", Q_ARG(QString, text), Q_ARG(QColor, QColor(Qt::black)));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(entries[i].text, texts[i]);
        QCOMPARE(entries[i].color, QColor(Qt::black));
    }
    QVERIFY(!log()->document()->toHtml().contains(QLatin1String("<img")));
}

void TestMainWindow::oldestEntriesLeaveBeyondTheLimit()
{
    const int limit = log()->maximumBlockCount();
    QCOMPARE(limit, 100000);
    for (int i = 0; i < limit + 5; ++i)
        invoke("appendAnswer", Q_ARG(QString, QString::number(i)),
               Q_ARG(QColor, QColor(i % 2 ? Qt::red : Qt::black)));
    const QTextDocument *document = log()->document();
    QCOMPARE(document->blockCount(), limit);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("5"));
    QCOMPARE(document->firstBlock().textFormats().first().format.foreground().color(), QColor(Qt::red));
    QCOMPARE(document->lastBlock().text(), QString::number(limit + 4));
    QCOMPARE(document->lastBlock().textFormats().first().format.foreground().color(), QColor(Qt::black));
}

void TestMainWindow::clearLogFromMenu()
{
    invoke("appendAnswer", Q_ARG(QString, QStringLiteral("answer")), Q_ARG(QColor, QColor(Qt::black)));
    QVERIFY(!child<QStatusBar>("status")->currentMessage().isEmpty());
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(log()->document()->isEmpty());
    QVERIFY(child<QStatusBar>("status")->currentMessage().isEmpty());
}

void TestMainWindow::clearLogFromContextMenu()
{
    invoke("appendAnswer", Q_ARG(QString, QStringLiteral("answer")), Q_ARG(QColor, QColor(Qt::black)));
    QStringList seen;
    bool cleared = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            seen << (action->isSeparator() ? QStringLiteral("|") : action->text());
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Clear")) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                cleared = true;
            }
        }
        if (!cleared)
            menu->close();
    });
    invoke("on_log_customContextMenuRequested");
    QCOMPARE(seen, (QStringList{"Select all", "Copy", "|", "Clear"}));
    QVERIFY(cleared);
    QVERIFY(log()->document()->isEmpty());
    QVERIFY(child<QStatusBar>("status")->currentMessage().isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
