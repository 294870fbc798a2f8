// SPDX-License-Identifier: GPL-3.0-or-later
#include "logfilewriter.h"

#include "log/logrecord.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

LogFileWriter::LogFileWriter(QObject *parent)
    : QObject(parent)
{
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(flushIntervalMs);
    connect(&flushTimer, &QTimer::timeout, this, &LogFileWriter::flush);
}

LogFileWriter::~LogFileWriter()
{
    blockSignals(true); // whoever would hear of a last write error may be going too
    close();
}

bool LogFileWriter::open(const QString &fileName)
{
    close();
    buffer.clear();
    error.clear();
    name = fileName;
    file.setFileName(fileName);
    // Unbuffered: a full disk shows at the write, not at some later flush. A device (a
    // terminal, say) has no end to append at.
    const QFileInfo info(fileName);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!info.exists() || info.isFile())
        mode |= QIODevice::Append;
    if (!file.open(mode)) {
        error = file.errorString();
        return false;
    }
    if (isRegularFile())
        endWithWholeLine();
    return true;
}

void LogFileWriter::endWithWholeLine()
{
    QFile reader(name);
    const qint64 size = file.size();
    if (size == 0 || !reader.open(QIODevice::ReadOnly) || !reader.seek(size - 1) || reader.read(1) == "\n")
        return;
    // The start of the last line, looked for backwards a block at a time.
    qint64 lineStart = 0;
    for (qint64 end = size; end > 0 && lineStart == 0;) {
        const qint64 start = qMax<qint64>(0, end - blockSize);
        if (!reader.seek(start))
            return;
        const QByteArray block = reader.read(end - start);
        const int newline = block.lastIndexOf('\n');
        if (newline >= 0)
            lineStart = start + newline + 1;
        end = start;
    }
    // An entry that a crash or a failed write left cut short goes; a last line of other text
    // stays, and the entries begin on a line of their own.
    static const QRegularExpression entryStart(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)\t[a-z-]+\t"));
    if (!reader.seek(lineStart))
        return;
    const QString head = QString::fromUtf8(reader.read(64));
    const QRegularExpressionMatch match = entryStart.match(head, 0, QRegularExpression::PartialPreferCompleteMatch);
    if (match.hasMatch() || match.hasPartialMatch())
        file.resize(lineStart);
    else
        buffer += '\n';
}

bool LogFileWriter::isRegularFile() const
{
    struct stat status;
    return ::fstat(file.handle(), &status) == 0 && S_ISREG(status.st_mode);
}

void LogFileWriter::write(qint64 msecsSinceEpoch, LogKind kind, const QString &text)
{
    if (!file.isOpen())
        return;
    const LogRecord record{stamps.format(msecsSinceEpoch), kind, text};
    buffer += record.toLine().toUtf8();
    buffer += '\n';
    if (buffer.size() >= blockSize)
        flush();
    else if (!flushTimer.isActive())
        flushTimer.start();
}

bool LogFileWriter::flush()
{
    flushTimer.stop();
    if (!file.isOpen())
        return error.isEmpty();
    if (fileIsGone()) {
        fail(tr("the file was removed or replaced"));
        return false;
    }
    // A write that is cut short is repeated with the rest, which then gives the reason.
    const qint64 sizeBefore = file.size();
    qint64 done = 0;
    while (done < buffer.size()) {
        const qint64 written = file.write(buffer.constData() + done, buffer.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            // The file keeps whole entries: the one the disk took only in part is taken back.
            // Should that fail too, the next open() cuts it.
            if (done > 0 && isRegularFile())
                file.resize(sizeBefore + buffer.lastIndexOf('\n', int(done - 1)) + 1);
            fail(reason);
            return false;
        }
        done += written;
    }
    buffer.clear();
    return true;
}

void LogFileWriter::close()
{
    if (!file.isOpen())
        return;
    flush();
    file.close();
    buffer.clear();
}

void LogFileWriter::fail(const QString &message)
{
    error = message;
    buffer.clear();
    file.close();
    emit writeFailed(message);
}

bool LogFileWriter::fileIsGone() const
{
    struct stat opened;
    struct stat named;
    if (::fstat(file.handle(), &opened) != 0)
        return false; // nothing to compare with; the write will tell
    return ::stat(QFile::encodeName(name).constData(), &named) != 0 || opened.st_ino != named.st_ino
           || opened.st_dev != named.st_dev;
}
