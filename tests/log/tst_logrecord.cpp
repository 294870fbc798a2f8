// SPDX-License-Identifier: GPL-3.0-or-later
// The log file format and its writer: entries read back exactly, written in blocks, and a write
// error that closes the file cleanly. Runs in the zone Europe/Berlin (see CMakeLists.txt), so
// time stamps carry an offset that changes with daylight saving time.

#include "log/logfilewriter.h"
#include "log/logrecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "tinydisk.h"

#include <memory>

namespace {

const qint64 someTime = 1797327001123; // 2026-12-15 09:30:01.123 UTC

QList<LogRecord> readRecords(const QString &path, QStringList *badLines = nullptr)
{
    QFile file(path);
    QList<LogRecord> records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines.at(i).isEmpty())
            break; // after the last line feed
        LogRecord record;
        if (LogRecord::fromLine(QString::fromUtf8(lines.at(i)), &record))
            records << record;
        else if (badLines)
            *badLines << QString::fromUtf8(lines.at(i).left(80));
    }
    return records;
}

} // namespace

class TestLogRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void everyKindHasAName();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
    void jsonExtraMembers_data();
    void jsonExtraMembers();
    void notALogLine_data();
    void notALogLine();
    void writesInBlocksAndWithinASecond();
    void writeErrorClosesTheFile_data();
    void writeErrorClosesTheFile();
    void lastLineIsWholeAfterOpen_data();
    void lastLineIsWholeAfterOpen();

private:
    QTemporaryDir dir;
    QString tinyDiskProblem; // empty when a private mount namespace could be made
};

void TestLogRecord::initTestCase()
{
    QVERIFY(dir.isValid());
    QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    tinyDiskProblem = TinyDisk::enterPrivateMountNamespace();
}

void TestLogRecord::roundTrip_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QString big;
    big.reserve(1 << 20);
    while (big.size() < (1 << 20))
        big += QStringLiteral("12.50\r\n\t\\n\\");
    big.truncate(1 << 20);

    QTest::newRow("plain answer") << someTime << int(LogKind::Answer) << "ovra Quellmark GmbH,HV-SIM,0,2.2.0";
    QTest::newRow("CR LF TAB inside") << someTime << int(LogKind::Answer) << "a\r\nb\tc\rd\ne";
    QTest::newRow("backslashes and escape look-alikes") << someTime << int(LogKind::Echo) << "C:\\new\\tab \\\\ \\r\\n \\";
    QTest::newRow("Latin-1 beyond ASCII") << someTime << int(LogKind::Answer)
                                          << QString::fromLatin1("5 \xb5" "A \xb1" "0,1 \xb0" "C \xc4\xd6\xdc\xdf \xff");
    QTest::newRow("empty") << someTime << int(LogKind::Answer) << "";
    QTest::newRow("blanks at the ends") << someTime << int(LogKind::Debug) << "  trace \t";
    QTest::newRow("one megabyte") << someTime << int(LogKind::Answer) << big;
    QTest::newRow("last winter millisecond") << qint64(1774745999999) << int(LogKind::Command) << "*IDN?";
    QTest::newRow("first summer millisecond") << qint64(1774746000000) << int(LogKind::Late) << "Script finished.";
    QTest::newRow("NUL inside") << someTime << int(LogKind::Answer) << QString::fromLatin1("1.0\0\\0 V\0", 9);
}

void TestLogRecord::roundTrip()
{
    QFETCH(qint64, msecs);
    QFETCH(int, kind);
    QFETCH(QString, text);

    // Appended behind what the file holds.
    const QString path = dir.filePath(QStringLiteral("round-trip.log"));
    QFile::remove(path);
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("2026-12-15T10:30:01.000+01:00\tnote\tearlier\n");
    }
    LogFileWriter writer;
    QVERIFY2(writer.open(path), qPrintable(writer.errorString()));
    writer.write(msecs, LogKind(kind), text);
    writer.write(msecs, LogKind::Note, QStringLiteral("after"));
    writer.close();

    QStringList badLines;
    const QList<LogRecord> records = readRecords(path, &badLines);
    QVERIFY2(badLines.isEmpty(), qPrintable(badLines.join('\n')));
    QCOMPARE(records.size(), 3); // one line per entry
    QCOMPARE(records.at(0).text, QStringLiteral("earlier"));
    QCOMPARE(int(records.at(1).kind), kind);
    QVERIFY(records.at(1).text == text); // not QCOMPARE: it would print a megabyte
    QCOMPARE(QDateTime::fromString(records.at(1).time, Qt::ISODateWithMs).toMSecsSinceEpoch(), msecs);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\+0[12]:00$"))
                 .match(records.at(1).time).hasMatch(), qPrintable(records.at(1).time));
    QCOMPARE(records.at(2).text, QStringLiteral("after"));
}

void TestLogRecord::everyKindHasAName()
{
    QSet<QString> names;
    for (int i = 0; i <= int(LogKind::Late); ++i) {
        const QString name = LogRecord::kindName(LogKind(i));
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z-]+$")).match(name).hasMatch(), qPrintable(name));
        LogKind back = LogKind::Note;
        QVERIFY(LogRecord::kindFromName(name, &back));
        QCOMPARE(int(back), i);
        names << name;
    }
    QCOMPARE(names.size(), int(LogKind::Late) + 1);
}

void TestLogRecord::controlCharactersEscaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inFile"); // the text field of the log file line
    QTest::addColumn<QString>("inJson"); // the text member of the JSON line
    QTest::newRow("NUL inside") << QString::fromLatin1("1.0\0V", 5) << "1.0\\0V" << "\"1.0\\u0000V\"";
    QTest::newRow("NUL first and last") << QString::fromLatin1("\0OK\0", 4) << "\\0OK\\0" << "\"\\u0000OK\\u0000\"";
    QTest::newRow("only NULs") << QString::fromLatin1("\0\0", 2) << "\\0\\0" << "\"\\u0000\\u0000\"";
    // A backslash and a zero as text stay apart from a NUL.
    QTest::newRow("backslash zero as text") << "C:\\0" << "C:\\\\0" << "\"C:\\\\0\"";
    QTest::newRow("backslash before a NUL") << QString::fromLatin1("\\\0", 2) << "\\\\\\0" << "\"\\\\\\u0000\"";
    // Escape sequences and other control characters as \xhh, lowercase, whatever their place.
    QTest::newRow("ESC of a colour sequence") << "\x1b[31mFAIL\x1b[0m" << "\\x1b[31mFAIL\\x1b[0m"
                                              << "\"\\u001b[31mFAIL\\u001b[0m\"";
    QTest::newRow("BEL, backspace, form feed, vertical tab")
        << "\a\b\f\v" << "\\x07\\x08\\x0c\\x0b" << "\"\\u0007\\b\\f\\u000b\"";
    QTest::newRow("DEL and C1 controls") << QString::fromLatin1("\x7f\x80\x9b" "2J\x9f\xa0")
                                         << QString::fromLatin1("\\x7f\\x80\\x9b" "2J\\x9f\xa0")
                                         << QString::fromLatin1("\"\x7f\x80\x9b" "2J\x9f\xa0\"");
    QTest::newRow("backslash x as text") << "\\x1b" << "\\\\x1b" << "\"\\\\x1b\"";
}

// NUL and the other control characters never reach the file as they are, and read back as they were.
void TestLogRecord::controlCharactersEscaped()
{
    QFETCH(QString, text);
    QFETCH(QString, inFile);
    QFETCH(QString, inJson);

    const LogRecord record{QStringLiteral("2026-12-15T10:30:01.123+01:00"), LogKind::Answer, text};
    const QString line = record.toLine();
    QCOMPARE(line, QStringLiteral("2026-12-15T10:30:01.123+01:00\tanswer\t") + inFile);
    for (const QChar c : QStringView(line).mid(line.lastIndexOf(QLatin1Char('\t')) + 1))
        QVERIFY2(c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() > 0x9f), qPrintable(line));
    LogRecord back;
    QVERIFY(LogRecord::fromLine(line, &back));
    QVERIFY(back.text == text);
    QCOMPARE(back.text.size(), text.size());

    const QString json = record.toJson();
    QVERIFY2(json.contains(QStringLiteral(",\"text\":") + inJson + QStringLiteral(",\"time\":")), qPrintable(json));
    const QJsonDocument parsed = QJsonDocument::fromJson(json.toUtf8());
    QVERIFY(parsed.isObject());
    QVERIFY(parsed.object().value(QStringLiteral("text")).toString() == text);
}

void TestLogRecord::jsonExtraMembers_data()
{
    QTest::addColumn<QString>("text");       // the readable entry
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("json");       // the JSON line after the time

    const QJsonValue none(QJsonValue::Null);
    QTest::newRow("measurement within two limits")
        << "HV output: 499.98 V, within 499.5 .. 500.5 V"
        << QJsonObject{{"name", "HV output"}, {"value", 499.98}, {"unit", "V"}, {"low", 499.5},
                       {"high", 500.5}, {"comparator", "GELE"}, {"outcome", "pass"},
                       {"text", "499.98"}, {"line", 4}}
        << R"("unit":"V","value":499.98})";
    QTest::newRow("measurement without a reading, one limit, no unit")
        << "Leakage: '9.91E+37' is no reading: not a number (limit <= 0.002)"
        << QJsonObject{{"name", "Leakage"}, {"value", none}, {"unit", ""}, {"low", none},
                       {"high", 0.002}, {"comparator", "LE"}, {"outcome", "fail"},
                       {"text", "9.91E+37\t\"x\""}, {"line", 12}}
        << R"("unit":"","value":null})";
    // Numbers at the ends of what a reading can be, and a lone surrogate, as Qt's writer has them.
    QTest::newRow("numbers large and small")
        << "Leakage: 1e-07 A" << QJsonObject{{"value", 1e-7}, {"low", -1.5e21}, {"high", 0.1 + 0.2},
                                             {"line", 2147483647}, {"count", 1e6},
                                             {"unit", QString(QChar(0xdc00))}}
        << R"("unit":"\udc00","value":1e-07})";
}

// Extra members join the JSON line in name order, and one named like a base member replaces it;
// the log file keeps the readable text.
void TestLogRecord::jsonExtraMembers()
{
    QFETCH(QString, text);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, json);

    const QString time = QStringLiteral("2026-12-15T10:30:01.123+01:00");
    const LogRecord record{time, LogKind::MeasurementFailed, text, extra};
    QCOMPARE(record.toLine(), time + QStringLiteral("\tmeasurement\t") + text);

    const QString line = record.toJson();
    QVERIFY2(line.endsWith(QStringLiteral(",\"time\":\"") + time + QStringLiteral("\",") + json), qPrintable(line));
    const QJsonObject parsed = QJsonDocument::fromJson(line.toUtf8()).object();
    QJsonObject expected{{"kind", "measurement"}, {"text", text}, {"time", time}};
    for (auto member = extra.constBegin(); member != extra.constEnd(); ++member)
        expected.insert(member.key(), member.value());
    QCOMPARE(parsed, expected);
    // Exactly what Qt's own JSON writer makes of the same members.
    QCOMPARE(line, QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)));
    const QStringList names = expected.keys();
    // Written in name order, as the members without extras are.
    for (int i = 1; i < names.size(); ++i)
        QVERIFY2(line.indexOf(QLatin1Char('"') + names.at(i - 1) + QStringLiteral("\":"))
                     < line.indexOf(QLatin1Char('"') + names.at(i) + QStringLiteral("\":")),
                 qPrintable(line));
}

void TestLogRecord::notALogLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("no tabs") << "2026-12-15T09:30:01.123+01:00 answer 1.0";
    QTest::newRow("no text field") << "2026-12-15T09:30:01.123+01:00\tanswer";
    QTest::newRow("not a time") << "yesterday\tanswer\t1.0";
    QTest::newRow("unknown kind") << "2026-12-15T09:30:01.123+01:00\treply\t1.0";
    QTest::newRow("unknown escape") << "2026-12-15T09:30:01.123+01:00\tanswer\t1\\x0";
    QTest::newRow("backslash at the end") << "2026-12-15T09:30:01.123+01:00\tanswer\t1.0\\";
    QTest::newRow("one hex digit at the end") << "2026-12-15T09:30:01.123+01:00\tanswer\t1.0\\x1";
    QTest::newRow("not a hex digit") << "2026-12-15T09:30:01.123+01:00\tanswer\t1.0\\x1g";
    QTest::newRow("raw tab in the text") << "2026-12-15T09:30:01.123+01:00\tanswer\t1\t0";
}

void TestLogRecord::notALogLine()
{
    QFETCH(QString, line);
    LogRecord record;
    record.text = QStringLiteral("untouched");
    QVERIFY(!LogRecord::fromLine(line, &record));
    QCOMPARE(record.text, QStringLiteral("untouched"));
}

void TestLogRecord::writesInBlocksAndWithinASecond()
{
    const QString path = dir.filePath(QStringLiteral("blocks.log"));
    LogFileWriter writer;
    QVERIFY(writer.open(path));
    writer.write(someTime, LogKind::Answer, QStringLiteral("first"));
    QCOMPARE(QFileInfo(path).size(), 0); // collected, not written yet
    QTRY_COMPARE_WITH_TIMEOUT(readRecords(path).size(), 1, 5000); // the event loop writes it

    // A full block is written at once, without the event loop.
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i * 1000 < LogFileWriter::blockSize; ++i)
        writer.write(someTime, LogKind::Answer, line);
    QVERIFY(QFileInfo(path).size() >= LogFileWriter::blockSize);
}

void TestLogRecord::writeErrorClosesTheFile_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full mid-run") << "tiny disk" << "No space left on device";
    QTest::newRow("full from the first write") << "/dev/full" << "No space left on device";
    QTest::newRow("file removed") << "removed" << "the file was removed or replaced";
}

void TestLogRecord::writeErrorClosesTheFile()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);

    QString path = where;
    std::unique_ptr<TinyDisk> disk;
    if (where == QLatin1String("tiny disk")) {
        if (!tinyDiskProblem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no mount namespace for a tiny disk (%1)").arg(tinyDiskProblem)));
        disk.reset(new TinyDisk(dir.filePath(QStringLiteral("tiny")), "256k"));
        if (!disk->problem.isEmpty())
            QSKIP(qPrintable(disk->problem));
        path = disk->mountPoint + QStringLiteral("/run.log");
    } else if (where == QLatin1String("removed")) {
        path = dir.filePath(QStringLiteral("removed.log"));
    }

    LogFileWriter writer;
    QSignalSpy failed(&writer, &LogFileWriter::writeFailed);
    QVERIFY2(writer.open(path), qPrintable(writer.errorString()));
    int written = 0;
    for (; written < 100000 && failed.isEmpty(); ++written) {
        writer.write(someTime + written, LogKind::Answer,
                     QStringLiteral("%1 ").arg(written) + QString(100, QLatin1Char('a')));
        if (written % 100 == 99) {
            if (where == QLatin1String("removed") && written > 300)
                QFile::remove(path);
            writer.flush(); // as the timer would, once a second
        }
    }
    if (disk)
        QVERIFY(written > 100); // some blocks went out before the disk was full

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), reason);
    QCOMPARE(writer.errorString(), reason);
    QVERIFY(!writer.isOpen());
    writer.write(someTime, LogKind::Answer, QStringLiteral("dropped"));
    QVERIFY(!writer.flush());
    QCOMPARE(failed.count(), 1);

    if (disk) {
        // What reached the disk is whole entries in order, ended by a line feed: none cut short.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith('\n'));
        QStringList badLines;
        const QList<LogRecord> records = readRecords(path, &badLines);
        QVERIFY2(badLines.isEmpty(), qPrintable(badLines.join('\n')));
        QVERIFY(records.size() > 100);
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(records.at(i).text, QStringLiteral("%1 ").arg(i) + QString(100, QLatin1Char('a')));
    }
}

void TestLogRecord::lastLineIsWholeAfterOpen_data()
{
    QTest::addColumn<QByteArray>("before"); // what the file holds
    QTest::addColumn<QByteArray>("kept");   // what of it is there after the next entry's open
    const QByteArray entry("2026-12-15T10:30:01.000+01:00\tnote\tearlier\n");
    QTest::newRow("whole entries") << entry << entry;
    QTest::newRow("entry cut in its text") << entry + "2026-12-15T10:30:02.000+01:00\tanswer\t12.5" << entry;
    QTest::newRow("entry cut in its time") << entry + "2026-12-15T10:3" << entry;
    QTest::newRow("entry cut in its first byte") << entry + "2" << entry;
    QTest::newRow("nothing but a cut entry") << QByteArray("2026-12-15T09:30:02.000Z\tans") << QByteArray();
    QTest::newRow("cut entry longer than a block")
        << entry + "2026-12-15T10:30:02.000+01:00\tanswer\t" + QByteArray(3 * LogFileWriter::blockSize, 'v') << entry;
    // A file of other text keeps its last line; the entries begin on a line of their own.
    QTest::newRow("other text without a line feed") << QByteArray("notes\nlast words") << QByteArray("notes\nlast words\n");
    QTest::newRow("entry, then other text") << entry + "2026 was a good year" << entry + "2026 was a good year\n";
}

// An entry cut short by a crash, or by a failed write that could not be taken back, goes at the
// next open; the entries written then are whole lines.
void TestLogRecord::lastLineIsWholeAfterOpen()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, kept);

    const QString path = dir.filePath(QStringLiteral("torn.log"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(before), qint64(before.size()));
    }
    LogFileWriter writer;
    QVERIFY2(writer.open(path), qPrintable(writer.errorString()));
    writer.write(someTime, LogKind::Answer, QStringLiteral("after"));
    writer.close();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.startsWith(kept), content.left(200).constData());
    LogRecord record;
    QVERIFY2(LogRecord::fromLine(QString::fromUtf8(content.mid(kept.size()).chopped(1)), &record),
             content.mid(kept.size()).left(200).constData());
    QCOMPARE(record.text, QStringLiteral("after"));
    QVERIFY(content.endsWith('\n'));
}

QTEST_GUILESS_MAIN(TestLogRecord)
#include "tst_logrecord.moc"
