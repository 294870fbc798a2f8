#ifndef DOUBLES_H
#define DOUBLES_H

#include <QLibrary>
#include <QString>
#include <QStringList>

// The test-side handles of the GPIB and VISA library doubles. They load the same files the links
// load (through the library search path), so they see the same simulated bus and call log.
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
        return setBusFunction && queueFunction && callsFunction && clearFunction && gapFunction
            && onlineFunction;
    }

    void setBus(const QByteArray &bus) { setBusFunction(bus.constData()); }
    void queueWriteStatus(int status) { queueFunction(status); }
    QStringList calls() const
    {
        return QString::fromLatin1(callsFunction()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearCalls() { clearFunction(); }
    long long lastWriteGapUs() const { return gapFunction(); }
    int devicesOnline() const { return onlineFunction(); }

private:
    QLibrary library;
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
        return callsFunction && clearFunction && sessionsFunction;
    }

    QStringList calls() const
    {
        return QString::fromLatin1(callsFunction()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearCalls() { clearFunction(); }
    int openSessions() const { return sessionsFunction(); }

private:
    QLibrary library;
    const char *(*callsFunction)() = nullptr;
    void (*clearFunction)() = nullptr;
    int (*sessionsFunction)() = nullptr;
};

#endif // DOUBLES_H
