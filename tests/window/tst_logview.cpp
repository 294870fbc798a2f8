// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <QTextBlock>

#include "app/logview.h"
#include "fakeport.h"
#include "logreader.h"
#include "script/scriptthread.h"

// The log on its own: entry forms, colours, the entry limit, the order and acknowledgement of
// queued script entries, logging to a file and saving what is shown.
class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    // A new log for each test and each data row, so settings, queued entries and an open log file
    // do not reach the next one.
    void init() { log = new LogView; }
    // Runs after a failed test too, so the log is deleted even when a check returns early.
    void cleanup() { delete log; }

    void logForms_data();
    void logForms();
    void debugAndErrorFormsIgnoreSettings();
    void coloursStandForKinds_data();
    void coloursStandForKinds();
    void markupIsShownVerbatim();
    void oldestEntriesLeaveBeyondTheLimit();
    void longEntryIsCut();
    void scriptEntriesComeFirstAndAreAcknowledged();
    void clearAcknowledgesQueuedEntries();
    void fileHoldsEveryEntryWhole();
    void fileEntryKindsAndTexts();
    void saveWritesTheEntriesAsShown();
    void scriptEntriesKeepTheTimesOfTheirExchanges();

private:
    // The file's entries as "kind: text"; times within [from, to] when given.
    static QStringList fileEntries(const QString &path, qint64 from = 0, qint64 to = 0);

    LogView *log = nullptr;
    // Shared by the tests, which is why each gives its files names of their own.
    QTemporaryDir dir;
};

// Reports problems as entries in the list, so that comparing it with the expected entries fails
// and shows what was wrong.
QStringList TestLogView::fileEntries(const QString &path, qint64 from, qint64 to)
{
    QFile file(path);
    // QVERIFY cannot be used here, as it returns without a value.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1").arg(path)};
    QStringList entries;
    QList<QByteArray> lines = file.readAll().split('\n');
    // The line feed that ends the file leaves an empty last piece. Only that one is dropped; an
    // empty line further up still shows as "not a log line".
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QByteArray &line : lines) {
        LogRecord record;
        if (!LogRecord::fromLine(QString::fromUtf8(line), &record)) {
            entries << QStringLiteral("not a log line: ") + QString::fromUtf8(line);
            continue;
        }
        const qint64 time = QDateTime::fromString(record.time, Qt::ISODateWithMs).toMSecsSinceEpoch();
        // With to left at 0 the times are not checked. A time outside the range adds an entry of
        // its own before the real one, so the count no longer fits either.
        if (to > 0 && (time < from || time > to))
            entries << QStringLiteral("at the wrong time: ") + record.time;
        entries << LogRecord::kindName(record.kind) + QStringLiteral(": ") + record.text;
    }
    return entries;
}

void TestLogView::logForms_data()
{
    QTest::addColumn<bool>("showLineEndings");
    QTest::addColumn<bool>("addTime");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected"); // a regular expression for the entry

    QTest::newRow("plain") << false << false << "1.0\r\n" << "1\\.0";
    QTest::newRow("line endings") << true << false << "1.0\r\n" << "1\\.0<CR><LF>";
    // An answer of nothing but its line end still makes an entry, an empty one; the test counts on
    // finding two.
    QTest::newRow("only line end") << false << false << "\r\n" << "";
    QTest::newRow("only line end shown") << true << false << "\r\n" << "<CR><LF>";
    // Blanks at both ends go together with the line end, those between a and b stay.
    QTest::newRow("inner blanks kept") << false << false << "  a  b \n" << "a  b";
    QTest::newRow("time") << false << true << "OK\r\n" << "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: OK";
    QTest::newRow("time and line endings") << true << true << "OK\r\n"
                                           << "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: OK<CR><LF>";
    // What follows a NUL is part of the answer.
    QTest::newRow("NUL inside") << false << false << QString::fromLatin1("1.0\0V\r\n", 7) << "1\\.0\\\\0V";
    // The length 6 counts both NULs, without which the string would end at the first. Each is
    // shown as a backslash and a 0; the pattern doubles the backslash once for C++ and once for
    // the expression.
    QTest::newRow("NUL first, line endings shown") << true << false << QString::fromLatin1("\0\0OK\r\n", 6)
                                                   << "\\\\0\\\\0OK<CR><LF>";
}

// Logs a command and an answer under the row's settings, then a command that must be left out.
void TestLogView::logForms()
{
    QFETCH(bool, showLineEndings);
    QFETCH(bool, addTime);
    QFETCH(QString, answer);
    QFETCH(QString, expected);

    log->setShowLineEndings(showLineEndings);
    log->setAddTime(addTime);
    log->appendCommand(QStringLiteral("*IDN?"));
    log->appendEntry(answer, LogKind::Error);
    // Affects commands logged from here on: "*IDN?" stays, "not logged" leaves no entry, so two
    // remain.
    log->setAddCommands(false);
    log->appendCommand(QStringLiteral("not logged"));

    const QList<LogEntry> entries = logEntries(log);
    QCOMPARE(entries.size(), 2);
    const QString commandPattern = addTime ? QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: \\*IDN\\?")
                                           : QStringLiteral("\\*IDN\\?");
    QVERIFY2(QRegularExpression("^" + commandPattern + "$").match(entries[0].text).hasMatch(),
             qPrintable(entries[0].text));
    QCOMPARE(entries[0].color, QColor(Qt::blue));
    // Anchored at both ends, so a line end or time stamp that should not be there fails the match
    // as well.
    QVERIFY2(QRegularExpression("^" + expected + "$").match(entries[1].text).hasMatch(),
             qPrintable(entries[1].text));
    QCOMPARE(entries[1].color, QColor(Qt::red));
}

// With both settings on, these two forms keep their own layout: a time without milliseconds, a
// fixed word and the text as given.
void TestLogView::debugAndErrorFormsIgnoreSettings()
{
    log->setShowLineEndings(true);
    log->setAddTime(true);
    log->appendDebug(QStringLiteral(" trace "));
    log->appendError(QStringLiteral("Error: Cannot load library ni4882."));
    const QList<LogEntry> entries = logEntries(log);
    // The two blanks after "DEBUG:" are one from the form and one from the text " trace ", whose
    // outer blanks are kept.
    QCOMPARE(entries.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d DEBUG:  trace $"))
                 .match(entries[0].text).hasMatch(), qPrintable(entries[0].text));
    QCOMPARE(entries[0].color, QColor(Qt::gray));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ERROR: Error: Cannot load library ni4882\\.$"))
                 .match(entries[1].text).hasMatch(), qPrintable(entries[1].text));
    QCOMPARE(entries[1].color, QColor(Qt::red));
}

// The window's colour-speaking slots log a colour as the kind it stands for: shown in that very
// colour, written to the file as that kind.
void TestLogView::coloursStandForKinds_data()
{
    // The colour handed in, the kind the caller would like, the kind that must come out of the
    // two, and the colour that kind is shown in.
    QTest::addColumn<QColor>("color");
    QTest::addColumn<LogKind>("preferred");
    QTest::addColumn<LogKind>("kind");
    QTest::addColumn<QColor>("shown");
    const QColor black(Qt::black), red(Qt::red);
    QTest::newRow("black answer") << black << LogKind::Answer << LogKind::Answer << black;
    QTest::newRow("black note") << black << LogKind::Note << LogKind::Note << black;
    // An answer is black, so red overrules the preferred kind and makes it an error.
    QTest::newRow("red answer is an error") << red << LogKind::Answer << LogKind::Error << red;
    QTest::newRow("red note is an error") << red << LogKind::Note << LogKind::Error << red;
    // Red stands for more than one kind. The preferred one is itself shown in red, so it is kept
    // and does not turn into a plain error.
    QTest::newRow("red failed summary") << red << LogKind::SummaryFailed << LogKind::SummaryFailed << red;
    QTest::newRow("blue") << QColor(Qt::blue) << LogKind::Note << LogKind::Command << QColor(Qt::blue);
    QTest::newRow("gray") << QColor(Qt::gray) << LogKind::Note << LogKind::Debug << QColor(Qt::gray);
    QTest::newRow("dark green") << QColor(Qt::darkGreen) << LogKind::Note << LogKind::Start
                                << QColor(Qt::darkGreen);
    QTest::newRow("dark magenta") << QColor(Qt::darkMagenta) << LogKind::Answer << LogKind::Echo
                                  << QColor(Qt::darkMagenta);
    // Yellow stands for no kind: the preferred kind stays and the entry appears in that kind's
    // black, not in yellow.
    QTest::newRow("a colour of no kind") << QColor(Qt::yellow) << LogKind::Answer << LogKind::Answer << black;
}

void TestLogView::coloursStandForKinds()
{
    QFETCH(QColor, color);
    QFETCH(LogKind, preferred);
    QFETCH(LogKind, kind);
    QFETCH(QColor, shown);
    QCOMPARE(LogView::kindOf(color, preferred), kind);
    log->appendEntry(QStringLiteral("entry"), kind);
    // value(0) gives a default entry if the log is empty, so a missing entry fails the comparison
    // instead of reading past the end.
    QCOMPARE(logEntries(log).value(0).color, shown);
}

void TestLogView::markupIsShownVerbatim()
{
    // The second text would turn into "a < b" if it were read as HTML; it has to keep its "&lt;".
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
    // toHtml() writes a "<" in plain text as "&lt;", so a literal "<img" could only come from a
    // real image in the document.
    QVERIFY(!log->document()->toHtml().contains(QLatin1String("<img")));
}

void TestLogView::oldestEntriesLeaveBeyondTheLimit()
{
    const int limit = log->maximumBlockCount();
    QCOMPARE(limit, 100000);
    // 100005 entries go in, numbered from 0, with odd numbers as errors and even ones as answers.
    // Entries 0 to 4 must leave, so 5 comes first in red and 100004 last in black.
    for (int i = 0; i < limit + 5; ++i)
        log->appendEntry(QString::number(i), i % 2 ? LogKind::Error : LogKind::Answer);
    const QTextDocument *document = log->document();
    QCOMPARE(document->blockCount(), limit);
    QCOMPARE(document->firstBlock().text(), QStringLiteral("5"));
    // Checks that colours stay with their own entries when older ones are removed.
    QCOMPARE(document->firstBlock().textFormats().first().format.foreground().color(), QColor(Qt::red));
    QCOMPARE(document->lastBlock().text(), QString::number(limit + 4));
    QCOMPARE(document->lastBlock().textFormats().first().format.foreground().color(), QColor(Qt::black));
}

void TestLogView::longEntryIsCut()
{
    // Ten characters over the limit, the number that the note at the end of the entry has to name.
    log->appendEntry(QString(LogView::maximumEntryLength + 10, QLatin1Char('x')));
    const QString shown = logTexts(log).value(0);
    QVERIFY(shown.startsWith(QString(LogView::maximumEntryLength, QLatin1Char('x'))));
    QVERIFY2(shown.endsWith(QLatin1String("... (10 more characters not shown)")), qPrintable(shown.right(60)));
}

// Queued script entries wait to be shown, and an entry appended directly brings them into the log
// first. Thus the order of the calls is kept between the two ways in.
void TestLogView::scriptEntriesComeFirstAndAreAcknowledged()
{
    QSignalSpy acknowledged(log, &LogView::scriptEntriesShown);
    QSignalSpy answers(log, &LogView::scriptAnswerShown);
    log->queueScriptCommand(QStringLiteral("*IDN?"));
    // Counts for what is queued afterwards: "*IDN?" was queued before and still appears, "hidden"
    // does not.
    log->setAddCommands(false);
    log->queueScriptCommand(QStringLiteral("hidden"));
    log->queueScriptAnswer(QStringLiteral("ovra\r\n"));
    log->appendEntry(QStringLiteral("after"), LogKind::Summary);
    QCOMPARE(logTexts(log), (QStringList{"*IDN?", "ovra", "after"}));
    // The signal carries a number of entries and may come once or several times, so the test adds
    // the numbers up instead of counting signals. "after" was not queued and is not part of the
    // sum.
    int total = 0;
    for (const QList<QVariant> &call : acknowledged)
        total += call.at(0).toInt();
    QCOMPARE(total, 3); // the hidden command is acknowledged too
    QCOMPARE(answers.count(), 1);
}

// Clearing drops what is still queued, yet reports it as done: one signal for both entries, so
// that a count of outstanding entries comes back to zero.
void TestLogView::clearAcknowledgesQueuedEntries()
{
    QSignalSpy acknowledged(log, &LogView::scriptEntriesShown);
    log->queueScriptAnswer(QStringLiteral("a"));
    log->queueScriptAnswer(QStringLiteral("b"));
    log->clearLog();
    QCOMPARE(acknowledged.count(), 1);
    QCOMPARE(acknowledged.at(0).at(0).toInt(), 2);
    // Lets the event loop run, so that entries left in the queue by mistake would have the chance
    // to appear.
    QTest::qWait(20);
    QVERIFY(log->document()->isEmpty());
}

void TestLogView::fileHoldsEveryEntryWhole()
{
    // A script's echo lines, more than the log keeps, one of them longer than it shows.
    const QString path = dir.filePath(QStringLiteral("all.log"));
    QVERIFY(log->startFileLog(path));
    QVERIFY(log->isLoggingToFile());
    // With a limit of 100000 these are 100050 entries, the long one at 100040. It is near the end,
    // so it is still in the log when the oldest have left.
    const int count = LogView::maximumEntries + 50;
    const int longAt = count - 10;
    // The five characters of "long " come on top of a text that already has the full length, hence
    // the 5 in the note checked below.
    const QString longText = QStringLiteral("long ") + QString(LogView::maximumEntryLength, QLatin1Char('y'));
    for (int i = 0; i < count; ++i)
        log->queueScriptAnswer(i == longAt ? longText : QString::number(i), LogKind::Echo);
    log->appendEntry(QStringLiteral("end")); // shows everything queued before it
    // Adds its closing note to the log as well as to the file, which is why the block number below
    // allows for it.
    log->stopFileLog();
    QVERIFY(!log->isLoggingToFile());

    const QTextDocument *document = log->document();
    QCOMPARE(document->blockCount(), LogView::maximumEntries);
    // Behind it: nine entries, "end" and the note that logging stopped.
    const QString shownLong = document->findBlockByNumber(LogView::maximumEntries - 12).text();
    QVERIFY2(shownLong.endsWith(QLatin1String("... (5 more characters not shown)")), qPrintable(shownLong.right(60)));

    const QStringList entries = fileEntries(path);
    // The queued entries plus three: the note that logging began, "end" and the note that it
    // stopped.
    QCOMPARE(entries.size(), count + 3);
    QCOMPARE(entries.first(), QStringLiteral("note: Logging to file '%1'.").arg(path));
    // File entry i + 1 belongs to number i, since the opening note takes index 0. Only a
    // difference is reported, with its first 60 characters, because one entry is very long.
    for (int i = 0; i < count; ++i) {
        const QString expected = QStringLiteral("echo: ") + (i == longAt ? longText : QString::number(i));
        if (entries.at(i + 1) != expected)
            QFAIL(qPrintable(QStringLiteral("entry %1 is '%2'").arg(i).arg(entries.at(i + 1).left(60))));
    }
    QCOMPARE(entries.at(count + 1), QStringLiteral("note: end"));
    QCOMPARE(entries.last(), QStringLiteral("note: Logging to file '%1' stopped.").arg(path));
}

void TestLogView::fileEntryKindsAndTexts()
{
    const QString path = dir.filePath(QStringLiteral("kinds.log"));
    QSignalSpy changed(log, &LogView::fileLogChanged);
    // Taken before logging starts, as "to" is taken after it stops, so the times of the opening
    // and closing notes fall within the range too.
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(log->startFileLog(path));
    log->setAddTime(true); // the log's own stamp is not part of the text
    log->appendCommand(QStringLiteral("*IDN?"));
    // Written without its line end, while the answer after it keeps both its leading blank and its
    // line end.
    log->appendEntry(QStringLiteral("ovra\r\n"), LogKind::Answer);
    log->setShowLineEndings(true); // then the text is whole, line endings included
    log->appendEntry(QStringLiteral(" 1.0\r\n"), LogKind::Answer);
    log->setShowLineEndings(false);
    log->appendEntry(QStringLiteral("Command ':SYS:ERR?' sent."));
    log->appendDebug(QStringLiteral(" trace "));
    log->appendError(QStringLiteral("Error: Cannot load library ni4882."));
    log->queueScriptCommand(QStringLiteral(":MEAS:VOLT?"));
    // Goes through the queue, with a kind of its own in place of the plain answer.
    log->queueScriptAnswer(QStringLiteral("'12.50' does not match pattern '12'."), LogKind::CheckFailed);
    // Queued as a command but of kind Note, and written to the file as a note.
    log->queueScriptCommand(QStringLiteral("Sleeping for 5 ms..."), LogKind::Note);
    log->setAddCommands(false); // commands the log leaves out, the file leaves out too
    log->appendCommand(QStringLiteral("hidden"));
    log->queueScriptCommand(QStringLiteral("hidden too"));
    // A failed summary differs from a good one by its colour in the log; in the file its kind
    // reads "summary".
    log->appendEntry(QStringLiteral("Script finished with 1 errors."), LogKind::SummaryFailed);
    log->appendEntry(QString::fromLatin1("1.0\0V", 5), LogKind::Late);
    log->stopFileLog();
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    log->appendEntry(QStringLiteral("not in the file"));

    // The range makes fileEntries() check each time stamp as well. Neither of the hidden commands
    // may appear, nor the entry made after logging stopped.
    QCOMPARE(fileEntries(path, from, to),
             (QStringList{QStringLiteral("note: Logging to file '%1'.").arg(path),
                          "command: *IDN?",
                          "answer: ovra",
                          "answer:  1.0\r\n",
                          "note: Command ':SYS:ERR?' sent.",
                          "debug:  trace ",
                          "error: Error: Cannot load library ni4882.",
                          "command: :MEAS:VOLT?",
                          "check-failed: '12.50' does not match pattern '12'.",
                          "note: Sleeping for 5 ms...",
                          "summary: Script finished with 1 errors.",
                          QStringLiteral("late: ") + QString::fromLatin1("1.0\0V", 5),
                          QStringLiteral("note: Logging to file '%1' stopped.").arg(path)}));
    // The file holds the NUL as \0, so a line is never cut by a reader that stops at a NUL.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains('\0'));
    // Tabs separate time, kind and text. The record read back above holds a real NUL again, so the
    // two characters in the file stand for it both ways.
    QVERIFY(content.contains("\tlate\t1.0\\0V\n"));
    // One signal for the start and one for the stop, none for the entries between them.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);

    // A file that cannot be opened: a red entry, and no logging.
    const QString unopenable = dir.filePath(QStringLiteral("missing/folder.log"));
    // The folder "missing" does not exist and is not created, so opening the file fails.
    QVERIFY(!log->startFileLog(unopenable));
    QVERIFY(!log->isLoggingToFile());
    QCOMPARE(changed.last().at(0).toBool(), false);
    QVERIFY2(logTexts(log).last().endsWith(
                 QStringLiteral("Log file '%1' could not be opened: No such file or directory.").arg(unopenable)),
             qPrintable(logTexts(log).last()));
    QCOMPARE(logEntries(log).last().color, QColor(Qt::red));
}

void TestLogView::saveWritesTheEntriesAsShown()
{
    log->setAddTime(true);
    log->appendEntry(QStringLiteral("first"));
    // The line feed inside makes two lines of this entry, and the micro sign shows whether the
    // file is written as UTF-8.
    log->appendEntry(QStringLiteral("two\nlines \u00b5A"), LogKind::Error);
    // Saved in its cut form, since saving copies what is shown; the running log file is the one
    // that keeps the whole text.
    log->appendEntry(QString(LogView::maximumEntryLength + 5, QLatin1Char('z')));
    log->queueScriptAnswer(QStringLiteral("queued")); // not shown yet: shown first

    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    QString error;
    QVERIFY2(log->saveTo(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    const QStringList shown = logTexts(log);
    // Four entries were made, but logTexts() gives five texts: first, two, lines, the cut one and
    // queued.
    QCOMPARE(shown.size(), 5);
    QVERIFY(shown.last().endsWith(QLatin1String(": queued")));
    QCOMPARE(saved, shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // Saving into a folder that does not exist returns false and leaves the reason in error.
    QVERIFY(!log->saveTo(dir.filePath(QStringLiteral("missing/saved.txt")), &error));
    QVERIFY(!error.isEmpty());
}

// A script's entries that reach the log together (the window was busy) are stamped with the times
// of their exchanges, in the log and in its file, not with the time they arrived.
void TestLogView::scriptEntriesKeepTheTimesOfTheirExchanges()
{
    class Script : public ScriptThread
    {
    protected:
        // The script talks to a port that knows one exchange, so no instrument or simulator is
        // needed.
        OvraBasePort *createPort() const override { return new FakePort({{"*IDN?", "ovra\r\n"}}); }
    } script;
    const QString path = dir.filePath(QStringLiteral("times.log"));
    QVERIFY(log->startFileLog(path));
    log->setAddTime(true);
    // Comes before start(), so the log is already following when the first entry is made.
    log->followScript(&script);
    // The pause between the two queries sets the least distance of 400 ms that their time stamps
    // must show.
    script.setCommands({"*IDN?", "SLEEP 400", "*IDN?", "STOP"});
    script.start();
    QVERIFY(script.wait(10000)); // no event loop meanwhile: every entry crosses at once
    // Holds back delivery a little longer, so the second query is at least 300 ms old when the log
    // gets to see it. The last check relies on this.
    QThread::msleep(300);
    // Here the event loop runs again and the waiting entries come in; both answers must be there
    // before the file is closed.
    QTRY_VERIFY(log->toPlainText().count(QStringLiteral(": ovra")) == 2);
    log->stopFileLog();

    QList<QTime> shown;
    for (const QString &line : log->toPlainText().split(QLatin1Char('\n'))) {
        // Picks the command lines alone; the first 12 characters are the stamp, as in
        // "12:34:56.789".
        if (line.endsWith(QLatin1String(": *IDN?")))
            shown << QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss.zzz"));
    }
    QCOMPARE(shown.size(), 2);
    // Stamped on arrival, the two would lie almost together, as they were delivered in one go.
    QVERIFY2(shown.at(0).msecsTo(shown.at(1)) >= 400, qPrintable(shown.at(0).toString() + " " + shown.at(1).toString()));

    QList<qint64> written;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    for (const QByteArray &line : file.readAll().split('\n')) {
        LogRecord record;
        // Skips the empty piece after the last line feed, which does not parse, and the notes and
        // answers, which are of other kinds.
        if (LogRecord::fromLine(QString::fromUtf8(line), &record) && record.kind == LogKind::Command)
            written << QDateTime::fromString(record.time, Qt::ISODateWithMs).toMSecsSinceEpoch();
    }
    QCOMPARE(written.size(), 2);
    QVERIFY(written.at(1) - written.at(0) >= 400);
    // Both were made before they arrived: the second well before the window looked again.
    QVERIFY(QDateTime::currentMSecsSinceEpoch() - written.at(1) >= 300);
}

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
