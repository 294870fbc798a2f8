// The script row of the window: choosing, running and stopping script files, end to end against
// the simulator over TCP.
#include "app/mainwindow.h"

#include <QtTest>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "logreader.h"
#include "simulator.h"

class TestScriptPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runsFileAndReportsEachLine();
    void fileProblems_data();
    void fileProblems();
    void stopButtonRunsExitList();
    void startScriptRefusedWhileRunning();
    void closingStopsScriptAndCutsPauseShort();
    void cancellingFileDialogEmptiesField();
    void fastScriptLosesNoEntry();

private:
    template<typename T> T *child(const char *name)
    {
        T *object = window->findChild<T *>(QLatin1String(name));
        if (!object)
            qFatal("no child %s", name);
        return object;
    }
    QPlainTextEdit *log() { return child<QPlainTextEdit>("log"); }
    QString status() { return child<QStatusBar>("status")->currentMessage(); }
    QPushButton *runButton() { return child<QPushButton>("runScript"); }
    QString writeScript(const QByteArray &content);
    bool waitForLog(const QString &text, int timeoutMs = 10000);

    QTemporaryDir folder;
    int scriptNumber = 0;
    MainWindow *window = nullptr;
    Simulator simulator;
};

void TestScriptPanel::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(simulator.start({"--tcp", "0"}));
}

void TestScriptPanel::init()
{
    window = new MainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    child<QLineEdit>("host")->setText(QStringLiteral("127.0.0.1:%1").arg(simulator.tcpPort()));
    child<QTabWidget>("interfaceTabs")->setCurrentIndex(2);
}

void TestScriptPanel::cleanup()
{
    delete window; // waits for a script that is still running
    window = nullptr;
}

QString TestScriptPanel::writeScript(const QByteArray &content)
{
    const QString path = folder.filePath(QStringLiteral("script%1.txt").arg(++scriptNumber));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool TestScriptPanel::waitForLog(const QString &text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!logTexts(log()).contains(text)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void TestScriptPanel::runsFileAndReportsEachLine()
{
    child<QLineEdit>("scriptFile")->setText(writeScript(
        "INIT:\r\necho start\r\n*idn?\tovra.*\r\nLOOP:\r\nSTOP\r\nEXIT:\r\n:SYS:ERR?\r\n"));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QCOMPARE(runButton()->text(), QStringLiteral("Stop"));
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    QTRY_COMPARE(runButton()->text(), QStringLiteral("Run"));
    QVERIFY(status().endsWith(QLatin1String("] Script finished.")));

    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 7);
    QCOMPARE(entries[0].text, QStringLiteral("Script started."));
    QCOMPARE(entries[0].color, QColor(Qt::darkGreen));
    QCOMPARE(entries[1].text, QStringLiteral("start"));
    QCOMPARE(entries[1].color, QColor(Qt::darkMagenta));
    QCOMPARE(entries[2].text, QStringLiteral("*IDN?"));
    QCOMPARE(entries[2].color, QColor(Qt::blue));
    QVERIFY(entries[3].text.startsWith(QLatin1String("ovra")));
    QCOMPARE(entries[3].color, QColor(Qt::black));
    QCOMPARE(entries[4].text, QStringLiteral(":SYS:ERR?"));
    QCOMPARE(entries[5].text, QStringLiteral("0,0,0,0"));
    QCOMPARE(entries[6].color, QColor(Qt::darkGreen));
}

void TestScriptPanel::fileProblems_data()
{
    QTest::addColumn<QByteArray>("content"); // empty name: no file at all
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << QByteArray() << false << "Error opening file '%1': No such file or directory.";
    QTest::newRow("empty file") << QByteArray() << true << "No commands given (file '%1' is empty).";
}

void TestScriptPanel::fileProblems()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, expected);
    const QString path = exists ? writeScript(content) : folder.filePath(QStringLiteral("missing.txt"));
    child<QLineEdit>("scriptFile")->setText(path);
    QTest::mouseClick(runButton(), Qt::LeftButton);
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].text, expected.arg(path));
    QCOMPARE(entries[0].color, QColor(Qt::red));
    QCOMPARE(runButton()->text(), QStringLiteral("Run"));
    QTest::qWait(100);
    QCOMPARE(logEntries(log()).size(), 1); // nothing started
}

void TestScriptPanel::stopButtonRunsExitList()
{
    child<QLineEdit>("scriptFile")->setText(writeScript("LOOP:\n*IDN?\nSLEEP 20\nEXIT:\nECHO safe state\n"));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(waitForLog(QStringLiteral("Sleeping for 20 ms...")));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QCOMPARE(runButton()->text(), QStringLiteral("Run"));
    QVERIFY(status().endsWith(QLatin1String("] Stopping script...")));
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    const QStringList texts = logTexts(log());
    QCOMPARE(texts.at(texts.size() - 2), QStringLiteral("safe state"));
    QTRY_VERIFY(status().endsWith(QLatin1String("] Script finished.")));
}

void TestScriptPanel::startScriptRefusedWhileRunning()
{
    child<QLineEdit>("scriptFile")->setText(writeScript("LOOP:\nSLEEP 50\nEXIT:\nECHO first script ends\n"));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(waitForLog(QStringLiteral("Sleeping for 50 ms...")));
    const QStringList second{QStringLiteral("ECHO second"), QStringLiteral("STOP")};
    QVERIFY(QMetaObject::invokeMethod(window, "startScript", Qt::DirectConnection,
                                      Q_ARG(QStringList, second)));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.last().text, QStringLiteral("A script is already running; stop it before starting another."));
    QCOMPARE(entries.last().color, QColor(Qt::red));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(waitForLog(QStringLiteral("Script finished.")));
    QVERIFY(logTexts(log()).contains(QStringLiteral("first script ends")));
    QVERIFY(!logTexts(log()).contains(QStringLiteral("second")));
}

void TestScriptPanel::closingStopsScriptAndCutsPauseShort()
{
    child<QLineEdit>("scriptFile")->setText(writeScript("LOOP:\nSLEEP 600000\nEXIT:\nECHO safe state\n"));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(waitForLog(QStringLiteral("Sleeping for 600000 ms...")));
    window->close();
    QVERIFY(window->isVisible()); // not before the script has ended
    QVERIFY(status().endsWith(QLatin1String("] Stopping script before quitting...")));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    const QStringList texts = logTexts(log());
    QVERIFY(texts.contains(QStringLiteral("safe state")));
    QCOMPARE(texts.last(), QStringLiteral("Script finished."));
}

void TestScriptPanel::cancellingFileDialogEmptiesField()
{
    bool rejected = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->reject();
            rejected = true;
        }
    });
    closer.start(20);
    QTimer::singleShot(10000, [] { if (auto *w = QApplication::activeModalWidget()) w->close(); });
    QTest::mouseClick(child<QToolButton>("selectScript"), Qt::LeftButton);
    QVERIFY(rejected);
    QCOMPARE(child<QLineEdit>("scriptFile")->text(), QString());
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(logTexts(log()).value(0).startsWith(QLatin1String("Error opening file '':")));
}

void TestScriptPanel::fastScriptLosesNoEntry()
{
    // Echo lines need no link round trip, so the worker produces entries far faster than the
    // window can show them; the window must show every one, in order.
    const int count = 20000;
    QByteArray script;
    for (int i = 0; i < count; ++i)
        script += "ECHO " + QByteArray::number(i) + '\n';
    script += "STOP\n";
    child<QLineEdit>("scriptFile")->setText(writeScript(script));
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QVERIFY(waitForLog(QStringLiteral("Script finished."), 60000));
    const QList<LogEntry> entries = logEntries(log());
    QCOMPARE(entries.size(), count + 2);
    QCOMPARE(entries.first().text, QStringLiteral("Script started."));
    for (int i = 0; i < count; ++i) {
        if (entries[i + 1].text != QString::number(i) || entries[i + 1].color != QColor(Qt::darkMagenta))
            QFAIL(qPrintable(QStringLiteral("entry %1 is '%2'").arg(i).arg(entries[i + 1].text)));
    }
    QCOMPARE(entries.last().text, QStringLiteral("Script finished."));
}

QTEST_MAIN(TestScriptPanel)
#include "tst_scriptpanel.moc"
