// SPDX-License-Identifier: GPL-3.0-or-later
// Quitting from the File menu and pressing Stop in every state: both end within a bound, a running
// script's exit list runs whole (its pauses included) unless Quit is pressed a second time, and a
// firmware update in progress is never cut without the operator's yes. The GPIB rows use the
// library double of the test suite; the flasher rows a stand-in tool on PATH.

#include "ports/gpibportcombobox.h"
#include "simulator.h"
#include "windowfixture.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QMessageBox>

#include "dialogs/dialogfirmwareupdate.h"

namespace {

// Quitting, exit list included, ends well within this.
const int quitBoundMs = 10000;
const QString safeState = QStringLiteral("safe state");
// The exit list's instrument command, looked for in the simulator's trace.
const QByteArray exitList = "EXIT:\n:CONF:ARC:NUM 0\nECHO safe state\n";

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quitInEveryState_data();
    void quitInEveryState();
    void stopInEveryState_data();
    void stopInEveryState();

private:
    // Brings a new window into the row's state; false when the state was not reached.
    bool reachState(WindowFixture *window, Simulator *simulator);
    // Starts a stand-in flasher that takes flashMs and notes in its folder that it ran to its end.
    bool startFlasher(WindowFixture *window, Simulator *simulator);
    QString flasherEnded() const { return folder.filePath(QStringLiteral("flasher-ended")); }

    QTemporaryDir folder;
    QByteArray originalPath;
};

namespace {
const int flashMs = 2500;

// The connect-wait rows need a host that never answers, which only a namespace of the test's own
// can give (tests/common/run-with-unreachable-host.sh).
#define skipWithoutUnreachableHost()                                                             \
    do {                                                                                         \
        QFETCH(QString, link);                                                                   \
        if (link == QLatin1String("unreachable") && !qEnvironmentVariableIsSet("OVRA_UNREACHABLE_HOST")) \
            QSKIP(qPrintable(QStringLiteral("no unreachable host: %1")                           \
                                 .arg(qEnvironmentVariable("OVRA_UNREACHABLE_MISSING",           \
                                                           QStringLiteral("not run in its namespace"))))); \
    } while (false)
}

void TestQuit::initTestCase()
{
    QVERIFY(folder.isValid());
    originalPath = qgetenv("PATH");
    const QString tool = folder.filePath(QStringLiteral("ovraSerialFlash"));
    writeFile(tool, QStringLiteral("#!/bin/sh\nsleep %1\necho done > \"$(dirname \"$0\")/flasher-ended\"\n")
                        .arg(flashMs / 1000.0).toLatin1());
    QVERIFY(QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + originalPath);
}

// The states both tables share.
static void addStateColumns()
{
    QTest::addColumn<QString>("link");         // "tcp", "gpib", "pty", "unreachable" (a host that never answers)
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QByteArray>("script");    // empty: no script runs
    QTest::addColumn<QString>("command");      // an interactive command sent before quitting
    QTest::addColumn<QString>("reached");      // log entry that marks the state
    QTest::addColumn<bool>("scan");            // quit right behind a GPIB bus scan
    QTest::addColumn<QString>("flasher");      // "": none; else the answers to the question, one per Quit
    QTest::addColumn<int>("presses");          // how often Quit or Stop is pressed
    QTest::addColumn<bool>("exitListWhole");   // the exit list ran to its end
}

void TestQuit::quitInEveryState_data()
{
    addStateColumns();
    const QByteArray shortExitPause("EXIT:\nSLEEP 1500\n:CONF:ARC:NUM 0\nECHO safe state\n");
    QTest::newRow("idle") << "tcp" << QStringList() << QByteArray() << QString() << QString() << false << "" << 1 << false;
    QTest::newRow("command in flight")
        << "tcp" << QStringList{"--silent"} << QByteArray() << "*IDN?" << "*IDN?" << false << "" << 1 << false;
    QTest::newRow("script in a pause of the loop")
        << "tcp" << QStringList() << QByteArray("LOOP:\n*IDN?\nSLEEP 600000\n") + exitList
        << QString() << "Sleeping for 600000 ms..." << false << "" << 1 << true;
    QTest::newRow("script waiting for an answer")
        << "tcp" << QStringList{"--silent"} << QByteArray("LOOP:\n*IDN?\n") + exitList << QString()
        << "*IDN?" << false << "" << 1 << true;
    QTest::newRow("exit list with a pause, one quit: the pause is kept")
        << "tcp" << QStringList() << QByteArray("STOP\n") + shortExitPause
        << QString() << "Sleeping for 1500 ms..." << false << "" << 1 << true;
    QTest::newRow("exit list with a long pause, second quit: ends at once")
        << "tcp" << QStringList() << QByteArray("STOP\nEXIT:\nSLEEP 600000\n:CONF:ARC:NUM 0\nECHO safe state\n")
        << QString() << "Sleeping for 600000 ms..." << false << "" << 2 << false;
    QTest::newRow("script in the connect wait")
        << "unreachable" << QStringList() << QByteArray("LOOP:\n*IDN?\n") + exitList << QString()
        << "Script started." << false << "" << 1 << false;
    QTest::newRow("GPIB scan") << "gpib" << QStringList() << QByteArray() << QString() << QString() << true << "" << 1 << false;
    QTest::newRow("GPIB script in a pause")
        << "gpib" << QStringList() << QByteArray("LOOP:\n*IDN?\nSLEEP 600000\nEXIT:\nECHO safe state\n")
        << QString() << "Sleeping for 600000 ms..." << false << "" << 1 << true;
    QTest::newRow("flasher running, quit anyway")
        << "pty" << QStringList() << QByteArray() << QString() << QString() << false << "yes" << 1 << false;
    QTest::newRow("flasher running, wait for it")
        << "pty" << QStringList() << QByteArray() << QString() << QString() << false << "no" << 1 << false;
    // A flasher that hangs can still be left: every Quit asks again.
    QTest::newRow("flasher running, wait, then quit anyway")
        << "pty" << QStringList() << QByteArray() << QString() << QString() << false << "no yes" << 1 << false;
    QTest::newRow("flasher running, wait three times")
        << "pty" << QStringList() << QByteArray() << QString() << QString() << false << "no no no" << 1 << false;
}

void TestQuit::stopInEveryState_data()
{
    addStateColumns();
    QTest::newRow("pause of the initial list")
        << "tcp" << QStringList() << QByteArray("INIT:\nSLEEP 600000\nLOOP:\n*IDN?\n") + exitList
        << QString() << "Sleeping for 600000 ms..." << false << "" << 1 << true;
    QTest::newRow("pause of the loop")
        << "tcp" << QStringList() << QByteArray("LOOP:\n*IDN?\nSLEEP 600000\n") + exitList
        << QString() << "Sleeping for 600000 ms..." << false << "" << 1 << true;
    QTest::newRow("waiting for an answer")
        << "tcp" << QStringList{"--silent"} << QByteArray("LOOP:\n*IDN?\n") + exitList << QString()
        << "*IDN?" << false << "" << 1 << true;
    QTest::newRow("pause of the exit list: kept")
        << "tcp" << QStringList() << QByteArray("STOP\nEXIT:\nSLEEP 1500\n:CONF:ARC:NUM 0\nECHO safe state\n")
        << QString() << "Sleeping for 1500 ms..." << false << "" << 1 << true;
    QTest::newRow("GPIB script in a pause")
        << "gpib" << QStringList() << QByteArray("LOOP:\n*IDN?\nSLEEP 600000\nEXIT:\nECHO safe state\n")
        << QString() << "Sleeping for 600000 ms..." << false << "" << 1 << true;
    QTest::newRow("connect wait")
        << "unreachable" << QStringList() << QByteArray("LOOP:\n*IDN?\n") + exitList << QString()
        << "Script started." << false << "" << 1 << false;
}

bool TestQuit::startFlasher(WindowFixture *window, Simulator *simulator)
{
    QFile::remove(flasherEnded());
    if (!simulator->start({"--pty"}))
        return false;
    window->useSerial(simulator->pty());
    const QString firmware = writeFile(folder.filePath(QStringLiteral("KP40MA_v1.hex")), "");
    auto *dialog = window->window->findChild<DialogFirmwareUpdate *>();
    QTimer::singleShot(0, [&] {
        WindowFixture::child<QComboBox>(dialog, "updateFile")->setEditText(firmware);
        WindowFixture::child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    QTimer::singleShot(10000, dialog, &QDialog::reject); // never hang on the modal dialog
    window->child<QAction>("actionFirmwareUpdate")->trigger();
    return window->waitFor([&] { return !window->child<QPushButton>("query")->isEnabled(); }, 5000);
}

bool TestQuit::reachState(WindowFixture *window, Simulator *simulator)
{
    QFETCH(QString, link);
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, script);
    QFETCH(QString, command);
    QFETCH(QString, reached);
    QFETCH(QString, flasher);

    if (!QTest::qWaitForWindowExposed(window->window))
        return false;
    if (!flasher.isEmpty())
        return startFlasher(window, simulator);
    if (link == QLatin1String("tcp")) {
        if (!simulator->start(simArguments << "--tcp" << "0" << "--log"))
            return false;
        window->useTcp(simulator->tcpPort());
    } else if (link == QLatin1String("unreachable")) {
        window->useTcp(10001);
        window->child<QLineEdit>("host")->setText(qEnvironmentVariable("OVRA_UNREACHABLE_HOST"));
    } else {
        window->child<QTabWidget>("interfaceTabs")->setCurrentIndex(1); // the picker scans
        if (!window->waitFor([&] { return !window->child<GpibPortComboBox>("gpibAddress")->currentAddress().isEmpty(); }, 10000))
            return false;
    }
    if (!command.isEmpty())
        window->query(command);
    if (!script.isEmpty())
        window->runScriptFile(writeFile(folder.filePath(QStringLiteral("script.txt")), script));
    return reached.isEmpty() || window->waitFor([&] { return logTexts(window->log()).contains(reached); }, 10000);
}

void TestQuit::quitInEveryState()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, script);
    QFETCH(bool, scan);
    QFETCH(QString, flasher);
    QFETCH(int, presses);
    QFETCH(bool, exitListWhole);

    skipWithoutUnreachableHost();
    Simulator simulator;
    auto *window = new WindowFixture;
    QVERIFY(reachState(window, &simulator));

    // The question during a flash is answered as the row says; after each No, Quit is pressed
    // again.
    const QStringList answers = flasher.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int asked = 0;
    QTimer answerer;
    answerer.setInterval(50);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("quitDuringFlash") || !box->isVisible())
            return;
        const QString answer = answers.value(asked++);
        box->button(answer == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
        if (asked < answers.size())
            QTimer::singleShot(200, window->window, [&] { window->child<QAction>("actionQuit")->trigger(); });
        else
            answerer.stop();
    });
    if (!flasher.isEmpty())
        answerer.start();

    bool tooLate = false;
    QTimer::singleShot(0, window->window, [&] {
        auto *quit = window->child<QAction>("actionQuit");
        if (scan) {
            // The quit comes while a scan runs in the background.
            QTimer::singleShot(0, quit, &QAction::trigger);
            window->child<GpibPortComboBox>("gpibAddress")->updatePortList();
        } else {
            for (int i = 0; i < presses; ++i)
                quit->trigger();
        }
    });
    // Owned here, so that it cannot fire into a later row.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&] {
        tooLate = true;
        QCoreApplication::exit(1);
    });
    bound.start(quitBoundMs);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!tooLate);
    const qint64 quitMs = clock.elapsed();

    if (!flasher.isEmpty()) {
        // Each Quit asked. Quit anyway ends the flasher with the window; otherwise the window
        // waited for its end.
        QCOMPARE(asked, answers.size());
        QVERIFY(!answerer.isActive());
        const bool waited = answers.last() == QLatin1String("no");
        QCOMPARE(QFile::exists(flasherEnded()), waited);
        delete window;
        QTest::qWait(flashMs + 500);
        QCOMPARE(QFile::exists(flasherEnded()), waited);
        return;
    }
    const QList<LogEntry> entries = logEntries(window->log());
    if (!script.isEmpty()) {
        QVERIFY(!window->window->isVisible());
        QCOMPARE(window->logContains(safeState, Qt::darkMagenta), exitListWhole);
        QVERIFY(entries.last().text.startsWith(QLatin1String("Script finished")));
        if (link == QLatin1String("tcp") && exitListWhole)
            QTRY_VERIFY_WITH_TIMEOUT(simulator.trace().contains(QLatin1String("in:  :CONF:ARC:NUM 0\\r\\n")), 5000);
    }
    clock.restart();
    delete window;
    qDebug("quit took %lld ms, destruction %lld ms", quitMs, clock.elapsed());
}

void TestQuit::stopInEveryState()
{
    QFETCH(QString, link);
    QFETCH(bool, exitListWhole);

    skipWithoutUnreachableHost();
    Simulator simulator;
    WindowFixture window(WindowFixture::closed);
    window.open();
    QVERIFY(reachState(&window, &simulator));
    auto *run = window.child<QPushButton>("runScript");
    QCOMPARE(run->text(), QStringLiteral("Stop"));
    QTest::mouseClick(run, Qt::LeftButton);
    // While the exit list runs, the button says so and cannot be pressed again.
    QCOMPARE(run->text(), QStringLiteral("Stopping..."));
    QVERIFY(!run->isEnabled());
    QVERIFY(window.status().endsWith(QLatin1String("Stopping script...")));

    QVERIFY2(window.waitForScriptEnd(quitBoundMs), qPrintable(logTexts(window.log()).join('\n')));
    QCOMPARE(window.logContains(safeState, Qt::darkMagenta), exitListWhole);
    QCOMPARE(run->text(), QStringLiteral("Run"));
    QVERIFY(run->isEnabled());
    QVERIFY(window.status().endsWith(QLatin1String("Script finished.")));
    if (link == QLatin1String("tcp"))
        QTRY_VERIFY_WITH_TIMEOUT(simulator.trace().contains(QLatin1String("in:  :CONF:ARC:NUM 0\\r\\n")), 5000);
    if (link == QLatin1String("unreachable"))
        QVERIFY(window.logContains(QStringLiteral("Stopped while connecting to '%1:10001'; nothing was sent, "
                                                  "the exit list neither.").arg(qEnvironmentVariable("OVRA_UNREACHABLE_HOST")),
                                   Qt::red));
}

int main(int argc, char **argv)
{
    // The firmware history is written to the user's settings at exit: keep it in a temporary place.
    QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
    QApplication application(argc, argv);
    TestQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
