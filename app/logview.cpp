// SPDX-License-Identifier: GPL-3.0-or-later
#include "logview.h"

#include "script/scriptthread.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QTime>

// Shows log entries as coloured plain text and copies them to a log file while one is open. An
// entry is first recorded to the file, then formatted and queued, and showEntries() moves the
// queue into the document. Script entries wait for the batch timer, while the append methods drain
// the queue at once, so the order of arrival holds. Script entries taken off the queue are counted
// back to the thread, shown or not.
LogView::LogView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The limit counts text blocks; the oldest go first once it is exceeded.
    setMaximumBlockCount(maximumEntries);
    setUndoRedoEnabled(false); // an undo history would keep every entry ever shown

    batchTimer.setSingleShot(true);
    batchTimer.setInterval(0); // the next pass of the event loop
    connect(&batchTimer, &QTimer::timeout, this, [this] { showEntries(batchBudgetMs); });
    connect(&fileLog, &LogFileWriter::writeFailed, this, &LogView::endFileLogAfterError);
}

void LogView::followScript(ScriptThread *thread)
{
    // The time of the exchange, not of the entry's arrival here: entries cross in batches.
    connect(thread, &ScriptThread::commandSent, this, [this, thread](const QString &command, LogKind kind) {
        queueScriptCommand(command, kind, thread->entryTime());
    });
    connect(thread, &ScriptThread::dataReceived, this,
            [this, thread](const QString &answer, LogKind kind) {
                queueScriptAnswer(answer, kind, thread->entryTime());
            });
    connect(this, &LogView::scriptEntriesShown, thread, &ScriptThread::entriesShown);
    // The limit works together with scriptEntriesShown above, which reports how many script
    // entries have left the queue.
    thread->setEntryLimit(maximumEntriesInFlight);
}

QColor LogView::colorOf(LogKind kind)
{
    switch (kind) {
    case LogKind::Command: return Qt::blue;
    case LogKind::Answer: return Qt::black;
    case LogKind::Echo: return Qt::darkMagenta;
    case LogKind::Note: return Qt::black;
    case LogKind::CheckFailed: return Qt::red;
    case LogKind::Error: return Qt::red;
    case LogKind::Debug: return Qt::gray;
    case LogKind::Start: return Qt::darkGreen;
    case LogKind::Summary: return Qt::darkGreen;
    case LogKind::Late: return Qt::gray;
    case LogKind::SummaryFailed: return Qt::red;
    case LogKind::Measurement: return Qt::darkGreen;
    case LogKind::MeasurementFailed: return Qt::red;
    }
    return Qt::black;
}

// Finds a kind for a colour, keeping the preferred one if its colour fits. Red stays CheckFailed
// when that is preferred, but becomes Error when Note is. A colour not in the list gives the
// preferred kind back.
LogKind LogView::kindOf(const QColor &color, LogKind preferred)
{
    if (colorOf(preferred) == color)
        return preferred;
    // The kinds that say no more than their colour does.
    for (LogKind kind : {LogKind::Note, LogKind::Answer, LogKind::Command, LogKind::Echo,
                         LogKind::Error, LogKind::Debug, LogKind::Start}) {
        if (colorOf(kind) == color)
            return kind;
    }
    return preferred;
}

QString LogView::formatEntry(QString text, qint64 madeAt) const
{
    const QTime made = madeAt != 0 ? QDateTime::fromMSecsSinceEpoch(madeAt).time() : QTime::currentTime();
    const QString time = made.toString(QStringLiteral("hh:mm:ss.zzz"));
    // Must come before trimmed(), which would strip the line ends: "5\r\n" becomes "5<CR><LF>"
    // here, and plain "5" when the option is off.
    if (showLineEndings) {
        text.replace(QLatin1Char('\r'), QLatin1String("<CR>"));
        text.replace(QLatin1Char('\n'), QLatin1String("<LF>"));
    }
    text = text.trimmed();
    if (addTime)
        text = time + QLatin1String(": ") + text;
    return text;
}

// Writes to the file without the window's time prefix or markers. With trimmedAsShown the text is
// trimmed only while line endings are hidden; otherwise the file keeps them too. A madeAt of 0
// means now.
void LogView::record(LogKind kind, const QString &text, bool trimmedAsShown, qint64 madeAt)
{
    if (!fileLog.isOpen())
        return;
    fileLog.write(madeAt != 0 ? madeAt : QDateTime::currentMSecsSinceEpoch(), kind,
                  trimmedAsShown && !showLineEndings ? text.trimmed() : text);
}

void LogView::appendEntry(const QString &text, LogKind kind)
{
    record(kind, text);
    queueEntry(formatEntry(text), kind, false, false);
    // A negative budget empties the whole queue, so script entries still waiting appear before
    // this one.
    showEntries(-1);
}

void LogView::appendCommand(const QString &command)
{
    // With the option off, the command is left out of the log file as well as the window.
    if (addCommands)
        appendEntry(command, LogKind::Command);
}

void LogView::appendDebug(const QString &message)
{
    record(LogKind::Debug, message, false);
    queueEntry(tr("%1 DEBUG: %2")
                   .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), message),
               LogKind::Debug, false, false);
    showEntries(-1);
}

void LogView::appendError(const QString &error)
{
    record(LogKind::Error, error, false);
    queueEntry(tr("%1 ERROR: %2")
                   .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), error),
               LogKind::Error, false, false);
    showEntries(-1);
}

void LogView::queueScriptCommand(const QString &command, LogKind kind, qint64 madeAt)
{
    // Formatted on arrival with the settings of that moment, stamped with the time it was made.
    if (addCommands) {
        record(kind, command, true, madeAt);
        queueEntry(formatEntry(command, madeAt), LogKind::Command, true, false);
    } else {
        // The empty entry still counts as a script entry in showEntries(); without it the count
        // returned to the thread would fall short.
        queueEntry(QString(), kind, true, false, true); // acknowledged, not shown
    }
}

void LogView::queueScriptAnswer(const QString &answer, LogKind kind, qint64 madeAt)
{
    record(kind, answer, true, madeAt);
    queueEntry(formatEntry(answer, madeAt), kind, true, true);
}

bool LogView::startFileLog(const QString &fileName)
{
    // The running log ends first, so if the new file cannot be opened no file log is left.
    if (fileLog.isOpen())
        stopFileLog();
    if (!fileLog.open(fileName)) {
        appendEntry(tr("Log file '%1' could not be opened: %2.").arg(fileName, fileLog.errorString()),
                    LogKind::Error);
        emit fileLogChanged(false);
        return false;
    }
    appendEntry(tr("Logging to file '%1'.").arg(fileName), LogKind::Note);
    emit fileLogChanged(true);
    return true;
}

void LogView::stopFileLog()
{
    if (!fileLog.isOpen())
        return;
    // Comes before close(), so that the note still goes into the file it is about.
    appendEntry(tr("Logging to file '%1' stopped.").arg(fileLog.fileName()), LogKind::Note);
    fileLog.close(); // a write error here has its own red entry
    emit fileLogChanged(false);
}

void LogView::endFileLogAfterError(const QString &message)
{
    appendEntry(tr("Log file '%1' could not be written: %2. Logging to the file stopped.")
                    .arg(fileLog.fileName(), message),
                LogKind::Error);
    // This signal goes first: it sets broken in FileLogState, which then ignores the inactive
    // report that follows.
    emit fileLogWriteFailed(fileLog.fileName(), message);
    emit fileLogChanged(false);
}

// Saves the text the window holds, so entries cut short or already dropped from it are not
// restored. QSaveFile replaces the target only on commit(), so a failure leaves an existing file
// as it was. errorText must not be null, as failures write to it.
bool LogView::saveTo(const QString &fileName, QString *errorText)
{
    showEntries(-1);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorText = file.errorString();
        return false;
    }
    QTextStream out(&file);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    out.setCodec("UTF-8");
#else
    out.setEncoding(QStringConverter::Utf8);
#endif
    // An empty document still has one block, which would put a lone line feed into the file.
    if (!document()->isEmpty()) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            out << block.text() << '\n';
    }
    // Moves the stream's buffer into the file before commit(), and lets status() show a failed
    // write.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        *errorText = file.errorString();
        return false;
    }
    return true;
}

void LogView::queueEntry(QString text, LogKind shownAs, bool fromScript, bool isAnswer, bool hidden)
{
    // A NUL has no glyph: it is shown as \0, and what follows it stays.
    text.replace(QChar(0), QLatin1String("\\0"));
    // Measured after the NUL replacement, which makes two characters of one. A text 5 characters
    // over the limit is cut there and ends in "... (5 more characters not shown)".
    if (text.size() > maximumEntryLength) {
        const int hidden = text.size() - maximumEntryLength;
        text.truncate(maximumEntryLength);
        text += tr("... (%1 more characters not shown)").arg(hidden);
    }
    queued.push_back({text, shownAs, hidden, fromScript, isAnswer});
    if (!batchTimer.isActive())
        batchTimer.start();
}

void LogView::showEntries(int budgetMs)
{
    // The timer may still fire after an append method has drained the queue.
    if (queued.empty())
        return;
    QScrollBar *scrollBar = verticalScrollBar();
    // Read before the insertion moves the maximum: the view follows new entries only if it stood
    // at the end, so a reader who scrolled up is not pulled away.
    const bool atBottom = scrollBar->value() == scrollBar->maximum();
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    int shown = 0;
    int scriptEntries = 0;
    bool answerShown = false;
    while (!queued.empty()) {
        // At least one entry is taken in each pass, however small the budget, so the queue always
        // gets shorter.
        if (budgetMs >= 0 && shown > 0 && clock.elapsed() >= budgetMs)
            break;
        const QueuedEntry entry = std::move(queued.front());
        queued.pop_front();
        ++shown;
        if (entry.fromScript)
            ++scriptEntries;
        answerShown = answerShown || entry.isAnswer;
        if (entry.hidden)
            continue;
        // Always plain text: an answer that looks like markup is shown as written, never
        // rendered. One paragraph per entry, as the text edit's own append makes them.
        QTextCharFormat format;
        format.setForeground(colorOf(entry.shownAs));
        // A fresh document already has an empty block; inserting another would leave a blank first
        // line.
        if (document()->isEmpty())
            cursor.setBlockCharFormat(format);
        else
            cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(entry.text, format);
    }
    cursor.endEditBlock();
    if (atBottom)
        scrollBar->setValue(scrollBar->maximum());
    if (answerShown)
        emit scriptAnswerShown();
    if (scriptEntries > 0)
        emit scriptEntriesShown(scriptEntries);
    // The timer is single-shot, so entries left over when the budget ran out need a new start.
    if (!queued.empty() && !batchTimer.isActive())
        batchTimer.start();
}

void LogView::clearLog()
{
    // Entries that arrived before the clear go with it.
    int scriptEntries = 0;
    for (const QueuedEntry &entry : queued)
        scriptEntries += entry.fromScript ? 1 : 0;
    queued.clear();
    clear();
    // Discarded script entries are reported too; otherwise the thread would never hear of them.
    if (scriptEntries > 0)
        emit scriptEntriesShown(scriptEntries);
}
