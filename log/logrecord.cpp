// SPDX-License-Identifier: GPL-3.0-or-later
#include "logrecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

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

// A string as JSON writes it, with the escapes of Qt's JSON writer: \", \\, \b, \f, \n, \r, \t, the
// other characters below U+0020 and lone surrogates as \u and four lowercase hex digits.
void appendJsonString(QString *json, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    *json += QLatin1Char('"');
    const QChar *data = text.constData();
    const int size = text.size();
    int run = 0; // where the characters not yet written begin
    for (int i = 0; i < size; ++i) {
        const QChar c = data[i];
        const ushort code = c.unicode();
        if (code >= 0x20 && code != '"' && code != '\\' && !c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        json->append(data + run, i - run);
        run = i + 1;
        switch (code) {
        case '"': *json += QLatin1String("\\\""); break;
        case '\\': *json += QLatin1String("\\\\"); break;
        case '\b': *json += QLatin1String("\\b"); break;
        case '\f': *json += QLatin1String("\\f"); break;
        case '\n': *json += QLatin1String("\\n"); break;
        case '\r': *json += QLatin1String("\\r"); break;
        case '\t': *json += QLatin1String("\\t"); break;
        default: {
            const char escape[] = {'\\', 'u', hex[code >> 12], hex[(code >> 8) & 0xf], hex[(code >> 4) & 0xf],
                                   hex[code & 0xf]};
            *json += QLatin1String(escape, 6);
        }
        }
    }
    json->append(data + run, size - run);
    *json += QLatin1Char('"');
}

void appendJsonValue(QString *json, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        appendJsonString(json, value.toString());
        return;
    case QJsonValue::Double: {
        // Numbers as Qt's writer has them: whole numbers that a double holds exactly as integers,
        // the others as the shortest text that reads back the same. JSON has no infinity or NaN.
        const double number = value.toDouble();
        if (!std::isfinite(number))
            *json += QLatin1String("null");
        else if (std::abs(number) <= 9007199254740992.0 && number == std::trunc(number))
            *json += QString::number(qint64(number));
        else
            *json += QString::number(number, 'g', QLocale::FloatingPointShortest);
        return;
    }
    case QJsonValue::Bool:
        *json += value.toBool() ? QLatin1String("true") : QLatin1String("false");
        return;
    case QJsonValue::Array:
        *json += QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return;
    case QJsonValue::Object:
        *json += QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        *json += QLatin1String("null");
        return;
    }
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
    // Written here rather than by QJsonDocument, which takes several times as long for a line of
    // JSON output (it builds a document and converts every text to UTF-8 and back); the output is
    // the same, escapes included. Members in name order: the base ones merged into extra's, which
    // QJsonObject keeps sorted.
    const QString base[3][2] = {{QStringLiteral("kind"), kindName(kind)},
                                {QStringLiteral("text"), text},
                                {QStringLiteral("time"), time}};
    QString json;
    json.reserve(text.size() + time.size() + 40 + extra.size() * 24);
    json += QLatin1Char('{');
    int next = 0; // of base
    auto member = extra.constBegin();
    while (next < 3 || member != extra.constEnd()) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        const bool fromBase = member == extra.constEnd()
                              || (next < 3 && base[next][0] < member.key());
        if (fromBase) {
            appendJsonString(&json, base[next][0]);
            json += QLatin1Char(':');
            appendJsonString(&json, base[next][1]);
            ++next;
        } else {
            // A member of extra replaces the base one of the same name.
            if (next < 3 && base[next][0] == member.key())
                ++next;
            appendJsonString(&json, member.key());
            json += QLatin1Char(':');
            appendJsonValue(&json, member.value());
            ++member;
        }
    }
    json += QLatin1Char('}');
    return json;
}
