#include "logfilewriter.h"

#include "log/logrecord.h"

#include <QFileInfo>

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
    return true;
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
    qint64 done = 0;
    while (done < buffer.size()) {
        const qint64 written = file.write(buffer.constData() + done, buffer.size() - done);
        if (written <= 0) {
            fail(file.errorString());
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
