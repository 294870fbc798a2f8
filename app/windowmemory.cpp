// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowmemory.h"

#include "app/utils.h"

#include <QSettings>
#include <QVariant>

// Carries the window's remembered state to and from one group of the INI settings file. Reading
// starts from the caller's defaults and lets each stored value replace its default only after a
// helper has checked its form. Writing clears the group and stores every value again. Both
// directions spell out the same keys, so a key changed in one must be changed in the other.
const QString windowMemoryGroup = QStringLiteral("Window");

namespace {
// Only a value of the expected form replaces the default: a hand-edited or damaged file must not
// give the window a state it could not have reached itself.
void readText(const QSettings &settings, const QString &key, QString *value)
{
    // A missing key gives an invalid variant and fails the type test. So does a hand-typed text
    // with unquoted commas, which QSettings reads back as a list.
    const QVariant stored = settings.value(key);
    if (stored.userType() == QMetaType::QString)
        *value = stored.toString();
}

void readFlag(const QSettings &settings, const QString &key, bool *value)
{
    // Compared as text because QVariant's own conversion to bool would take nearly any word as
    // true; here "1" or "yes" keeps the default.
    const QString stored = settings.value(key).toString();
    if (stored == QLatin1String("true") || stored == QLatin1String("false"))
        *value = stored == QLatin1String("true");
}

void readIndex(const QSettings &settings, const QString &key, int lastIndex, int *value)
{
    // Text that is not a number leaves ok false. With lastIndex 2, stored values 0 to 2 are taken,
    // while 3 and -1 keep the default.
    bool ok = false;
    const int stored = settings.value(key).toString().toInt(&ok);
    if (ok && stored >= 0 && stored <= lastIndex)
        *value = stored;
}

void readList(const QSettings &settings, const QString &key, int limit, QStringList *value)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return;
    QStringList items;
    // One item is read back as a plain text, several as a list of texts.
    if (stored.userType() == QMetaType::QString)
        items << stored.toString();
    else if (stored.userType() == QMetaType::QStringList)
        items = stored.toStringList();
    else
        return;
    // Empty entries go first so that they do not use up the limit. With a limit of 100, 130 items
    // lose their first 30, and 40 items are all kept because qMax stops the start from going
    // negative.
    items.removeAll(QString());
    *value = items.mid(qMax(0, items.size() - limit));
}
}

WindowMemory WindowMemory::read(const WindowMemory &defaults)
{
    WindowMemory memory = defaults;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, Utils::settingsOrganisation,
                       Utils::settingsApplication);
    // A file that cannot be read or parsed yields the defaults as a whole; a file that does not
    // exist yet is no error and falls through to the per-key defaults.
    if (settings.status() != QSettings::NoError)
        return memory;
    settings.beginGroup(windowMemoryGroup);
    // The bound is the highest tab index accepted, so a further tab needs a higher one here.
    readIndex(settings, QStringLiteral("interfaceTab"), 2, &memory.interfaceTab);
    readText(settings, QStringLiteral("serialPort"), &memory.serialPort);
    readFlag(settings, QStringLiteral("fastSerial"), &memory.fastSerial);
    readFlag(settings, QStringLiteral("serialWithoutEcho"), &memory.serialWithoutEcho);
    readText(settings, QStringLiteral("gpibAddress"), &memory.gpibAddress);
    readFlag(settings, QStringLiteral("preferVendorVisa"), &memory.preferVendorVisa);
    readText(settings, QStringLiteral("host"), &memory.host);
    readText(settings, QStringLiteral("port"), &memory.port);
    readIndex(settings, QStringLiteral("lineEnd"), 1, &memory.lineEnd);
    readText(settings, QStringLiteral("scriptFile"), &memory.scriptFile);
    readList(settings, QStringLiteral("commandHistory"), historyLimit, &memory.commandHistory);
    readList(settings, QStringLiteral("plottedCommands"), 1000, &memory.plottedCommands);
    settings.endGroup();
    return memory;
}

void WindowMemory::write() const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, Utils::settingsOrganisation,
                       Utils::settingsApplication);
    settings.beginGroup(windowMemoryGroup);
    // Inside the group this drops the group's keys only, including any no longer written below. It
    // has to follow beginGroup(), since without a group it would clear the whole file.
    settings.remove(QString());
    settings.setValue(QStringLiteral("interfaceTab"), interfaceTab);
    settings.setValue(QStringLiteral("serialPort"), serialPort);
    settings.setValue(QStringLiteral("fastSerial"), fastSerial);
    settings.setValue(QStringLiteral("serialWithoutEcho"), serialWithoutEcho);
    settings.setValue(QStringLiteral("gpibAddress"), gpibAddress);
    settings.setValue(QStringLiteral("preferVendorVisa"), preferVendorVisa);
    settings.setValue(QStringLiteral("host"), host);
    settings.setValue(QStringLiteral("port"), port);
    settings.setValue(QStringLiteral("lineEnd"), lineEnd);
    settings.setValue(QStringLiteral("scriptFile"), scriptFile);
    // Trims from the front, where the oldest commands are.
    const QStringList recentHistory = commandHistory.mid(qMax(0, commandHistory.size() - historyLimit));
    settings.setValue(QStringLiteral("commandHistory"), recentHistory);
    settings.setValue(QStringLiteral("plottedCommands"), plottedCommands);
    settings.endGroup();
    settings.sync();
}
