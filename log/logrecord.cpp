// SPDX-License-Identifier: GPL-3.0-or-later
#include "logrecord.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const kindNames[] = {"command", "answer", "echo", "note", "check-failed",
                                 "error", "debug", "start", "summary", "late", "summary",
                                 "measurement", "measurement"};
const int kindCount = int(sizeof kindNames / sizeof kindNames[0]);

bool isControl(ushort code)
{
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

int hexDigit(QChar c)
{
    const ushort code = c.unicode();
    if (code >= '0' && code <= '9')
        return code - '0';
    if (code >= 'a' && code <= 'f')
        return code - 'a' + 10;
    if (code >= 'A' && code <= 'F')
        return code - 'A' + 10;
    return -1;
}

QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': result += QLatin1String("\\\\"); break;
        case '\r': result += QLatin1String("\\r"); break;
        case '\n': result += QLatin1String("\\n"); break;
        case '\t': result += QLatin1String("\\t"); break;
        case '\0': result += QLatin1String("\\0"); break;
        default:
            // The other control characters (C0, DEL, C1) as \xhh: an ESC from the instrument
            // must not reach the terminal of whoever reads the file with cat or tail.
            if (isControl(c.unicode()))
                result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                result += c;
        }
    }
    return result;
}

bool unescaped(QStringView text, QString *result)
{
    result->clear();
    result->reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            return false;
        if (c != QLatin1Char('\\')) {
            *result += c;
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text.at(i).unicode()) {
        case '\\': *result += QLatin1Char('\\'); break;
        case 'r': *result += QLatin1Char('\r'); break;
        case 'n': *result += QLatin1Char('\n'); break;
        case 't': *result += QLatin1Char('\t'); break;
        case '0': *result += QChar(0); break;
        case 'x': {
            const int high = i + 1 < text.size() ? hexDigit(text.at(i + 1)) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text.at(i + 2)) : -1;
            if (high < 0 || low < 0)
                return false;
            *result += QChar(ushort(high * 16 + low));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

} // namespace

QString LogRecord::kindName(LogKind kind)
{
    const int index = int(kind);
    return index >= 0 && index < kindCount ? QString::fromLatin1(kindNames[index]) : QString();
}

bool LogRecord::kindFromName(const QString &name, LogKind *kind)
{
    for (int i = 0; i < kindCount; ++i) {
        if (name == QLatin1String(kindNames[i])) {
            *kind = LogKind(i);
            return true;
        }
    }
    return false;
}

QString LogRecord::toLine() const
{
    return time + QLatin1Char('\t') + kindName(kind) + QLatin1Char('\t') + escaped(text);
}

bool LogRecord::fromLine(const QString &line, LogRecord *record)
{
    const int firstTab = line.indexOf(QLatin1Char('\t'));
    const int secondTab = firstTab < 0 ? -1 : line.indexOf(QLatin1Char('\t'), firstTab + 1);
    if (secondTab < 0)
        return false;
    LogRecord read;
    read.time = line.left(firstTab);
    if (!QDateTime::fromString(read.time, Qt::ISODateWithMs).isValid())
        return false;
    if (!kindFromName(line.mid(firstTab + 1, secondTab - firstTab - 1), &read.kind))
        return false;
    if (!unescaped(QStringView(line).mid(secondTab + 1), &read.text))
        return false;
    *record = read;
    return true;
}

QString LogRecord::toJson() const
{
    const QJsonObject object{{QStringLiteral("time"), time},
                             {QStringLiteral("kind"), kindName(kind)},
                             {QStringLiteral("text"), text}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
