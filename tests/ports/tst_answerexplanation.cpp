// SPDX-License-Identifier: GPL-3.0-or-later
// What the log says when a command got no complete answer: the bytes that came, their line ends
// made visible, and the cause they point to.

#include "ports/answerexplanation.h"

#include <QtTest>

class TestAnswerExplanation : public QObject
{
    Q_OBJECT

private slots:
    void explains_data();
    void explains();
};

void TestAnswerExplanation::explains_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("answerEnd"); // the link's line end; empty for a bus
    QTest::addColumn<QString>("explanation");

    const QByteArray crLf("\r\n");
    const QByteArray lf("\n");
    const QString crOnly = QStringLiteral(" The instrument may end its answers with CR only.");
    QTest::newRow("nothing came") << QByteArray() << crLf << "No answer: nothing came back.";
    QTest::newRow("nothing came on a bus") << QByteArray() << QByteArray() << "No answer: nothing came back.";
    QTest::newRow("CR alone on a CR LF link")
        << QByteArray("ovra,HV,1,2.2\r") << crLf << "14 bytes without a line end: 'ovra,HV,1,2.2<CR>'." + crOnly;
    QTest::newRow("CR alone on an LF link") << QByteArray("12.5\r") << lf << "5 bytes without a line end: '12.5<CR>'." + crOnly;
    QTest::newRow("LF alone on a CR LF link (serial)")
        << QByteArray("12.5\n") << crLf
        << "5 bytes with a line end of LF alone: '12.5<LF>'. The instrument may end its answers with LF only.";
    // The links take CR LF where they want LF: bytes that end in it got their line end only after
    // the wait (the link waits for the LF that may follow a CR), whatever came before it.
    QTest::newRow("CR LF on an LF link, its LF after the wait")
        << QByteArray("12.5\r\n") << lf << "6 bytes, their line end came only after the wait: '12.5<CR><LF>'.";
    QTest::newRow("CR LF on a CR LF link, its LF after the wait")
        << QByteArray("ovra,HV,1\r\n") << crLf
        << "11 bytes, their line end came only after the wait: 'ovra,HV,1<CR><LF>'.";
    QTest::newRow("no line end at all") << QByteArray("12.5") << crLf << "4 bytes without a line end: '12.5'.";
    QTest::newRow("a single byte") << QByteArray("1") << lf << "1 byte without a line end: '1'.";
    QTest::newRow("more after its own line end (serial)")
        << QByteArray("A,1\r\nEV") << crLf << "7 bytes, more after the line end: 'A,1<CR><LF>EV'.";
    QTest::newRow("cut short on a bus") << QByteArray("ovra,H") << QByteArray() << "6 bytes, the answer did not end: 'ovra,H'.";
    QTest::newRow("control bytes and NUL shown as escapes")
        << QByteArray("A\0B\x1b\x7f", 5) << crLf << "5 bytes without a line end: 'A\\0B\\x1b\\x7f'.";
    // A long answer by its start and its end: the end holds the line end.
    QTest::newRow("long answer ending in CR")
        << QByteArray(100, 'x') + "12345678\r" << crLf
        << "109 bytes without a line end: '" + QString(28, QLatin1Char('x')) + "...2345678<CR>'." + crOnly;
    QTest::newRow("40 bytes shown whole") << QByteArray(40, 'y') << crLf
                                          << "40 bytes without a line end: '" + QString(40, QLatin1Char('y')) + "'.";
    // Quotes and per cent signs in an answer are shown as they are.
    QTest::newRow("an answer with %1 in it") << QByteArray("'%1'") << crLf << "4 bytes without a line end: ''%1''.";
}

void TestAnswerExplanation::explains()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, answerEnd);
    QFETCH(QString, explanation);
    QCOMPARE(explainIncompleteAnswer(received, answerEnd), explanation);
}

QTEST_GUILESS_MAIN(TestAnswerExplanation)
#include "tst_answerexplanation.moc"
