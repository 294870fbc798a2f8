// SPDX-License-Identifier: GPL-3.0-or-later
// Odd script files run from the window against the simulator over TCP: a million lines, a line
// of a megabyte, a binary file. Each runs to its end without a crash or a frozen window.

#include "simulator.h"
#include "windowfixture.h"

class TestScriptFileFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oddFiles_data();
    void oddFiles();

private:
    QTemporaryDir folder;
    Simulator simulator;
};

void TestScriptFileFaults::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(simulator.start({"--tcp", "0"}));
}

void TestScriptFileFaults::oddFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected"); // entries that must be in the log, in order
    QTest::addColumn<bool>("clean");           // no failed checks

    QByteArray million;
    million.reserve(16 * 1000000);
    for (int i = 1; i < 1000000; ++i)
        million += i % 100000 == 0 ? QByteArray("ECHO line ") + QByteArray::number(i) + '\n'
                                   : QByteArray("// ") + QByteArray::number(i) + '\n';
    million += "STOP\n";
    QTest::newRow("a million lines") << million << QStringList{"line 100000", "line 900000"} << true;

    const QByteArray megabyte(1024 * 1024, 'A');
    QTest::newRow("a line of a megabyte")
        << QByteArray("ECHO before\n") + megabyte + "\n*IDN?\tovra.*\nSTOP\n"
        << QStringList{"before", QString(16384, QLatin1Char('A')) + "... (1032192 more characters not shown)", "*IDN?"}
        << true;

    // Every byte value except the line feed, in three long lines; their TABs make patterns that
    // fail or do not compile, each counted as an error.
    QByteArray binary;
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 4096; ++i) {
            const char c = char(i * 7 + line);
            binary += c == '\n' ? '\0' : c;
        }
        binary += '\n';
    }
    QTest::newRow("binary file")
        << QByteArray("RELAXED\nECHO before\n") + binary + "ECHO after\nSTOP\n" << QStringList{"before", "after"} << false;
}

void TestScriptFileFaults::oddFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    QFETCH(bool, clean);

    WindowFixture window;
    window.useTcp(simulator.tcpPort());
    window.runScriptFile(writeFile(folder.filePath(QStringLiteral("script.txt")), content));
    QVERIFY(window.waitForScriptEnd(120000));
    if (clean) {
        QCOMPARE(window.scriptEnd().text, QStringLiteral("Script finished."));
    } else {
        QVERIFY(window.scriptEnd().text.startsWith(QLatin1String("Script finished with ")));
        QCOMPARE(window.scriptEnd().color, QColor(Qt::red));
    }

    const QStringList texts = logTexts(window.log());
    int at = 0;
    for (const QString &text : expected) {
        while (at < texts.size() && texts.at(at) != text)
            ++at;
        QVERIFY2(at < texts.size(), qPrintable(QStringLiteral("missing in the log: ") + text.left(80)));
    }
    QVERIFY2(window.longestGap < 5000, qPrintable(QString::number(window.longestGap)));
}

QTEST_MAIN(TestScriptFileFaults)
#include "tst_scriptfilefaults.moc"
