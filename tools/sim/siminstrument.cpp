// SPDX-License-Identifier: GPL-3.0-or-later
#include "siminstrument.h"

#include <QDateTime>
#include <QList>

#include <cmath>

// Interprets the command lines of a simulated supply and builds its answers. handle cuts a line at
// ";", completes relative headers and passes each command to query or set, which share one table
// of settings. The kind stored with a setting decides both how set reads a value and how formatted
// prints it back. Error codes wait in a queue of their own, apart from the settings: a reset
// leaves them alone, and asking for one takes it out.
const QByteArray SimInstrument::identification("ovra Quellmark GmbH,HV-SIM,0,2.2.0");

namespace {

// The value with its unit, if any, removed; the unit is optional on input.
QByteArray withoutUnit(QByteArray value, const QByteArray &unit)
{
    // The unit matches in either letter case, and the final trim removes a space in front of it:
    // "2 S" with the unit "s" becomes "2".
    if (value.toUpper().endsWith(unit.toUpper()))
        value.chop(unit.size());
    return value.trimmed();
}

} // namespace

SimInstrument::SimInstrument()
{
    reset();
}

void SimInstrument::reset()
{
    // One clock reading serves both date and time, so the pair cannot fall on two sides of
    // midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The entries made here are the full list of settings: set changes existing ones but adds
    // none, so a new header has to be entered here to be known at all.
    settings.clear();
    settings.insert(":CONF:ARC:CONT", {Kind::Integer, 1, {}});
    settings.insert(":CONF:ARC:MODE", {Kind::Integer, 0, {}});
    settings.insert(":CONF:ARC:NUM", {Kind::Integer, 5, {}});
    settings.insert(":CONF:ARC:TIME", {Kind::Seconds, 0.5, {}});
    settings.insert(":CONF:ARC:WAIT", {Kind::Seconds, 1.0, {}});
    settings.insert(":CONF:ARC:RAMP", {Kind::Ramp, 100, {}});
    settings.insert(":SYS:OVRA:ISET", {Kind::Integer, 1, {}});
    settings.insert(":SYS:DATE", {Kind::Text, 0, now.toString(QStringLiteral("yy-MM-dd")).toLatin1()});
    settings.insert(":SYS:TIME", {Kind::Text, 0, now.toString(QStringLiteral("HH:mm:ss")).toLatin1()});
    // The output: its set voltage and its switch, off at 0 V after a reset.
    settings.insert(":SOUR:VOLT", {Kind::Volts, 0, {}});
    settings.insert(":OUTP", {Kind::Switch, 0, {}});
}

void SimInstrument::queueError(int code)
{
    errors.enqueue(code);
}

void SimInstrument::setFallbackAnswer(const QByteArray &text)
{
    // A flag of its own is needed because an empty text is a valid fallback.
    hasFallback = true;
    fallback = text;
}

QByteArray SimInstrument::handle(const QByteArray &line)
{
    QList<QByteArray> answers;
    bool unknownQuery = false;
    // The node a relative header continues, with its trailing colon.
    QByteArray node(":");

    // The node starts at the root for each line, so a relative header never continues a command
    // from an earlier call.
    const QList<QByteArray> parts = line.trimmed().split(';');
    for (const QByteArray &rawPart : parts) {
        const QByteArray part = rawPart.trimmed();
        if (part.isEmpty())
            continue;
        // The first white space ends the header; the rest, trimmed, is the value and may itself
        // contain spaces.
        int gap = 0;
        while (gap < part.size() && !QChar::isSpace(uchar(part.at(gap))))
            ++gap;
        QByteArray header = part.left(gap).toUpper();
        const QByteArray value = part.mid(gap).trimmed();

        if (!header.startsWith('*')) {
            if (!header.startsWith(':'))
                header.prepend(node);
            // After ":CONF:ARC:CONT?" the node is ":CONF:ARC:", which turns a following "NUM?"
            // into ":CONF:ARC:NUM?". Each completed header starts with a colon, so the search
            // finds one.
            node = header.left(header.lastIndexOf(':') + 1);
        }

        if (header.endsWith('?')) {
            // Without the "?" a query looks up the same key that set uses.
            header.chop(1);
            QByteArray answer;
            if (query(header, &answer))
                answers.append(answer);
            else
                unknownQuery = true;
        } else {
            set(header, value);
        }
    }

    // One unknown query discards the answers of the known ones on the same line, yet commands
    // around it have already taken effect.
    if (unknownQuery) {
        if (hasFallback)
            return fallback + "\r\n";
        return QByteArray();
    }
    if (answers.isEmpty())
        return QByteArray();
    QByteArray answer;
    for (const QByteArray &part : answers) {
        if (!answer.isEmpty())
            answer += ';';
        answer += part;
    }
    return answer + "\r\n";
}

bool SimInstrument::query(const QByteArray &header, QByteArray *answer)
{
    if (header == "*IDN") {
        *answer = identification;
        return true;
    }
    if (header == ":MEAS:ALL") {
        // Several measured values in one answer, as the plot reads them.
        *answer = "1.25E+03,0.5;12";
        return true;
    }
    if (header == ":SYS:ERR") {
        // Reading removes the code from the queue; an empty queue reads as "0,0,0,0".
        const int code = errors.isEmpty() ? 0 : errors.dequeue();
        *answer = QByteArray::number(code) + ",0,0,0";
        return true;
    }
    const auto setting = settings.constFind(header);
    if (setting == settings.constEnd())
        return false;
    *answer = formatted(*setting);
    return true;
}

void SimInstrument::set(const QByteArray &header, const QByteArray &value)
{
    // Leaves the error queue as it is, just as "*CLS" below leaves the settings.
    if (header == "*RST") {
        reset();
        return;
    }
    if (header == "*CLS") {
        errors.clear();
        return;
    }
    // Unknown headers and missing values are ignored without queueing an error.
    auto setting = settings.find(header);
    if (setting == settings.end() || value.isEmpty())
        return;

    // A value that cannot be read leaves the setting as it was, as the real supply does.
    bool ok = false;
    switch (setting->kind) {
    case Kind::Integer: {
        // Fractions such as "7.5" fail the conversion and change nothing.
        const int number = value.toInt(&ok);
        if (ok && number >= 0)
            setting->number = number;
        break;
    }
    case Kind::Seconds:
    case Kind::Ramp: {
        const double number = withoutUnit(value, setting->kind == Kind::Ramp ? "V/s" : "s").toDouble(&ok);
        if (ok && std::isfinite(number) && number >= 0)
            setting->number = number;
        break;
    }
    case Kind::Text:
        // Taken without a format check and cut to 64 bytes.
        setting->text = value.left(64);
        break;
    case Kind::Volts: {
        const double number = withoutUnit(value, "V").toDouble(&ok);
        if (ok && std::isfinite(number) && number >= 0)
            setting->number = number;
        break;
    }
    case Kind::Switch: {
        // Any other word leaves the switch where it was.
        const QByteArray word = value.toUpper();
        if (word == "1" || word == "ON")
            setting->number = 1;
        else if (word == "0" || word == "OFF")
            setting->number = 0;
        break;
    }
    }
}

QByteArray SimInstrument::formatted(const Setting &setting)
{
    switch (setting.kind) {
    case Kind::Integer:
        return QByteArray::number(qint64(setting.number));
    case Kind::Seconds: {
        // A whole number gets a decimal part, so 1 reads "1.0s" while 0.5 stays "0.5s"; an
        // exponent form is left alone.
        QByteArray number = QByteArray::number(setting.number, 'g', 6);
        if (!number.contains('.') && !number.contains('e'))
            number += ".0";
        return number + 's';
    }
    case Kind::Ramp:
        return QByteArray::number(setting.number, 'g', 6) + "V/s";
    case Kind::Text:
        return setting.text;
    case Kind::Volts:
        // Unlike times and ramps, the voltage is answered without its unit.
        return QByteArray::number(setting.number, 'g', 8);
    case Kind::Switch:
        return QByteArray::number(qint64(setting.number));
    }
    return QByteArray();
}
