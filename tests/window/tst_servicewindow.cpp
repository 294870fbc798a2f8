// SPDX-License-Identifier: GPL-3.0-or-later
// The two service dialogs as the window uses them: the factory query over a serial line to the
// simulator, its set commands run as scripts, and the firmware update starting the flasher.
#include "dialogs/dialogfactory.h"
#include "dialogs/dialogfirmwareupdate.h"

#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>

#include "simulator.h"
#include "windowfixture.h"

// Gives each test its own window and its own simulator, connected by a pseudo terminal in place of
// a serial cable. init() also unlocks the hidden factory entry; the test then starts the simulator
// with the options it needs and selects its port, in that order, since the port name comes from
// the running simulator. Triggering a menu action sets the dialogs going, and the status line and
// log show when the work is done. A main() of its own redirects the settings before the
// application object exists.
class TestServiceWindow : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    TestServiceWindow() : WindowFixture(closed) {}

private slots:
    void init();
    void cleanup();

    void factoryQueryFillsDialog();
    void factoryQueryWithoutAnswerLeavesDialog();
    void setArcParameterRunsAsScript();
    void firmwareUpdateStartsFlasher();

private:
    // Owned by the test object: init() creates it, cleanup() deletes it. It is not started in
    // init() because the tests use different options.
    Simulator *simulator = nullptr;
};

void TestServiceWindow::init()
{
    open();
    // Without this word the factory settings entry stays hidden.
    window->applyCommandLine({QStringLiteral("wuxo")});
    QVERIFY(QTest::qWaitForWindowExposed(window));
    simulator = new Simulator;
}

void TestServiceWindow::cleanup()
{
    // The window goes first, while the other end of its serial line still exists.
    close();
    delete simulator;
    simulator = nullptr;
}

void TestServiceWindow::factoryQueryFillsDialog()
{
    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    auto *action = child<QAction>("actionFactorySettings");
    QVERIFY(action->isVisible());
    QVERIFY(action->isEnabled());
    auto *dialog = window->findChild<DialogFactory *>();
    // Disabled before the query, so finding the group enabled later proves that the answer
    // arrived.
    QVERIFY(!child<QGroupBox>(dialog, "groupArcParameter")->isEnabled());

    // One trigger both shows the dialog and sends the query.
    action->trigger();
    QVERIFY(dialog->isVisible());
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    // Six queries travel in one line and the six answers come back in the same order: 1 ticks
    // arcEnabled, 5 is the number, 0.5s, 1.0s and 100V/s lose their units, and the last 1 ticks
    // isetAdjustable. The values are shown as plain numbers, so 1.0 appears as "1".
    QCOMPARE(logTexts(log()), (QStringList{":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?",
                                           "1;5;0.5s;1.0s;100V/s;1"}));
    QVERIFY(child<QGroupBox>(dialog, "groupArcParameter")->isEnabled());
    QVERIFY(child<QGroupBox>(dialog, "groupSpecial")->isEnabled());
    QVERIFY(child<QCheckBox>(dialog, "arcEnabled")->isChecked());
    QCOMPARE(child<QLineEdit>(dialog, "arcNumber")->text(), QStringLiteral("5"));
    QCOMPARE(child<QLineEdit>(dialog, "arcTime")->text(), QStringLiteral("0.5"));
    QCOMPARE(child<QLineEdit>(dialog, "arcWait")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(dialog, "arcRamp")->text(), QStringLiteral("100"));
    QVERIFY(child<QCheckBox>(dialog, "isetAdjustable")->isChecked());

    // The next command is an ordinary one again: per-character echo, not handed to the dialog.
    child<QLineEdit>(dialog, "arcNumber")->setText(QStringLiteral("untouched"));
    // Sends the very text of the factory query by hand. If the answer still went to the dialog,
    // "untouched" would be replaced by 5.
    query(QStringLiteral(":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?"));
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    QCOMPARE(child<QLineEdit>(dialog, "arcNumber")->text(), QStringLiteral("untouched"));
}

void TestServiceWindow::factoryQueryWithoutAnswerLeavesDialog()
{
    QVERIFY(simulator->start({"--pty", "--silent"}));
    useSerial(simulator->pty());
    auto *dialog = window->findChild<DialogFactory *>();
    child<QAction>("actionFactorySettings")->trigger();
    // This status also appears when nothing was answered, so it marks the end of the command
    // rather than success.
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    const QList<LogEntry> entries = logEntries(log());
    // value(1) yields an empty entry if the log is too short, so the comparison fails without
    // reading out of range.
    QCOMPARE(entries.value(1).text,
             QStringLiteral("Command ':CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?' sent."));
    QCOMPARE(entries.value(1).color, QColor(Qt::black));
    QVERIFY(!child<QGroupBox>(dialog, "groupArcParameter")->isEnabled());
    QCOMPARE(child<QLineEdit>(dialog, "arcNumber")->text(), QString());
}

void TestServiceWindow::setArcParameterRunsAsScript()
{
    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    auto *dialog = window->findChild<DialogFactory *>();
    child<QAction>("actionFactorySettings")->trigger();
    // The answer fills the fields, so it has to be in before the 7 is typed, or it would overwrite
    // it.
    QVERIFY(waitForStatus(QStringLiteral(" Bytes received")));
    auto *number = child<QLineEdit>(dialog, "arcNumber");
    number->clear();
    QTest::keyClicks(number, QStringLiteral("7"));
    QTest::mouseClick(child<QPushButton>(dialog, "setArcParameter"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(waitForStatus(QStringLiteral("Script finished."), 15000));
    // mid(2) skips the query and answer from opening the dialog. Only the changed number is set
    // and read back, not the other arc values. The empty text is the entry that follows the LOCAL
    // command.
    QCOMPARE(logTexts(log()).mid(2), (QStringList{"Script started.", ":CONF:ARC:NUM 7;NUM?", "7",
                                                  ":CONF:INTER LOCAL", "", "Script finished."}));
    QCOMPARE(child<QPushButton>("runScript")->text(), QStringLiteral("Run"));
}

void TestServiceWindow::firmwareUpdateStartsFlasher()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A stand-in flasher on PATH that records its arguments, one per line.
    const QString tool = folder.filePath(QStringLiteral("ovraSerialFlash"));
    {
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each argument goes on a line of its own into a file beside the script, so the test can
        // see where one argument ends and the next begins.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n"
                     "echo flashing done\n");
        // Closing writes out the content, and Linux refuses to run a file that is still open for
        // writing.
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The folder comes first so that this flasher is found before an installed one; the old path
    // stays because the script needs dirname.
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + oldPath);
    // Spaces, quotes and a semicolon would break the name apart if the command ever passed through
    // a shell.
    const QString firmware = folder.filePath(QStringLiteral("KP40MA_v1 \"new\"; x.hex"));
    {
        QFile file(firmware);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QVERIFY(simulator->start({"--pty"}));
    useSerial(simulator->pty());
    auto *dialog = window->findChild<DialogFirmwareUpdate *>();
    // The trigger below does not return while the modal dialog is open, so this timer is set first
    // and fires inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        child<QComboBox>(dialog, "updateFile")->setEditText(firmware);
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    QTimer::singleShot(10000, dialog, &QDialog::reject); // never hang on the modal dialog
    child<QAction>("actionFirmwareUpdate")->trigger();

    // Three entries are expected: the command line, the flasher's output and the closing message
    // in green.
    QTRY_VERIFY_WITH_TIMEOUT(logTexts(log()).size() >= 3, 10000);
    qputenv("PATH", oldPath);
    const QStringList texts = logTexts(log());
    // This line is meant for reading, and the quotes within the name are not escaped in it. The
    // arguments file checked below shows what the flasher really received.
    QCOMPARE(texts.value(0), QStringLiteral("ovraSerialFlash --com -1 --file \"%1\" --fast --fpga").arg(firmware));
    QCOMPARE(texts.value(1), QStringLiteral("flashing done"));
    QCOMPARE(logEntries(log()).value(2).color, QColor(Qt::darkGreen));
    QFile arguments(folder.filePath(QStringLiteral("arguments")));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    // Six arguments, with the whole firmware path as a single one.
    QCOMPARE(QString::fromLocal8Bit(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{"--com", "-1", "--file", firmware, "--fast", "--fpga"}));
    QVERIFY(child<QAction>("actionFirmwareUpdate")->isEnabled());
}

int main(int argc, char **argv)
{
    // The firmware history is written to the user's settings at exit: keep it in a temporary place.
    QTemporaryDir configuration;
    // Has to be set before anything looks up the settings path. The folder is declared before the
    // application and the test, so it is destroyed after both and still exists while they shut
    // down.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
    QApplication application(argc, argv);
    TestServiceWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_servicewindow.moc"
