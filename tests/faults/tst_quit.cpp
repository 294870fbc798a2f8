// Quitting from the File menu in every state ends the event loop within a bound, with a running
// script's exit list run first. The GPIB rows use the library double of the test suite.

#include "ports/gpibportcombobox.h"
#include "simulator.h"
#include "windowfixture.h"

#include <QAction>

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

private:
    QTemporaryDir folder;
};

void TestQuit::initTestCase()
{
    QVERIFY(folder.isValid());
}

void TestQuit::quitInEveryState_data()
{
    QTest::addColumn<QString>("link");         // "tcp", "gpib"
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<QByteArray>("script");    // empty: no script runs
    QTest::addColumn<QString>("command");      // an interactive command sent before quitting
    QTest::addColumn<QString>("reached");      // log entry that marks the state
    QTest::addColumn<bool>("scan");            // quit right behind a GPIB bus scan

    QTest::newRow("idle") << "tcp" << QStringList() << QByteArray() << QString() << QString() << false;
    QTest::newRow("command in flight")
        << "tcp" << QStringList{"--silent"} << QByteArray() << "*IDN?" << "*IDN?" << false;
    QTest::newRow("script in a pause")
        << "tcp" << QStringList() << QByteArray("LOOP:\n*IDN?\nSLEEP 600000\n") + exitList
        << QString() << "Sleeping for 600000 ms..." << false;
    QTest::newRow("script waiting for an answer")
        << "tcp" << QStringList{"--silent"} << QByteArray("LOOP:\n*IDN?\n") + exitList << QString()
        << "*IDN?" << false;
    QTest::newRow("script in its exit list")
        << "tcp" << QStringList() << QByteArray("STOP\nEXIT:\nSLEEP 600000\n:CONF:ARC:NUM 0\nECHO safe state\n")
        << QString() << "Sleeping for 600000 ms..." << false;
    QTest::newRow("GPIB scan") << "gpib" << QStringList() << QByteArray() << QString() << QString() << true;
    QTest::newRow("GPIB script in a pause")
        << "gpib" << QStringList() << QByteArray("LOOP:\n*IDN?\nSLEEP 600000\nEXIT:\nECHO safe state\n")
        << QString() << "Sleeping for 600000 ms..." << false;
}

void TestQuit::quitInEveryState()
{
    QFETCH(QString, link);
    QFETCH(QStringList, simArguments);
    QFETCH(QByteArray, script);
    QFETCH(QString, command);
    QFETCH(QString, reached);
    QFETCH(bool, scan);

    Simulator simulator;
    auto *window = new WindowFixture;
    QVERIFY(QTest::qWaitForWindowExposed(window->window));
    if (link == QLatin1String("tcp")) {
        QVERIFY(simulator.start(simArguments << "--tcp" << "0" << "--log"));
        window->useTcp(simulator.tcpPort(), !script.isEmpty());
    } else {
        window->child<QTabWidget>("interfaceTabs")->setCurrentIndex(1); // the picker scans
        QVERIFY(window->waitFor([&] { return !window->child<GpibPortComboBox>("gpibAddress")->currentAddress().isEmpty(); }, 10000));
    }
    if (!command.isEmpty())
        window->query(command);
    if (!script.isEmpty())
        window->runScriptFile(writeFile(folder.filePath(QStringLiteral("script.txt")), script));
    if (!reached.isEmpty())
        QVERIFY(window->waitFor([&] { return logTexts(window->log()).contains(reached); }, 10000));

    bool tooLate = false;
    QTimer::singleShot(0, window->window, [&] {
        auto *quit = window->child<QAction>("actionQuit");
        if (scan) {
            // The quit comes while a scan runs in the background.
            QTimer::singleShot(0, quit, &QAction::trigger);
            window->child<GpibPortComboBox>("gpibAddress")->updatePortList();
        } else {
            quit->trigger();
        }
    });
    QTimer::singleShot(quitBoundMs, [&] {
        tooLate = true;
        QCoreApplication::exit(1);
    });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!tooLate);
    const qint64 quitMs = clock.elapsed();

    const QList<LogEntry> entries = logEntries(window->log());
    if (!script.isEmpty()) {
        QVERIFY(!window->window->isVisible());
        QVERIFY2(window->logContains(safeState, Qt::darkMagenta), qPrintable(logTexts(window->log()).join('\n')));
        QVERIFY(entries.last().text.startsWith(QLatin1String("Script finished")));
        if (link == QLatin1String("tcp"))
            QTRY_VERIFY_WITH_TIMEOUT(simulator.trace().contains(QLatin1String("in:  :CONF:ARC:NUM 0\\r\\n")), 5000);
    }
    clock.restart();
    delete window;
    qDebug("quit took %lld ms, destruction %lld ms", quitMs, clock.elapsed());
}

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
