// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef DOUBLES_H
#define DOUBLES_H

#include <QLibrary>
#include <QString>
#include <QStringList>

// The test-side handles of the GPIB and VISA library doubles. They load the same files the links
// load (through the library search path), so they see the same simulated bus and call log.

// How an instrument of the doubles answers (see doubleinstrument.h).
enum class AnswerShape { Whole = 0, Split = 1, CutShort = 2 };

class GpibDouble
{
public:
    bool load()
    {
        library.setFileName(QStringLiteral("ni4882"));
        if (!library.load())
            return false;
        setBusFunction = reinterpret_cast<void (*)(const char *)>(library.resolve("gpibdouble_set_bus"));
        queueFunction = reinterpret_cast<void (*)(int)>(library.resolve("gpibdouble_queue_write_status"));
        callsFunction = reinterpret_cast<const char *(*)()>(library.resolve("gpibdouble_calls"));
        clearFunction = reinterpret_cast<void (*)()>(library.resolve("gpibdouble_clear_calls"));
        gapFunction = reinterpret_cast<long long (*)()>(library.resolve("gpibdouble_last_write_gap_us"));
        onlineFunction = reinterpret_cast<int (*)()>(library.resolve("gpibdouble_devices_online"));
        shapeFunction = reinterpret_cast<void (*)(int, int)>(library.resolve("gpibdouble_set_answer_shape"));
        unplugFunction = reinterpret_cast<void (*)(int)>(library.resolve("gpibdouble_unplug"));
        return setBusFunction && queueFunction && callsFunction && clearFunction && gapFunction
            && onlineFunction && shapeFunction && unplugFunction;
    }

    // A new bus, every device offline, every listener answering whole.
    void setBus(const QByteArray &bus) { setBusFunction(bus.constData()); }
    void queueWriteStatus(int status) { queueFunction(status); }
    QStringList calls() const
    {
        return QString::fromLatin1(callsFunction()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearCalls() { clearFunction(); }
    long long lastWriteGapUs() const { return gapFunction(); }
    int devicesOnline() const { return onlineFunction(); }
    void setAnswerShape(int primary, AnswerShape shape) { shapeFunction(primary, int(shape)); }
    // The listener leaves the bus; calls on its devices fail from now on.
    void unplug(int primary) { unplugFunction(primary); }

private:
    QLibrary library;
    void (*shapeFunction)(int, int) = nullptr;
    void (*unplugFunction)(int) = nullptr;
    void (*setBusFunction)(const char *) = nullptr;
    void (*queueFunction)(int) = nullptr;
    const char *(*callsFunction)() = nullptr;
    void (*clearFunction)() = nullptr;
    long long (*gapFunction)() = nullptr;
    int (*onlineFunction)() = nullptr;
};

class VisaDouble
{
public:
    bool load()
    {
        library.setFileName(QStringLiteral("visa"));
        if (!library.load())
            return false;
        callsFunction = reinterpret_cast<const char *(*)()>(library.resolve("visadouble_calls"));
        clearFunction = reinterpret_cast<void (*)()>(library.resolve("visadouble_clear_calls"));
        sessionsFunction = reinterpret_cast<int (*)()>(library.resolve("visadouble_open_sessions"));
        shapeFunction = reinterpret_cast<void (*)(const char *, int)>(library.resolve("visadouble_set_answer_shape"));
        unplugFunction = reinterpret_cast<void (*)(const char *)>(library.resolve("visadouble_unplug"));
        resetFunction = reinterpret_cast<void (*)()>(library.resolve("visadouble_reset"));
        return callsFunction && clearFunction && sessionsFunction && shapeFunction
            && unplugFunction && resetFunction;
    }

    QStringList calls() const
    {
        return QString::fromLatin1(callsFunction()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearCalls() { clearFunction(); }
    int openSessions() const { return sessionsFunction(); }
    void setAnswerShape(const QString &resource, AnswerShape shape)
    {
        shapeFunction(resource.toLatin1().constData(), int(shape));
    }
    // The resource goes away: it cannot be opened, and its sessions fail.
    void unplug(const QString &resource) { unplugFunction(resource.toLatin1().constData()); }
    // Every resource present again, answering whole.
    void reset() { resetFunction(); }

private:
    QLibrary library;
    void (*shapeFunction)(const char *, int) = nullptr;
    void (*unplugFunction)(const char *) = nullptr;
    void (*resetFunction)() = nullptr;
    const char *(*callsFunction)() = nullptr;
    void (*clearFunction)() = nullptr;
    int (*sessionsFunction)() = nullptr;
};

#endif // DOUBLES_H
