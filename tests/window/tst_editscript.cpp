// SPDX-License-Identifier: GPL-3.0-or-later
// Edit hands the desktop's opener the file Run would read, by its absolute path. Runs on a real X
// display (xvfb-run), because only there do the desktop services start the opener; the opener
// is a stand-in on PATH that records what it was given.
#include <QtTest>

#include "windowfixture.h"

class TestEditScript : public QObject
{
    Q_OBJECT

private slots:
    void relativeNameOpensAbsolutePath();
};

void TestEditScript::relativeNameOpensAbsolutePath()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString given = folder.filePath(QStringLiteral("given"));
    const QString opener = writeFile(folder.filePath(QStringLiteral("xdg-open")),
                                     "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/given.part\"\n"
                                     "mv \"$(dirname \"$0\")/given.part\" \"$(dirname \"$0\")/given\"\n");
    QVERIFY(QFile(opener).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + qgetenv("PATH"));
    writeFile(folder.filePath(QStringLiteral("script.txt")), "ECHO hello\n");
    QVERIFY(QDir::setCurrent(folder.path()));

    WindowFixture window;
    window.child<QLineEdit>("scriptFile")->setText(QStringLiteral("script.txt"));
    QTest::mouseClick(window.child<QPushButton>("editScript"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(given), 10000);
    QFile file(given);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString url = QString::fromLocal8Bit(file.readAll());
    QCOMPARE(QUrl(url).isLocalFile() ? QUrl(url).toLocalFile() : url,
             QDir(folder.path()).absoluteFilePath(QStringLiteral("script.txt")));
    QVERIFY(window.log()->document()->isEmpty());
}

int main(int argc, char **argv)
{
    // The desktop services pick their opener by the desktop: none here, so xdg-open.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("KDE_FULL_SESSION");
    QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configuration.path()));
    QApplication application(argc, argv);
    TestEditScript test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editscript.moc"
