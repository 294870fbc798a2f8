// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <QAction>
#include <QMenu>
#include <QTextBlock>

#include "app/logview.h"
#include "changelogversion.h"
#include "windowfixture.h"

namespace {

// Builds a new main window for every test function and data row, then checks its start state, its
// command line arguments and its log menu through child widgets looked up by object name. init()
// constructs the window while recordWarnings() is installed as Qt's message handler, then passes
// it to the fixture with open(), and cleanup() closes it. The list below carries the recorded
// messages from that handler to the one test that reads them. It sits at namespace scope because
// Qt takes a plain function as handler, which cannot capture anything.
QStringList connectWarnings;

// While installed, it replaces the normal message output: a message that is neither fatal nor
// about connectSlotsByName is dropped, not passed on.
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
    void logSettingsFromTheMenu();
    void clearLogFromMenu();
    void clearLogFromContextMenu();

private:
    LogView *logView() const { return child<LogView>("log"); }
};

void TestMainWindow::initTestCase()
{
    // Qt needs this explicit registration when resources are linked from a static library;
    // startState() loads its icon through the ":/" path.
    Q_INIT_RESOURCE(resources);
}

void TestMainWindow::init()
{
    // The list outlives a single test, so warnings from the previous window would otherwise count
    // against this one.
    connectWarnings.clear();
    // The handler is active only around the constructor. It is put back before open() and the
    // check below, so that later messages take their usual way through the test framework.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    auto *built = new MainWindow;
    qInstallMessageHandler(previous);
    open(built);
    // The focus check and the simulated keys in the tests need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestMainWindow::cleanup()
{
    close();
}

void TestMainWindow::constructionConnectsEverySlotByName()
{
    // Qt warns when a slot named after the on_object_signal pattern finds no matching object or
    // signal, so a renamed widget shows up here. The joined warnings become the failure text.
    QVERIFY2(connectWarnings.isEmpty(), qPrintable(connectWarnings.join('\n')));
}

void TestMainWindow::startState()
{
    // With an empty version, the title comparison below would pass on the bare prefix.
    QVERIFY(!changelogVersion().isEmpty());
    QCOMPARE(window->windowTitle(), QStringLiteral("ovra Terminal ") + changelogVersion());
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>("port")->text(), QStringLiteral("10001"));
    // Only a non-empty host is required, not a particular one; commandLine() therefore reads the
    // default from the window as well.
    QVERIFY(!child<QLineEdit>("host")->text().isEmpty());
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), QStringLiteral("script.txt"));
    auto *command = child<QComboBox>("command");
    QCOMPARE(command->count(), 1);
    QCOMPARE(command->itemText(0), QStringLiteral("*IDN?"));
    QCOMPARE(command->currentText(), QStringLiteral("*IDN?"));
    // An editable combo box gets a completer from Qt by default, which ignores case and would
    // alter commands while they are typed.
    QVERIFY(!command->completer());
    QVERIFY(command->hasFocus());
    // Focus plus a full selection means that the first key typed replaces the preset command.
    QCOMPARE(command->lineEdit()->selectedText(), QStringLiteral("*IDN?"));
    // The time varies, so a pattern is matched, for example "[09:41:07] Ready".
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
    // One pair of checks serves all these actions, so the name is passed along as the failure
    // message.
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
    // A non-null QIcon may still have no loadable image, so the size is the real proof. value(0)
    // gives an invalid size for an empty list, which fails the comparison instead of reading out
    // of range.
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

    // A marker, not a host name: commandLine() replaces it with the text the field held before the
    // arguments were applied.
    const QString defaultHost = QStringLiteral("(default)");
    QTest::newRow("ip opens the Ethernet tab") << QStringList{"--ip", "10.0.0.5"} << 2 << "10.0.0.5" << "10001" << "script.txt" << false;
    QTest::newRow("port alone opens the Ethernet tab") << QStringList{"--port", "4001"} << 2 << defaultHost << "4001" << "script.txt" << false;
    QTest::newRow("script keeps the tab") << QStringList{"-s", "scripts/ramp.txt"} << 0 << defaultHost << "10001" << "scripts/ramp.txt" << false;
    // The word after --ip is taken as its value even if it starts with a dash: the host becomes
    // "-p" and the port stays 10001.
    QTest::newRow("ip value looks like an option") << QStringList{"--ip", "-p"} << 2 << "-p" << "10001" << "script.txt" << false;
    // Without a following value the option has no effect, so even the tab stays at 0.
    QTest::newRow("trailing option ignored") << QStringList{"--ip"} << 0 << defaultHost << "10001" << "script.txt" << false;
    QTest::newRow("hidden word") << QStringList{"wuxo"} << 0 << defaultHost << "10001" << "script.txt" << true;
    // The word is compared with case, so the factory entry stays hidden.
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

    // Has to be read before applyCommandLine(); read afterwards, the rows with the marker would
    // compare the field with itself.
    const QString defaultHost = child<QLineEdit>("host")->text();
    window->applyCommandLine(arguments);
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), tab);
    QCOMPARE(child<QLineEdit>("host")->text(), host == QLatin1String("(default)") ? defaultHost : host);
    QCOMPARE(child<QLineEdit>("port")->text(), port);
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), scriptFile);
    QCOMPARE(child<QAction>("actionFactorySettings")->isVisible(), factoryVisible);
    // On tab 0 the buttons depend on the serial ports of the machine running the test, so they are
    // checked for the Ethernet rows only.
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
    // The hidden word only makes the entry visible. Whether it is enabled depends on the port, so
    // the two states are checked separately.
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

void TestMainWindow::logSettingsFromTheMenu()
{
    child<QAction>("actionShowLineEndings")->setChecked(true);
    child<QAction>("actionAddTimeToLog")->setChecked(true);
    logView()->appendCommand(QStringLiteral("*IDN?"));
    child<QAction>("actionAddCommandToLog")->setChecked(false);
    // Must leave no trace: the two entries counted below are the first command and the answer.
    logView()->appendCommand(QStringLiteral("not logged"));
    logView()->appendEntry(QStringLiteral("OK\r\n"));
    QCOMPARE(logEntries(log()).size(), 2);
    // Time with milliseconds first, then the line end spelled out: "OK\r\n" becomes something like
    // "12:34:56.789: OK<CR><LF>".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: OK<CR><LF>$"))
                 .match(logTexts(log()).last()).hasMatch(), qPrintable(logTexts(log()).last()));
}

void TestMainWindow::clearLogFromMenu()
{
    logView()->appendEntry(QStringLiteral("answer"));
    // Shows that there is a message to remove; otherwise the last check would prove nothing.
    QVERIFY(!child<QStatusBar>("status")->currentMessage().isEmpty());
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(log()->document()->isEmpty());
    QVERIFY(child<QStatusBar>("status")->currentMessage().isEmpty());
}

void TestMainWindow::clearLogFromContextMenu()
{
    logView()->appendEntry(QStringLiteral("answer"));
    QStringList seen;
    bool cleared = false;
    // Set up before the signal is emitted, because the menu runs its own event loop and the emit
    // below returns only after it has closed. The timer fires inside that loop, while the captured
    // locals are still alive.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The list then stays empty and the comparison after the emit fails.
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            seen << (action->isSeparator() ? QStringLiteral("|") : action->text());
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Clear")) {
                // Return triggers the active action, so "Clear" has to be made active first; this
                // also closes the menu.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                cleared = true;
            }
        }
        // A menu left open would keep the emit below from returning.
        if (!cleared)
            menu->close();
    });
    emit log()->customContextMenuRequested(QPoint());
    QCOMPARE(seen, (QStringList{"Select all", "Copy", "|", "Clear"}));
    QVERIFY(cleared);
    QVERIFY(log()->document()->isEmpty());
    QVERIFY(child<QStatusBar>("status")->currentMessage().isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
