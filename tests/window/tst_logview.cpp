#include <QtTest>
#include <QTextBlock>

#include "app/logview.h"
#include "logreader.h"

// The log on its own: entry forms, colours, the entry limit, and the order and acknowledgement
// of queued script entries.
class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    void init() { log = new LogView; }
    void cleanup() { delete log; }

    void logForms_data();
    void logForms();
    void debugAndErrorFormsIgnoreSettings();
    void markupIsShownVerbatim();
    void oldestEntriesLeaveBeyondTheLimit();
    void longEntryIsCut();
    void scriptEntriesComeFirstAndAreAcknowledged();
    void clearAcknowledgesQueuedEntries();

private:
    LogView *log = nullptr;
};

void TestLogView::logForms_data()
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

void TestLogView::logForms()
{
    QFETCH(bool, showLineEndings);
    QFETCH(bool, addTime);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    log->setShowLineEndings(showLineEndings);
    log->setAddTime(addTime);
    log->appendCommand(QStringLiteral("*IDN?"));
    log->appendEntry(answer, Qt::red);
    log->setAddCommands(false);
    log->appendCommand(QStringLiteral("not logged"));

    const QList<LogEntry> entries = logEntries(log);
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

void TestLogView::debugAndErrorFormsIgnoreSettings()
{
    log->setShowLineEndings(true);
    log->setAddTime(true);
    log->appendDebug(QStringLiteral(" trace "));
    log->appendError(QStringLiteral("Error: Cannot load library ni4882."));
    const QList<LogEntry> entries = logEntries(log);
    QCOMPARE(entries.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d DEBUG:  trace $"))
                 .match(entries[0].text).hasMatch(), qPrintable(entries[0].text));
    QCOMPARE(entries[0].color, QColor(Qt::gray));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ERROR: Error: Cannot load library ni4882\\.$"))
                 .match(entries[1].text).hasMatch(), qPrintable(entries[1].text));
    QCOMPARE(entries[1].color, QColor(Qt::red));
}

void TestLogView::markupIsShownVerbatim()
{
    const QStringList texts{QStringLiteral("<b>x</b>"), QStringLiteral("a &lt; b"),
                            QStringLiteral("<img src=\"file:///etc/passwd\">"),
                            QStringLiteral("<font color=red>1</font>")};
    for (const QString &text : texts)
        log->appendEntry(text);
    const QList<LogEntry> entries = logEntries(log);
    QCOMPARE(entries.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(entries[i].text, texts[i]);
        QCOMPARE(entries[i].color, QColor(Qt::black));
    }
    QVERIFY(!log->document()->toHtml().contains(QLatin1String("<img")));
}

void TestLogView::oldestEntriesLeaveBeyondTheLimit()
{
    const int limit = log->maximumBlockCount();
    QCOMPARE(limit, 100000);
    for (int i = 0; i < limit + 5; ++i)
        log->appendEntry(QString::number(i), i % 2 ? Qt::red : Qt::black);
    const QTextDocument *document = log->document();
    QCOMPARE(document->blockCount(), limit);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("5"));
    QCOMPARE(document->firstBlock().textFormats().first().format.foreground().color(), QColor(Qt::red));
    QCOMPARE(document->lastBlock().text(), QString::number(limit + 4));
    QCOMPARE(document->lastBlock().textFormats().first().format.foreground().color(), QColor(Qt::black));
}

void TestLogView::longEntryIsCut()
{
    log->appendEntry(QString(LogView::maximumEntryLength + 10, QLatin1Char('x')));
    const QString shown = logTexts(log).value(0);
    QVERIFY(shown.startsWith(QString(LogView::maximumEntryLength, QLatin1Char('x'))));
    QVERIFY2(shown.endsWith(QLatin1String("... (10 more characters not shown)")), qPrintable(shown.right(60)));
}

void TestLogView::scriptEntriesComeFirstAndAreAcknowledged()
{
    QSignalSpy acknowledged(log, &LogView::scriptEntriesShown);
    QSignalSpy answers(log, &LogView::scriptAnswerShown);
    log->queueScriptCommand(QStringLiteral("*IDN?"));
    log->setAddCommands(false);
    log->queueScriptCommand(QStringLiteral("hidden"));
    log->queueScriptAnswer(QStringLiteral("ovra\r\n"), Qt::black);
    log->appendEntry(QStringLiteral("after"), Qt::darkGreen);
    QCOMPARE(logTexts(log), (QStringList{"*IDN?", "ovra", "after"}));
    int total = 0;
    for (const QList<QVariant> &call : acknowledged)
        total += call.at(0).toInt();
    QCOMPARE(total, 3); // the hidden command is acknowledged too
    QCOMPARE(answers.count(), 1);
}

void TestLogView::clearAcknowledgesQueuedEntries()
{
    QSignalSpy acknowledged(log, &LogView::scriptEntriesShown);
    log->queueScriptAnswer(QStringLiteral("a"), Qt::black);
    log->queueScriptAnswer(QStringLiteral("b"), Qt::black);
    log->clearLog();
    QCOMPARE(acknowledged.count(), 1);
    QCOMPARE(acknowledged.at(0).at(0).toInt(), 2);
    QTest::qWait(20);
    QVERIFY(log->document()->isEmpty());
}

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
