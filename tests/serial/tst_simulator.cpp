// SPDX-License-Identifier: GPL-3.0-or-later
#include "siminstrument.h"
#include "simulator.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <QtTest>

namespace {
// A part without a leading colon stays under :CONF:ARC, while :SYS starts again from the root. The
// six queries give six fields in one answer, in the same order.
const QByteArray factoryQuery(":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?");
const QByteArray identification("ovra Quellmark GmbH,HV-SIM,0,2.2.0\r\n");
} // namespace

// Tests the simulated instrument at two levels. SimInstrument::handle() is called directly with a
// command line and returns the answer bytes, empty when the instrument stays silent. Simulator is
// started with command line options and reached from outside, through a TCP socket or the link to
// its pseudo-terminal. The TCP cases ask for port 0 and connect to the one that tcpPort() reports.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void singleCommand_data();
    void singleCommand();
    void setAndReadBack_data();
    void setAndReadBack();
    void errorQueueInOrder();
    void fallbackAnswer();

    void tcpAnswerInOneChunk();
    void answerShapes_data();
    void answerShapes();
    void hugeBinaryLineIsDropped();
    void ptyLinkLastsAsLongAsTheSimulator();
};

void TestSimulator::singleCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("identification") << QByteArray("*IDN?") << identification;
    QTest::newRow("identification lower case with line end") << QByteArray("*idn?\r\n") << identification;
    QTest::newRow("factory query") << factoryQuery << QByteArray("1;5;0.5s;1.0s;100V/s;1\r\n");
    QTest::newRow("factory query lower case padded")
        << QByteArray("  :conf:arc:cont?;num?;time?;wait?;ramp?;:sys:ovra:iset? \r\n")
        << QByteArray("1;5;0.5s;1.0s;100V/s;1\r\n");
    QTest::newRow("empty error queue") << QByteArray(":SYS:ERR?") << QByteArray("0,0,0,0\r\n");
    QTest::newRow("set without query is silent") << QByteArray(":CONF:ARC:NUM 7") << QByteArray();
    QTest::newRow("interface local is silent") << QByteArray(":CONF:INTER LOCAL") << QByteArray();
    QTest::newRow("stop is silent") << QByteArray("STOP") << QByteArray();
    QTest::newRow("unknown query is silent") << QByteArray(":SYS:FOO?") << QByteArray();
    // The length is given because the line begins with a zero byte, where the string would
    // otherwise end.
    QTest::newRow("binary junk is silent") << QByteArray("\0\xff\x01?", 4) << QByteArray();
    QTest::newRow("empty line is silent") << QByteArray("\r\n") << QByteArray();
}

void TestSimulator::singleCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    SimInstrument instrument;
    QCOMPARE(instrument.handle(command), answer);
}

void TestSimulator::setAndReadBack_data()
{
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<QByteArrayList>("answers");

    // Only the query adds to the answer: setting NUM leaves no empty field before the 7.
    QTest::newRow("arc number")
        << QByteArrayList{":CONF:ARC:NUM 7;NUM?", factoryQuery}
        << QByteArrayList{"7\r\n", "1;7;0.5s;1.0s;100V/s;1\r\n"};
    // Values come back in the instrument's own format: 2 is read as 2.0s, 0.25 as 0.25s. The
    // closing factory query shows that the arc number and ISET kept their values.
    QTest::newRow("every arc value, lower case")
        << QByteArrayList{":conf:arc:cont 0;CONT?", ":CONF:ARC:MODE 1;mode?", ":CONF:ARC:TIME 2;TIME?",
                          ":CONF:ARC:WAIT 0.25;WAIT?", ":CONF:ARC:RAMP 12.5;RAMP?", factoryQuery}
        << QByteArrayList{"0\r\n", "1\r\n", "2.0s\r\n", "0.25s\r\n", "12.5V/s\r\n", "0;5;2.0s;0.25s;12.5V/s;1\r\n"};
    // The trailing semicolon must not produce an empty answer line.
    QTest::newRow("iset switched off without answer")
        << QByteArrayList{":SYS:OVRA:ISET 0;", ":SYS:OVRA:ISET?"} << QByteArrayList{"", "0\r\n"};
    // TIME exists under both :SYS and :CONF:ARC; setting the clock must leave the arc time at
    // 0.5s.
    QTest::newRow("clock apart from arc time")
        << QByteArrayList{":SYS:DATE 17-09-12;DATE?", ":SYS:TIME 15:05:15;TIME?", ":CONF:ARC:TIME?"}
        << QByteArrayList{"17-09-12\r\n", "15:05:15\r\n", "0.5s\r\n"};
    // A refused value is skipped without an answer, the old one stays, and the query in the same
    // line is still served.
    QTest::newRow("unreadable value is not taken")
        << QByteArrayList{":CONF:ARC:NUM abc;NUM?", ":CONF:ARC:RAMP -3;RAMP?"} << QByteArrayList{"5\r\n", "100V/s\r\n"};
    QTest::newRow("reset restores the factory values")
        << QByteArrayList{":CONF:ARC:NUM 9", "*RST", ":CONF:ARC:NUM?"} << QByteArrayList{"", "", "5\r\n"};
    QTest::newRow("output starts off at 0 V")
        << QByteArrayList{":SOUR:VOLT?;:OUTP?"} << QByteArrayList{"0;0\r\n"};
    QTest::newRow("voltage with and without unit")
        << QByteArrayList{":SOUR:VOLT 250;VOLT?", ":sour:volt 1250.5 V;volt?", ":SOUR:VOLT 12.5v;VOLT?"}
        << QByteArrayList{"250\r\n", "1250.5\r\n", "12.5\r\n"};
    QTest::newRow("output switched by number and by word")
        << QByteArrayList{":OUTP 1;OUTP?", ":OUTP OFF;OUTP?", ":outp on;outp?", ":OUTP 0;OUTP?"}
        << QByteArrayList{"1\r\n", "0\r\n", "1\r\n", "0\r\n"};
    // The first line moves voltage and switch away from their starting values, so that a refused
    // value can be told from a reset to 0.
    QTest::newRow("unreadable voltage and switch values are not taken")
        << QByteArrayList{":SOUR:VOLT 100;:OUTP 1", ":SOUR:VOLT -5;VOLT?", ":SOUR:VOLT abc;VOLT?", ":OUTP 2;OUTP?",
                          ":OUTP maybe;OUTP?"}
        << QByteArrayList{"", "100\r\n", "100\r\n", "1\r\n", "1\r\n"};
    QTest::newRow("reset brings the output to 0 V and off")
        << QByteArrayList{":SOUR:VOLT 400;:OUTP 1", "*RST", ":SOUR:VOLT?;:OUTP?"} << QByteArrayList{"", "", "0;0\r\n"};
}

void TestSimulator::setAndReadBack()
{
    QFETCH(QByteArrayList, commands);
    QFETCH(QByteArrayList, answers);
    // One instrument serves the whole row, so later commands see what earlier ones have set.
    SimInstrument instrument;
    // The two lists run in parallel: each command needs an entry in answers, an empty one where
    // silence is expected.
    for (int i = 0; i < commands.size(); ++i)
        QCOMPARE(instrument.handle(commands.at(i)), answers.at(i));
}

void TestSimulator::errorQueueInOrder()
{
    SimInstrument instrument;
    instrument.queueError(3);
    instrument.queueError(201);
    // Each query takes the oldest error off the queue; once it is empty the code is 0.
    QCOMPARE(instrument.handle(":SYS:ERR?"), QByteArray("3,0,0,0\r\n"));
    QCOMPARE(instrument.handle(":sys:err?"), QByteArray("201,0,0,0\r\n"));
    QCOMPARE(instrument.handle(":SYS:ERR?"), QByteArray("0,0,0,0\r\n"));
}

void TestSimulator::fallbackAnswer()
{
    SimInstrument instrument;
    // The text is given without a line end; handle() adds CR LF.
    instrument.setFallbackAnswer("HELLO");
    QCOMPARE(instrument.handle(":SYS:FOO?"), QByteArray("HELLO\r\n"));
    QCOMPARE(instrument.handle("*IDN?"), identification);
    // The fallback stands in for unknown queries only: known ones keep their answer and a line
    // without a question mark stays silent.
    QCOMPARE(instrument.handle(":SYS:FOO 1"), QByteArray());
}

void TestSimulator::tcpAnswerInOneChunk()
{
    Simulator sim;
    // The error is queued by option, before any client connects.
    QVERIFY(sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--error"), QStringLiteral("42")}));
    QVERIFY(sim.tcpPort() != 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
    QVERIFY(socket.waitForConnected(3000));
    socket.write(":SYS:ERR?\r\n");
    QVERIFY(socket.waitForReadyRead(3000));
    QCOMPARE(socket.readAll(), QByteArray("42,0,0,0\r\n"));
    QCOMPARE(sim.terminate(), 0);
}

void TestSimulator::answerShapes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("first");  // the first piece the client receives
    QTest::addColumn<QByteArray>("answer"); // all of it

    // The identification without its CR LF, 34 of 36 bytes.
    const QByteArray id = identification.left(identification.size() - 2);
    const QByteArray query("*IDN?\r\n");
    // The first piece is the first 18 of the 36 bytes, "ovra Quellmark Gmb".
    QTest::newRow("split answer") << QStringList{"--split-answer", "300"} << query
                                  << identification.left(identification.size() / 2) << identification;
    QTest::newRow("no line end") << QStringList{"--no-line-end"} << query << id << id;
    QTest::newRow("line feed alone") << QStringList{"--lf-only"} << query << id + "\n" << id + "\n";
    // A raw SCPI socket: the command ends in LF as well.
    QTest::newRow("line feed alone both ways") << QStringList{"--lf-only"} << QByteArray("*IDN?\n")
                                               << id + "\n" << id + "\n";
}

void TestSimulator::answerShapes()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, answer);

    Simulator sim;
    QVERIFY(sim.start(options << QStringLiteral("--tcp") << QStringLiteral("0")));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
    QVERIFY(socket.waitForConnected(3000));
    socket.write(command);
    QVERIFY(socket.waitForReadyRead(3000));
    // Read at once, before the second piece of a split answer can arrive.
    QByteArray received = socket.readAll();
    QCOMPARE(received, first);
    // Besides letting a second piece arrive, the pause exposes surplus bytes, such as a line end
    // that should have been left out.
    QTest::qWait(500);
    received += socket.readAll();
    QCOMPARE(received, answer);
}

void TestSimulator::hugeBinaryLineIsDropped()
{
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--tcp"), QStringLiteral("0")}));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
    QVERIFY(socket.waitForConnected(3000));

    // As 7 is odd, i * 7 runs through all 256 byte values. Line feeds are then replaced, because
    // one of them would split the junk into shorter lines.
    QByteArray junk(200 * 1024, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char(i * 7);
    junk.replace('\n', '?');
    // This *IDN? is the tail of the oversized line and must go unanswered with it.
    socket.write(junk + "*IDN?\n");
    socket.write("*IDN?\n");
    QByteArray answer;
    // The condition is evaluated repeatedly; each pass appends only what has newly arrived.
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).size() >= identification.size(), 5000);
    // The oversized line got no answer; the one after it did.
    QCOMPARE(answer, identification);
    QVERIFY(sim.isRunning());
}

void TestSimulator::ptyLinkLastsAsLongAsTheSimulator()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyOVRA"));
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--pty"), QStringLiteral("--link"), link}));
    QVERIFY(sim.pty().startsWith(QLatin1String("/dev/pts/")));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.pty());
    QCOMPARE(sim.terminate(), 0);
    // exists() follows the link and is false for a dangling one too, so isSymLink() has to rule
    // out that the link itself was left behind.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
