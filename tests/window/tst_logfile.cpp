// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Log to File..." and "Save Log...": the operator's record of a session, end to end
// through the file dialogs and against the simulator over TCP.
#include <QtTest>
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QRegExp>

#include "log/logrecord.h"
#include "simulator.h"
#include "tinydisk.h"
#include "windowfixture.h"

#include <QLabel>

#include <memory>

namespace {
// Empty when the test runs in a mount namespace of its own, where it may mount a tiny disk.
QString tinyDiskProblem;
}

// Each test drives a real window: the class is its own WindowFixture, opened by init() and closed
// by cleanup(), while the folder, the simulator and the dialog timer last for the whole run. A
// file dialog keeps trigger() from returning until it is closed, so a test calls
// answerFileDialog() first and the timer answers from within the dialog's own event loop.
class TestLogFile : public QObject, public WindowFixture
{
    Q_OBJECT

public:
    // No window yet: init() opens a new one for each test, so menu states and log entries do not
    // carry over.
    TestLogFile() : WindowFixture(closed) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileMenuEntries();
    void sessionIsLoggedWithKinds();
    void writeErrorStaysInView_data();
    void writeErrorStaysInView();
    void saveLogWritesWhatIsShown();

private:
    // Answers the next file dialog with path, or cancels it when path is empty.
    void answerFileDialog(const QString &path);
    QAction *action(const char *name) const { return child<QAction>(name); }
    void runScript(const QByteArray &content);

    QTemporaryDir folder;
    // Counted up before each use, so scripts run in the same test get files of their own:
    // script1.txt, script2.txt and so on.
    int scriptNumber = 0;
    Simulator simulator;
    QTimer dialogAnswerer;
    QString dialogAnswer;
    // Set once the timer has met a file dialog. Tests check it right after trigger(), which proves
    // that the action did ask for a file.
    bool dialogAnswered = false;
};

void TestLogFile::initTestCase()
{
    QVERIFY(folder.isValid());
    // The port is read back through tcpPort() when a script or query needs it. The fixed answer
    // 12.50 is what makes the pattern 12 fail in the scripts below.
    QVERIFY(simulator.start({"--tcp", "0", "--answer", "12.50"}));
    dialogAnswerer.setInterval(20);
    // Ticks every 20 ms while armed and does nothing until the active modal widget is a file
    // dialog; a message box, for example, is left alone.
    connect(&dialogAnswerer, &QTimer::timeout, this, [this] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog closes, so one call of answerFileDialog() answers one dialog.
        dialogAnswerer.stop();
        dialogAnswered = true;
        if (dialogAnswer.isEmpty()) {
            dialog->reject();
        } else {
            // As typed: selectFile() leaves a focused name field as it is.
            child<QLineEdit>(dialog, "fileNameEdit")->setText(dialogAnswer);
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the file dialog's version through the base pointer.
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, which checks the name
        }
    });
}

void TestLogFile::init()
{
    open();
    // Later checks ask whether the status label is visible, which needs a window that is shown.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TestLogFile::cleanup()
{
    close();
}

// Only arms the timer and returns; the answer is given while the action triggered next is waiting
// for its dialog.
void TestLogFile::answerFileDialog(const QString &path)
{
    dialogAnswer = path;
    dialogAnswered = false;
    dialogAnswerer.start();
    // Never hang on a dialog nobody answered.
    QTimer::singleShot(10000, [] { if (auto *w = QApplication::activeModalWidget()) w->close(); });
}

// Writes content to a new script file, runs it against the simulator and returns when the script
// has ended and the window is ready for another.
void TestLogFile::runScript(const QByteArray &content)
{
    useTcp(simulator.tcpPort());
    // The log may still show the summary of an earlier script in the same test, so the wait below
    // is for one summary more than there was, not just for the text.
    const int finishedBefore = logTexts(log()).filter(QStringLiteral("Script finished")).size();
    runScriptFile(writeFile(folder.filePath(QStringLiteral("script%1.txt").arg(++scriptNumber)), content));
    QVERIFY(waitFor([&] { return logTexts(log()).filter(QStringLiteral("Script finished")).size() > finishedBefore; },
                    20000));
    // The summary in the log is not enough: the button must read Run again before the next script
    // can be started with it.
    QTRY_COMPARE(child<QPushButton>("runScript")->text(), QStringLiteral("Run"));
}

void TestLogFile::fileMenuEntries()
{
    QStringList names;
    // Separators become "-", so the comparison covers the grouping and order of the entries as
    // well as their names.
    for (const QAction *entry : child<QMenu>("menuFile")->actions())
        names << (entry->isSeparator() ? QStringLiteral("-") : entry->objectName());
    QCOMPARE(names, (QStringList{"actionFirmwareUpdate", "actionFactorySettings", "actionScanForXports",
                                 "actionFindInstruments", "-",
                                 "actionClearLog", "-", "actionQueryErrorCode", "-",
                                 "actionLogToFile", "actionSaveLog", "-", "actionQuit"}));
    QCOMPARE(action("actionLogToFile")->text(), QStringLiteral("Log to File..."));
    QVERIFY(action("actionLogToFile")->isCheckable());
    QVERIFY(!action("actionLogToFile")->isChecked());
    QCOMPARE(action("actionSaveLog")->text(), QStringLiteral("Save Log..."));
    QVERIFY(!action("actionSaveLog")->isCheckable());
}

void TestLogFile::sessionIsLoggedWithKinds()
{
    const QString path = folder.filePath(QStringLiteral("session.log"));
    // This line has to come out first in the result, which shows that logging appends to a file
    // that exists instead of emptying it.
    writeFile(path, "2026-12-15T09:00:00.000+01:00\tnote\tan earlier session\n");

    answerFileDialog(path);
    action("actionLogToFile")->trigger();
    QVERIFY(dialogAnswered);
    QVERIFY(action("actionLogToFile")->isChecked());

    useTcp(simulator.tcpPort());
    // One query by hand before the script, so that command and answer are also recorded outside a
    // script.
    query(QStringLiteral("*IDN?"));
    QVERIFY(waitForCommandEnd());
    // The first query matches ovra.* and logs a plain answer. 12.50 fails against 12, since a
    // pattern has to cover the whole answer, and "(" is no valid expression: together the 2 errors
    // of the summary. The EXIT part still runs after STOP, hence the note about sleeping.
    runScript("INIT:\nRELAXED\necho go\n*idn?\tovra.*\n:MEAS:VOLT?\t12\n:MEAS:VOLT?\t(\nSTOP\nEXIT:\nSLEEP 1\n");
    action("actionLogToFile")->trigger(); // unchecked: logging ends
    QVERIFY(!action("actionLogToFile")->isChecked());
    query(QStringLiteral("*IDN?")); // no longer written
    QVERIFY(waitForCommandEnd());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        LogRecord record;
        // The piece after the last line feed is empty and skipped. A line that does not parse
        // stays in the list with a prefix, so the comparison shows it.
        if (!line.isEmpty())
            entries << (LogRecord::fromLine(QString::fromUtf8(line), &record)
                            ? LogRecord::kindName(record.kind) + QStringLiteral(": ") + record.text
                            : QStringLiteral("not a log line: ") + QString::fromUtf8(line));
    }
    const QString id = QStringLiteral("ovra Quellmark GmbH,HV-SIM,0,2.2.0");
    QCOMPARE(entries, (QStringList{
                          "note: an earlier session",
                          QStringLiteral("note: Logging to file '%1'.").arg(path),
                          "command: *IDN?",
                          "answer: " + id,
                          "start: Script started.",
                          "note: Enabling relaxed mode",
                          "echo: go",
                          "command: *IDN?",
                          "answer: " + id,
                          "command: :MEAS:VOLT?",
                          "check-failed: '12.50' does not match pattern '12'.",
                          "command: :MEAS:VOLT?",
                          "error: Error in pattern '(': " + QRegExp(QStringLiteral("(")).errorString(),
                          "note: Sleeping for 1 ms...",
                          "summary: Script finished with 2 errors.",
                          QStringLiteral("note: Logging to file '%1' stopped.").arg(path)}));
}

void TestLogFile::writeErrorStaysInView_data()
{
    // Only "/dev/full" is a path, a Linux device that opens normally and refuses each write. The
    // other two values are markers that the test turns into paths.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("device that is always full") << "/dev/full" << "No space left on device";
    QTest::newRow("file on a full disk") << "full disk" << "No space left on device";
    QTest::newRow("file removed while logging") << "removed" << "the file was removed or replaced";
}

// Logging starts well, then the file fails under a running script. The test follows the notice
// through another script, a cleared log and a cancelled dialog, until a new log file replaces it.
void TestLogFile::writeErrorStaysInView()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);

    QString path = where;
    // Stays null in the rows without a disk of their own; the branches below test it to tell the
    // rows apart.
    std::unique_ptr<TinyDisk> disk;
    if (where == QLatin1String("full disk")) {
        if (!tinyDiskProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no mount namespace for a tiny disk (%1)").arg(tinyDiskProblem)));
        disk.reset(new TinyDisk(folder.filePath(QStringLiteral("tiny")), "64k"));
        if (!disk->problem.isEmpty())
            QSKIP(qPrintable(disk->problem));
        path = disk->mountPoint + QStringLiteral("/run.log");
    } else if (where == QLatin1String("removed")) {
        path = folder.filePath(QStringLiteral("removed.log"));
    }
    answerFileDialog(path);
    action("actionLogToFile")->trigger();
    QVERIFY(dialogAnswered);
    // Opening works in each row, /dev/full included; the failure comes only when entries are
    // written.
    QVERIFY(action("actionLogToFile")->isChecked());
    auto *state = child<QLabel>("fileLogState");
    QVERIFY(state->isVisible());
    QCOMPARE(state->text(), QStringLiteral("Logging to '%1'").arg(QFileInfo(path).fileName()));

    QByteArray script("ECHO one\nSTOP\n");
    if (disk) {
        // The log file holds its first entry; then the rest of the disk fills up, and the
        // entries to come are more than the room left in the log file's last page.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, 5000);
        QFile filler(disk->mountPoint + QStringLiteral("/filler"));
        // Unbuffered, so write() reports what the disk really took. The loop ends at the first
        // block that does not fit whole.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {}
        // 40 lines with 150 letters each are at least 6000 bytes, more than one block of 4096.
        // They go in front of "ECHO one" and STOP, so they run first.
        for (int i = 0; i < 40; ++i)
            script.prepend("ECHO " + QByteArray::number(i) + ' ' + QByteArray(150, 'w') + '\n');
    } else if (where == QLatin1String("removed")) {
        // Writing to a removed file that is still open succeeds on Linux, so this row needs the
        // log to notice the loss itself; the reason is no system error text.
        QVERIFY(QFile::remove(path));
    }

    runScript(script);
    const QString failure = QStringLiteral("Log file '%1' could not be written: %2. Logging to the file stopped.")
                                .arg(path, reason);
    QVERIFY(waitForLog(failure)); // at the next block, within a second
    QVERIFY(logContains(failure, Qt::red));
    QVERIFY(!action("actionLogToFile")->isChecked());
    if (disk) {
        // What the disk took is whole entries, each ended by a line feed.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.endsWith('\n'));
        // As many pieces as there are line feeds: "a\nb\n" splits into three, and mid(0, 2) drops
        // the empty last one.
        for (const QByteArray &line : content.split('\n').mid(0, content.count('\n'))) {
            LogRecord record;
            QVERIFY2(LogRecord::fromLine(QString::fromUtf8(line), &record), line.constData());
        }
    }

    // The status line says it, in red, and keeps saying it while the session goes on.
    const QString notice = QStringLiteral("Not logging: '%1' could not be written (%2)")
                               .arg(QFileInfo(path).fileName(), reason);
    QVERIFY(state->isVisible());
    QCOMPARE(state->text(), notice);
    QCOMPARE(state->palette().color(state->foregroundRole()), QColor(Qt::red));
    runScript("ECHO two\nSTOP\n");
    QVERIFY(logContains(QStringLiteral("two"), Qt::darkMagenta));
    // Still a single failure entry after the second script: once logging has stopped, no further
    // write is tried.
    QCOMPARE(logTexts(log()).filter(failure).size(), 1);
    // Clearing empties the log and the status text, but the notice has a label of its own and
    // outlives both.
    action("actionClearLog")->trigger();
    QVERIFY(status().isEmpty());
    QVERIFY(state->isVisible());
    QCOMPARE(state->text(), notice);

    // Cancelling the file dialog leaves logging off, and the notice with it.
    answerFileDialog(QString());
    action("actionLogToFile")->trigger();
    QVERIFY(dialogAnswered);
    QVERIFY(!action("actionLogToFile")->isChecked());
    QCOMPARE(state->text(), notice);

    // Logging again ends it; stopping by hand leaves nothing behind.
    const QString again = folder.filePath(QStringLiteral("again.log"));
    answerFileDialog(again);
    action("actionLogToFile")->trigger();
    QVERIFY(dialogAnswered);
    QVERIFY(action("actionLogToFile")->isChecked());
    QCOMPARE(state->text(), QStringLiteral("Logging to 'again.log'"));
    QVERIFY(state->palette().color(state->foregroundRole()) != QColor(Qt::red));
    // Unchecking asks for no file, so no dialog answer is prepared here.
    action("actionLogToFile")->trigger();
    QVERIFY(!action("actionLogToFile")->isChecked());
    QVERIFY(!state->isVisible());
}

void TestLogFile::saveLogWritesWhatIsShown()
{
    action("actionAddTimeToLog")->trigger();
    // Seven entries: the start, hello, the two commands, the answer to *IDN?, the failed check and
    // the summary. That puts hello at index 1.
    runScript("ECHO hello\n*IDN?\n:MEAS:VOLT?\t12\nSTOP\n");
    const QString path = folder.filePath(QStringLiteral("saved.txt"));
    answerFileDialog(path);
    action("actionSaveLog")->trigger();
    QVERIFY(dialogAnswered);
    QVERIFY2(status().endsWith(QStringLiteral("] Log saved to '%1'.").arg(path)), qPrintable(status()));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList shown = logTexts(log());
    QCOMPARE(shown.size(), 7);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}: hello$")).match(shown.at(1)).hasMatch(),
             qPrintable(shown.at(1)));
    // The file has a line feed after each entry, the last one included.
    QCOMPARE(QString::fromUtf8(file.readAll()), shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Written out instead of QTEST_MAIN because the namespace has to be entered before QApplication
// exists. If that fails, the reason is kept and only the full disk row is skipped.
int main(int argc, char **argv)
{
    // Made while the process has one thread.
    tinyDiskProblem = TinyDisk::enterPrivateMountNamespace();
    QApplication application(argc, argv);
    TestLogFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logfile.moc"
