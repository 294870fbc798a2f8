// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TESTS_COMMON_WINDOWFIXTURE_H
#define TESTS_COMMON_WINDOWFIXTURE_H

#include "app/mainwindow.h"
#include "app/utils.h"
#include "app/windowmemory.h"
#include "logreader.h"
#include "ports/serialportcombobox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

// The real window as the operator drives it: links chosen on the tabs, widgets found by their
// object names, the log read back with its colours. A test function may hold one for its own
// window, or a test class may derive from it and open a fresh window for every test function.
class WindowFixture
{
public:
    WindowFixture() : WindowFixture(closed) { open(); }

    enum Closed { closed };
    // Leaves the window to open(), e.g. from the init() of a deriving test class.
    explicit WindowFixture(Closed)
    {
        // Event-loop latency: the longest gap between ticks is what the operator would feel.
        forgetRemembered();
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            if (sinceTick.isValid())
                longestGap = qMax(longestGap, sinceTick.elapsed());
            sinceTick.start();
        });
    }

    ~WindowFixture() { close(); }
    // Every window starts as on a first run, unless a test keeps what the last one remembered.
    bool keepRemembered = false;
    static void forgetRemembered()
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, Utils::settingsOrganisation,
                           Utils::settingsApplication);
        settings.remove(windowMemoryGroup);
        settings.sync();
    }

    // Shows a new window, or the one handed over (built, for instance, under a message handler);
    // the fixture owns it from here on.
    void open(MainWindow *prebuilt = nullptr)
    {
        close();
        window = prebuilt ? prebuilt : new MainWindow;
        window->show();
        QCoreApplication::processEvents(); // the window finishes its start right after the show
        longestGap = 0;
        sinceTick.invalidate();
        ticker.start();
    }

    // Waits for a script that is still running, as the window's destructor does.
    void close()
    {
        ticker.stop();
        delete window;
        window = nullptr;
        if (!keepRemembered)
            forgetRemembered();
    }

    template<typename T> static T *child(const QObject *parent, const char *name)
    {
        T *object = parent->findChild<T *>(QLatin1String(name));
        if (!object)
            qFatal("no child %s", name);
        return object;
    }

    template<typename T> T *child(const char *name) const { return child<T>(window, name); }

    QPlainTextEdit *log() const { return child<QPlainTextEdit>("log"); }
    QString status() const { return child<QStatusBar>("status")->currentMessage(); }

    void useSerial(const QString &device)
    {
        auto *ports = child<SerialPortComboBox>("serialPort");
        ports->addExtraPort(device);
        ports->setCurrentIndex(ports->findText(device));
        child<QTabWidget>("interfaceTabs")->setCurrentIndex(0);
    }

    // Interactive commands and scripts alike take the host and the Port field.
    void useTcp(quint16 port)
    {
        child<QLineEdit>("host")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>("port")->setText(QString::number(port));
        child<QTabWidget>("interfaceTabs")->setCurrentIndex(2);
    }

    void type(const QString &command) { child<QComboBox>("command")->setEditText(command); }

    void query(const QString &command)
    {
        type(command);
        QTest::mouseClick(child<QPushButton>("query"), Qt::LeftButton);
    }

    void runScriptFile(const QString &path)
    {
        child<QLineEdit>("scriptFile")->setText(path);
        QTest::mouseClick(child<QPushButton>("runScript"), Qt::LeftButton);
    }

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    bool waitForCommandEnd(int timeoutMs = 10000)
    {
        return waitFor([this] { return status().contains(QLatin1String("Bytes received")); },
                       timeoutMs);
    }

    bool waitForStatus(const QString &ending, int timeoutMs = 10000)
    {
        return waitFor([&] { return status().endsWith(ending); }, timeoutMs);
    }

    bool waitForLog(const QString &text, int timeoutMs = 10000)
    {
        return waitFor([&] { return logTexts(log()).contains(text); }, timeoutMs);
    }

    // Waits for the last entry of a script run, "Script finished." or its red form.
    bool waitForScriptEnd(int timeoutMs)
    {
        return waitFor([this] { return scriptEnd().color.isValid(); }, timeoutMs);
    }

    LogEntry scriptEnd() const
    {
        const QList<LogEntry> entries = logEntries(log());
        for (int i = entries.size() - 1; i >= 0; --i) {
            if (entries.at(i).text.startsWith(QLatin1String("Script finished")))
                return entries.at(i);
        }
        return LogEntry{QString(), QColor()};
    }

    bool logContains(const QString &text, const QColor &color) const
    {
        for (const LogEntry &entry : logEntries(log())) {
            if (entry.text == text && entry.color == color)
                return true;
        }
        return false;
    }

    MainWindow *window = nullptr;
    QTimer ticker;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
};

inline QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

#endif // TESTS_COMMON_WINDOWFIXTURE_H
