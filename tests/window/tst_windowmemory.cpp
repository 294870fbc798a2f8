// SPDX-License-Identifier: GPL-3.0-or-later
// What the window remembers from one run to the next: the link, its options, the script file and
// the command history come back in a new window; a damaged settings file gives the first-run state
// without a word; the command line wins over what was remembered.
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QTcpServer>

#include "plot/plotwindow.h"
#include "ports/gpibportcombobox.h"
#include "tcppeer.h"
#include "windowfixture.h"

// Sets values in one window, lets the next one take its place and reads them back from there,
// through the same widgets the operator uses. init() and cleanup() give each test its own window;
// within a test, reopen() makes the change of runs, with keepRemembered raised while it lasts. The
// damaged-file test goes round the first window and writes the settings file itself, at the place
// settingsPath() gives. Widgets belong to one window, so they have to be looked up again after
// each change.
class TestWindowMemory : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    // Starts without a window; init() opens one for each test.
    TestWindowMemory() : WindowFixture(closed) {}

private slots:
    void init();
    void cleanup();

    void remembersAcrossRuns();
    void commandLineWins();
    void plottedCommandsComeBack();
    void historyKeepsTheMostRecent();
    void answerTimeOutAfterARestartOnTheEthernetTab();
    void damagedValuesGiveTheFirstRunState_data();
    void damagedValuesGiveTheFirstRunState();

private:
    // Closes the window as the operator does and opens the next run's.
    void reopen()
    {
        // Raised for this one change of windows and lowered at once, so that the cleanup() after
        // the test runs without it.
        keepRemembered = true;
        open();
        keepRemembered = false;
    }
    // Oldest entry first, in the order of the drop-down list.
    QStringList history() const
    {
        QStringList items;
        auto *command = child<QComboBox>("command");
        for (int i = 0; i < command->count(); ++i)
            items << command->itemText(i);
        return items;
    }
    // The name must be the object name of an action in the current window; findChild() gives null
    // for any other.
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    QString settingsPath() const
    {
        // The temporary QSettings is asked just for its path. Format, scope and names decide that
        // path, so they have to match those the window uses.
        return QSettings(QSettings::IniFormat, QSettings::UserScope, Utils::settingsOrganisation,
                         Utils::settingsApplication).fileName();
    }
};

void TestWindowMemory::init()
{
    open();
}

void TestWindowMemory::cleanup()
{
    close();
}

void TestWindowMemory::remembersAcrossRuns()
{
    // Commands sent for real, to a port that refuses them at once, enter the history as the
    // operator's do.
    QTcpServer closed;
    // Listening without a port number takes a free one from the system. Once the server is closed
    // nothing listens there, so a connection is refused instead of running into a time-out.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 refusingPort = closed.serverPort();
    closed.close();
    useTcp(refusingPort);
    for (const QString &command : {QStringLiteral(":MEAS:VOLT?"), QStringLiteral("*RST")}) {
        query(command);
        // Each command has to be over before the next is sent.
        QVERIFY(waitForCommandEnd());
    }
    // Line end, script file and fast serial get values other than those of the first run (0,
    // script.txt, off); otherwise a window that remembers nothing would pass.
    child<QComboBox>("lineEnd")->setCurrentIndex(1);
    // Belongs to a tab that is not the current one: the fields of the other tabs have to come back
    // too.
    child<GpibPortComboBox>("gpibAddress")->setTypedAddress(QStringLiteral("TCPIP0::192.0.2.5::5025::SOCKET"));
    child<QCheckBox>("preferVendorVisa")->setChecked(true);
    child<QLineEdit>("scriptFile")->setText(QStringLiteral("/srv/rig/burn-in.txt"));
    action("actionFastSerialCommunication")->setChecked(true);
    action("actionSerialCommunicationWithoutEcho")->setChecked(true);

    reopen();
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 2);
    QCOMPARE(child<QLineEdit>("host")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(child<QLineEdit>("port")->text(), QString::number(refusingPort));
    QCOMPARE(child<QComboBox>("lineEnd")->currentIndex(), 1);
    QCOMPARE(child<GpibPortComboBox>("gpibAddress")->currentAddress(),
             QStringLiteral("TCPIP0::192.0.2.5::5025::SOCKET"));
    QVERIFY(child<QCheckBox>("preferVendorVisa")->isChecked());
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), QStringLiteral("/srv/rig/burn-in.txt"));
    QVERIFY(action("actionFastSerialCommunication")->isChecked());
    QVERIFY(action("actionSerialCommunicationWithoutEcho")->isChecked());
    // The first run's own entry, *IDN?, stays in front of the two commands sent.
    QCOMPARE(history(), (QStringList{"*IDN?", ":MEAS:VOLT?", "*RST"}));
    QCOMPARE(child<QComboBox>("command")->currentText(), QStringLiteral("*RST"));
}

void TestWindowMemory::commandLineWins()
{
    child<QLineEdit>("host")->setText(QStringLiteral("192.0.2.7"));
    child<QLineEdit>("port")->setText(QStringLiteral("5025"));
    // reopen() does not fit here, as the command line has to reach the new window before open()
    // takes it. The flag therefore spans both the closing and the opening.
    keepRemembered = true;
    close();
    auto *next = new MainWindow;
    next->applyCommandLine({QStringLiteral("--ip"), QStringLiteral("192.0.2.99")});
    open(next);
    keepRemembered = false;
    QCOMPARE(child<QLineEdit>("host")->text(), QStringLiteral("192.0.2.99"));
    // An option replaces its own field alone: --ip changes the host, while the remembered port
    // 5025 stays.
    QCOMPARE(child<QLineEdit>("port")->text(), QStringLiteral("5025"));
}

void TestWindowMemory::plottedCommandsComeBack()
{
    action("actionPlot")->trigger();
    auto *plot = window->findChild<PlotWindow *>();
    QVERIFY(plot);
    plot->setCommands({QStringLiteral(":MEAS:VOLT?"), QStringLiteral(":MEAS:CURR?")});
    reopen();
    // The new window's plot is fetched through the action again, as the pointer from before
    // belongs to the previous run.
    action("actionPlot")->trigger();
    plot = window->findChild<PlotWindow *>();
    QVERIFY(plot);
    QCOMPARE(plot->commands(), (QStringList{":MEAS:VOLT?", ":MEAS:CURR?"}));
}

void TestWindowMemory::historyKeepsTheMostRecent()
{
    auto *command = child<QComboBox>("command");
    // With the *IDN? of the first run the list holds 151 entries. The last 100 are kept, so *IDN?
    // and 1 to 50 drop out and 51 comes first.
    for (int i = 1; i <= 150; ++i)
        command->addItem(QStringLiteral(":VOLT %1").arg(i));
    reopen();
    const QStringList kept = history();
    QCOMPARE(kept.size(), 100);
    QCOMPARE(kept.first(), QStringLiteral(":VOLT 51"));
    QCOMPARE(kept.last(), QStringLiteral(":VOLT 150"));
}

// Fast Serial remembered as checked does not shorten the Ethernet tab's answer wait of 2 s: an
// answer that takes a second still arrives whole after a restart.
void TestWindowMemory::answerTimeOutAfterARestartOnTheEthernetTab()
{
    // The answer is given in two parts, and the log must show them joined in one entry; a wait cut
    // short would lose the end.
    TcpPeer peer({{"ovra,", "HV,1\r\n"}}, 1000);
    QVERIFY(peer.isListening());
    useTcp(peer.port());
    action("actionFastSerialCommunication")->setChecked(true);
    reopen();
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 2);
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd());
    QVERIFY2(logContains(QStringLiteral("ovra,HV,1"), Qt::black), qPrintable(logTexts(log()).join('\n')));
}

void TestWindowMemory::damagedValuesGiveTheFirstRunState_data()
{
    QTest::addColumn<QByteArray>("file");
    // Each value fails in its own way. QVariant::toBool() would take "maybe" as true, yet the test
    // expects the option unchecked, so a plain conversion is not enough.
    QTest::newRow("values out of range or of the wrong form")
        << QByteArray("[Window]\ninterfaceTab=7\nlineEnd=-1\nfastSerial=maybe\nport=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)\n"
                      "commandHistory=\n");
    // The length is given because the data contains zero bytes, at which the constructor would
    // otherwise stop. The literal is split since E is a hex digit and would be read as part of
    // \x7f.
    QTest::newRow("not a settings file") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16);
    QTest::newRow("the group, cut short") << QByteArray("[Window\ninterfaceTab=2\nhost=");
}

void TestWindowMemory::damagedValuesGiveTheFirstRunState()
{
    QFETCH(QByteArray, file);
    // The window has to be gone before the file is written, so that its closing cannot replace the
    // damaged content.
    close();
    QDir().mkpath(QFileInfo(settingsPath()).path());
    QFile settings(settingsPath());
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(file);
    // Flushes the content to disk before the next window reads it.
    settings.close();

    reopen();
    QCOMPARE(child<QTabWidget>("interfaceTabs")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>("lineEnd")->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>("port")->text(), QStringLiteral("10001"));
    QVERIFY(!action("actionFastSerialCommunication")->isChecked());
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), QStringLiteral("script.txt"));
    QCOMPARE(history(), QStringList{"*IDN?"});
    // The firmware file history, kept in the same file, tells that it was moved aside; nothing else
    // is said.
    const QStringList notes = logTexts(log()).filter(QStringLiteral("firmware file history"));
    // Equal only if every line in the log is such a note; an empty log passes as well.
    QCOMPARE(logTexts(log()), notes);
}

QTEST_MAIN(TestWindowMemory)
#include "tst_windowmemory.moc"
