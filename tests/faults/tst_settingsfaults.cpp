// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged or unreadable settings file: the window starts with the history it could read, keeps
// the files of this session, and moves a file it could not read aside (never deleting it), with a
// red line in the log that names both files. Harmless oddities are simply read.

#include "dialogs/dialogfirmwareupdate.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const uid_t nobody = 65534;

// Runs the window's whole life (start, show, end) as an unprivileged user when the test runs as
// root, so that file permissions apply.
class Unprivileged
{
public:
    Unprivileged() : active(::geteuid() == 0 && ::seteuid(nobody) == 0) {}
    ~Unprivileged()
    {
        if (active && ::seteuid(0) != 0)
            qFatal("cannot return to root");
    }

private:
    bool active;
};

} // namespace

class TestSettingsFaults : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsFaults(const QString &configHome) : configHome(configHome) {}

private slots:
    void damagedSettings_data();
    void damagedSettings();

private:
    QStringList historyShown(MainWindow *window) const;

    const QString configHome;
};

QStringList TestSettingsFaults::historyShown(MainWindow *window) const
{
    auto *files = window->findChild<QComboBox *>(QStringLiteral("updateFile"));
    if (!files)
        qFatal("no updateFile");
    QStringList items;
    for (int i = 0; i < files->count(); ++i)
        items << files->itemText(i);
    return items;
}

void TestSettingsFaults::damagedSettings_data()
{
    QTest::addColumn<QByteArray>("content");     // "DIRECTORY": the settings path is a folder
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QStringList>("history");    // what the firmware dialog offers
    QTest::addColumn<bool>("movedAside");        // the file was moved aside, as it was

    const QByteArray good("[HexFiles]\n0=/fw/a.hex\n1=/fw/b.hex\n");
    const QStringList both{"/fw/a.hex", "/fw/b.hex"};
    QTest::newRow("readable history") << good << 0644 << both << false;
    QTest::newRow("a blank line") << QByteArray("[HexFiles]\n0=/fw/a.hex\n\n1=/fw/b.hex\n") << 0644 << both << false;
    QTest::newRow("an empty value") << QByteArray("[HexFiles]\n0=/fw/a.hex\n1=\n2=/fw/b.hex\n") << 0644 << both << false;
    QTest::newRow("an empty group") << QByteArray("[HexFiles]\n") << 0644 << QStringList() << false;
    QTest::newRow("only comments") << QByteArray("; kept by hand\n# another\n") << 0644 << QStringList() << false;
    // As an editor on Windows may save it.
    QTest::newRow("a byte-order mark") << "\xEF\xBB\xBF" + good << 0644 << both << false;
    QTest::newRow("a byte-order mark and CR LF")
        << QByteArray("\xEF\xBB\xBF[HexFiles]\r\n0=/fw/a.hex\r\n1=/fw/b.hex\r\n") << 0644 << both << false;
    QTest::newRow("a byte-order mark before a comment")
        << "\xEF\xBB\xBF; kept by hand\n" + good << 0644 << both << false;
    QTest::newRow("a byte-order mark not at the start") << QByteArray("[HexFiles]\n\xEF\xBB\xBF\n0=/fw/a.hex\n") << 0644
                                                        << QStringList{"/fw/a.hex"} << true;
    QTest::newRow("settings path is a folder") << QByteArray("DIRECTORY") << 0755 << QStringList() << true;
    QTest::newRow("no permission at all") << good << 0 << QStringList() << true;
    QTest::newRow("write permission only") << good << 0222 << QStringList() << true;

    QByteArray binary;
    for (int i = 0; i < 2048; ++i)
        binary += char(i * 37 + 11);
    QTest::newRow("binary garbage") << binary << 0644 << QStringList() << true;
    QTest::newRow("a stray line before the history") << "not a setting\n" + good << 0644 << both << true;
    QTest::newRow("unclosed group") << QByteArray("[HexFiles\n0=/fw/a.hex\n") << 0644 << QStringList{"/fw/a.hex"} << true;
    QTest::newRow("broken stored value")
        << QByteArray("[HexFiles]\n0=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1garbage)\n1=/fw/b.hex\n") << 0644
        << QStringList{"/fw/b.hex"} << true;
}

void TestSettingsFaults::damagedSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(int, permissions);
    QFETCH(QStringList, history);
    QFETCH(bool, movedAside);

    // A settings folder per row: the settings keep every file they have read in a cache.
    const QString home = configHome + QLatin1Char('/') + QLatin1String(QTest::currentDataTag());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home);
    const QString folder = home + QStringLiteral("/ovra Quellmark GmbH");
    const QString settingsPath = folder + QStringLiteral("/ovra Terminal.ini");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(home).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    if (content == "DIRECTORY") {
        QVERIFY(QDir().mkpath(settingsPath));
    } else {
        writeFile(settingsPath, content);
        // The file belongs to the user who runs the window, so only its permission bits count.
        if (::geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(settingsPath).constData(), nobody, nobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(settingsPath).constData(), mode_t(permissions)) == 0);
    }

    QStringList shown;
    QList<LogEntry> entries;
    {
        Unprivileged user;
        auto *window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents(); // the window finishes its start right after the show
        shown = historyShown(window);
        entries = logEntries(window->findChild<QPlainTextEdit *>(QStringLiteral("log")));
        // The operator picks one more firmware file in this session.
        auto *dialog = window->findChild<DialogFirmwareUpdate *>();
        QVERIFY(dialog);
        dialog->setFileChooser([](QWidget *, const QString &, const QString &, const QString &) {
            return QStringLiteral("/fw/new.hex");
        });
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("selectUpdateFile")), Qt::LeftButton);
        QCOMPARE(historyShown(window).last(), QStringLiteral("/fw/new.hex"));
        delete window; // the firmware dialog saves its history here
    }

    QCOMPARE(shown, history);
    const QStringList aside = QDir(folder).entryList({QStringLiteral("ovra Terminal.ini.unreadable-*")},
                                                     QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(aside.size(), movedAside ? 1 : 0);
    if (movedAside) {
        const QString asidePath = folder + QLatin1Char('/') + aside.first();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().color, QColor(Qt::red));
        QVERIFY2(entries.first().text.contains(settingsPath) && entries.first().text.contains(asidePath),
                 qPrintable(entries.first().text));
        if (content == "DIRECTORY") {
            QVERIFY(QFileInfo(asidePath).isDir());
        } else {
            QVERIFY(::chmod(QFile::encodeName(asidePath).constData(), 0644) == 0);
            QFile old(asidePath);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), content);
        }
    } else {
        QVERIFY(entries.isEmpty());
    }
    // The history is written back: what was read, then this session's file.
    QSettings settings(settingsPath, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    settings.beginGroup(QStringLiteral("HexFiles"));
    QStringList stored;
    for (const QString &key : settings.childKeys())
        stored << settings.value(key).toString();
    QCOMPARE(stored, history + QStringList{"/fw/new.hex"});
}

int main(int argc, char *argv[])
{
    // Nothing may touch the user's own settings.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    ::chmod(QFile::encodeName(configHome.path()).constData(), 0777);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    TestSettingsFaults test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfaults.moc"
