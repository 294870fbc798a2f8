// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef SIMINSTRUMENT_H
#define SIMINSTRUMENT_H

#include <QByteArray>
#include <QMap>
#include <QQueue>

// The command interpreter of the simulated high-voltage supply, without any I/O.
//
// A line holds one or more commands joined by ";". A command either starts at the root (":CONF:ARC:NUM")
// or, without a leading colon, continues the node of the command before it ("NUM?" after
// ":CONF:ARC:CONT?"); "*" commands leave that node alone. Headers match without regard to letter case.
// A header with a value ("NUM 7") sets, a header ending in "?" queries. The answers of all queries of
// a line are joined by ";" and end with "\r\n"; a line without queries gets no answer.
class SimInstrument
{
public:
    SimInstrument();

    // Handles one command line (its line end may be included). Returns the answer with "\r\n", or an
    // empty array when the instrument stays silent.
    QByteArray handle(const QByteArray &line);

    // Puts an error code at the end of the queue that ":SYS:ERR?" reads from the front.
    void queueError(int code);

    // Answers every query this instrument does not know with the given text instead of staying
    // silent; an empty text gives the bare line end.
    void setFallbackAnswer(const QByteArray &text);

    static const QByteArray identification;

private:
    enum class Kind { Integer, Seconds, Ramp, Text, Volts, Switch };
    struct Setting
    {
        Kind kind;
        double number;
        QByteArray text;
    };

    void reset();
    bool query(const QByteArray &header, QByteArray *answer);
    void set(const QByteArray &header, const QByteArray &value);
    static QByteArray formatted(const Setting &setting);

    QMap<QByteArray, Setting> settings;
    QQueue<int> errors;
    bool hasFallback = false;
    QByteArray fallback;
};

#endif // SIMINSTRUMENT_H
