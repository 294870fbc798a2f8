// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/ovraserialport.h"

#include <QtTest>

// Checks hexEncoded() row by row: it renders bytes as quoted text, followed by the same bytes in
// parentheses as two upper-case hexadecimal digits each.
class TestHexEncoded : public QObject
{
    Q_OBJECT

private slots:
    void rendering_data();
    void rendering();
};

void TestHexEncoded::rendering_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no bytes") << QByteArray() << QStringLiteral("\"\" ()");
    QTest::newRow("letters") << QByteArray("abc") << QStringLiteral("\"abc\" (616263)");
    QTest::newRow("answer with line end") << QByteArray("OK\r\n") << QStringLiteral("\"OK\u2026\u2026\" (4F4B0D0A)");
    // The quoted text ends at the first zero byte while the hexadecimal part covers all five
    // bytes. The explicit length is needed, as QByteArray would otherwise stop at the zero too.
    QTest::newRow("zero byte in the middle") << QByteArray("AB\0CD", 5) << QStringLiteral("\"AB\" (4142004344)");
    QTest::newRow("zero byte first") << QByteArray("\0A", 2) << QStringLiteral("\"\" (0041)");
    QTest::newRow("tab") << QByteArray("\t") << QStringLiteral("\"\u2026\" (09)");
    QTest::newRow("delete and C1 control") << QByteArray("\x7f\x85") << QStringLiteral("\"\u2026\u2026\" (7F85)");
    // Bytes are read as Latin-1, so E4 becomes a letter; AD is not printable and becomes an
    // ellipsis.
    QTest::newRow("latin-1 letter and soft hyphen") << QByteArray("\xe4\xad") << QStringLiteral("\"\u00e4\u2026\" (E4AD)");
    QTest::newRow("double quote stays as it is") << QByteArray("\"") << QStringLiteral("\"\"\" (22)");
    QTest::newRow("space is printable") << QByteArray("a b") << QStringLiteral("\"a b\" (612062)");
}

void TestHexEncoded::rendering()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(hexEncoded(bytes), expected);
}

QTEST_GUILESS_MAIN(TestHexEncoded)
#include "tst_hexencoded.moc"
