// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a script file the way the script panel does.

#include "script/scriptfile.h"

#include <QtTest>

// Writes small files into a temporary directory and checks the result of readScriptFile() and its
// two output parameters. readable() covers content that splits into lines, unreadable() the cases
// that must yield false, an empty list and a message. The directory is removed with the test
// object.
class TestScriptFile : public QObject
{
    Q_OBJECT

private slots:
    void readable_data();
    void readable();
    void unreadable_data();
    void unreadable();

private:
    QTemporaryDir dir;
};

void TestScriptFile::readable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("line feeds") << QByteArray("*IDN?\n\n:SYS:ERR?\t0,.*\n")
                                << QStringList{"*IDN?", "", ":SYS:ERR?\t0,.*"};
    QTest::newRow("carriage return and line feed")
        << QByteArray("*IDN?\r\n\r\n:SYS:ERR?\t0,.*\r\n") << QStringList{"*IDN?", "", ":SYS:ERR?\t0,.*"};
    QTest::newRow("last line without line end") << QByteArray("a\nb") << QStringList{"a", "b"};
    // A line end closes a line and opens none after it, so a single "\n" gives one empty line, not
    // two.
    QTest::newRow("one empty line") << QByteArray("\n") << QStringList{""};
    QTest::newRow("white space kept") << QByteArray("  a \t\n") << QStringList{"  a \t"};
}

void TestScriptFile::readable()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);

    // The row's name serves as file name, so rows do not overwrite each other's files.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // Filled beforehand to show that old lines are replaced and the error text is cleared on
    // success.
    QStringList read{"stale"};
    QString errorText{"stale"};
    QVERIFY(readScriptFile(path, &read, &errorText));
    QCOMPARE(read, lines);
    QCOMPARE(errorText, QString());
}

void TestScriptFile::unreadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << "missing.txt" << false
                                  << "Error opening file '%1': No such file or directory.";
    QTest::newRow("no name") << "" << false << "Error opening file '%1': No file name specified.";
    QTest::newRow("empty file") << "empty.txt" << true << "No commands given (file '%1' is empty).";
}

void TestScriptFile::unreadable()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(QString, message);

    // filePath("") would give the directory itself, so the nameless case passes an empty path.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    if (create) {
        QFile file(path);
        // Opening for writing creates the file; nothing is written, so it stays empty.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList lines{"stale"};
    QString errorText;
    QVERIFY(!readScriptFile(path, &lines, &errorText));
    QCOMPARE(lines, QStringList());
    QCOMPARE(errorText, message.arg(path));
}

QTEST_GUILESS_MAIN(TestScriptFile)
#include "tst_scriptfile.moc"
