// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors/describeerrorcode.h"

#include <QtTest>

// Checks that describeErrorCode() appends a text in brackets to an answer of four comma-separated
// fields whose first is a number from 0 to 65535, and returns other answers unchanged.
// describe_data() fills a table of answers and expected lines, and describe() runs once for each
// row.
class TestDescribeErrorCode : public QObject
{
    Q_OBJECT

private slots:
    void describe_data();
    void describe();
};

void TestDescribeErrorCode::describe_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("line");

    // The expected line repeats the answer exactly, blanks and leading zeros included: "2,0,0,0"
    // becomes "2,0,0,0 (Unknown error code 2)".
    const auto described = [](const char *answer, const char *text) {
        QTest::newRow(answer) << QString::fromLatin1(answer)
                              << QString::fromLatin1(answer) + " (" + QString::fromLatin1(text) + ")";
    };
    const auto unchanged = [](const char *answer) {
        QTest::newRow(answer) << QString::fromLatin1(answer) << QString::fromLatin1(answer);
    };

    described("16385,0,0,0", "Channel 0 Arc number exceeded");
    described("0,0,0,0", "No error");
    described("65535,0,0,0", "Error code maximum");
    described("2,0,0,0", "Unknown error code 2");
    // The other three fields are not read; they stay as the instrument sent them.
    described("49418,\"Board fault\",,x", "Board 0 internal supply error");
    described("1029,,,", "Debug code 5");
    described("00016385,0,0,0", "Channel 0 Arc number exceeded");
    // The toolkit's unsigned conversion accepts a plus sign and blanks around the digits.
    described("+5,0,0,0", "Unknown error code 5");
    described(" 16385 ,0,0,0", "Channel 0 Arc number exceeded");
    described("45061, 1 , 2 ,3 ", "Error generator 5");

    // The field count must be exactly four, so three, five or one field leave the answer alone
    // even though 16385 has a text.
    unchanged("16385,0,0");
    unchanged("16385,0,0,0,0");
    unchanged("16385");
    unchanged("");
    unchanged("70000,0,0,0");
    // One above the 65535 row, which still gets a text.
    unchanged("65536,0,0,0");
    unchanged("abc,0,0,0");
    unchanged("0x10,0,0,0");
    unchanged("16.5,0,0,0");
    unchanged("16 385,0,0,0");
    unchanged(",0,0,0");
    unchanged(",,,");
    unchanged(" ,0,0,0");
    unchanged("-1,0,0,0");
    unchanged("-16385,0,0,0");
    unchanged("-0,0,0,0");
    unchanged("Unknown command");
}

void TestDescribeErrorCode::describe()
{
    QFETCH(QString, answer);
    QFETCH(QString, line);

    QCOMPARE(describeErrorCode(answer), line);
}

QTEST_APPLESS_MAIN(TestDescribeErrorCode)

#include "tst_describeerrorcode.moc"
