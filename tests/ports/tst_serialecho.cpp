// SPDX-License-Identifier: GPL-3.0-or-later
// What only the serial link has: the echo handshake in its three modes, its trace, its verdict on
// the echo. The contract all links share is proven in tst_portcontract.

#include "ports/ovraserialport.h"
#include "ptypeer.h"
#include "simulator.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Runs the serial port class through complete exchanges and checks the answer, the verdict and, in
// some tests, the debug trace. The far end is either a simulator process, used for ordinary
// dialogues and its built-in faults, or a PtyPeer, where the test itself decides which bytes come
// back and when. The port's three constructor flags select synchronous waiting, whole-line echo
// and no echo. Each test follows the same order: start the far end, attach the spies, connect,
// write, wait, then compare. Nothing but the constants below is shared between tests, so each run
// builds its own port and peer.
const QByteArray identification("ovra Quellmark GmbH,HV-SIM,0,2.2.0\r\n");
// Six queries in one line: the simulator answers them with six fields separated by semicolons and
// a single line end, so this is still one exchange.
const QByteArray factoryQuery(":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?;:SYS:OVRA:ISET?");
const QString communicationError = QStringLiteral("Communication error.");

// Filters the first argument of each recorded signal by a case-sensitive prefix and keeps the
// order of emission. The list is a snapshot, so a caller that waits for traces must call it again.
// "Received echo: " and "Received wrong echo" differ early enough that neither filter catches the
// other's lines.
QStringList tracesStartingWith(const QSignalSpy &trace, const QString &start)
{
    QStringList lines;
    for (const QList<QVariant> &arguments : trace) {
        const QString line = arguments.at(0).toString();
        if (line.startsWith(start))
            lines.append(line);
    }
    return lines;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row.
// A column's name and type must therefore match the QFETCH in the test, or the run aborts.
class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void exchangeWithSimulator_data();
    void exchangeWithSimulator();
    void perCharacterHandshake_data();
    void perCharacterHandshake();
    void echoFaults_data();
    void echoFaults();
    void bytesOfItsOwnDuringTheEcho_data();
    void bytesOfItsOwnDuringTheEcho();
    void wholeLineEcho_data();
    void wholeLineEcho();
    void answersFromOwnPty_data();
    void answersFromOwnPty();
    void resultRightAfterWrite_data();
    void resultRightAfterWrite();
    void withoutEchoPartialAnswerEndsOnBudget();
    void secondWriteStartsAfresh();
    void simulatorKilledMidExchange();
    void ptyClosedBeforeSynchronousExchange();
};

void TestSerialPort::exchangeWithSimulator_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<bool>("wholeLineEcho");
    QTest::addColumn<bool>("withoutEcho");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");

    const QStringList plain;
    QTest::newRow("per character") << plain << false << false << QByteArray("*IDN?") << identification;
    QTest::newRow("per character, error query")
        << QStringList{QStringLiteral("--error"), QStringLiteral("7")} << false << false << QByteArray(":SYS:ERR?")
        << QByteArray("7,0,0,0\r\n");
    QTest::newRow("whole line factory query") << plain << true << false << factoryQuery
                                              << QByteArray("1;5;0.5s;1.0s;100V/s;1\r\n");
    // The simulator's --no-echo and the port's third flag go together here. With only one of them
    // set, the port would wait for an echo that never comes or be handed the echo as if it were
    // the answer.
    QTest::newRow("without echo") << QStringList{QStringLiteral("--no-echo")} << false << true
                                  << QByteArray("*IDN?") << identification;
    // Both port flags are set while the simulator echoes nothing, so the exchange can only succeed
    // if the whole-line flag is ignored.
    QTest::newRow("without echo wins over whole line") << QStringList{QStringLiteral("--no-echo")} << true << true
                                                       << QByteArray("*IDN?") << identification;
    QTest::newRow("per character, answer split") << QStringList{QStringLiteral("--split")} << false << false
                                                 << QByteArray("*IDN?") << identification;
    QTest::newRow("whole line, answer split") << QStringList{QStringLiteral("--split")} << true << false
                                              << QByteArray("*IDN?") << identification;
    // The equals sign keeps the empty value inside one argument. A line end alone is a complete
    // answer: it must be announced and handed over as the two bytes CR LF.
    QTest::newRow("empty answer") << QStringList{QStringLiteral("--answer=")} << false << false
                                  << QByteArray(":SYS:FOO?") << QByteArray("\r\n");
    // 20000 characters plus the line end make 20002 bytes, which must come out of a single read()
    // after the first readyRead. This fails if the port announces an answer before its line end
    // has arrived.
    const QString longText(20000, QLatin1Char('X'));
    QTest::newRow("very long answer") << QStringList{QStringLiteral("--answer"), longText} << false << false
                                      << QByteArray(":SYS:LONG?") << (longText.toLatin1() + "\r\n");
}

// Each row once signal-driven and once synchronous, on one simulator.
void TestSerialPort::exchangeWithSimulator()
{
    QFETCH(QStringList, simArguments);
    QFETCH(bool, wholeLineEcho);
    QFETCH(bool, withoutEcho);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);

    Simulator sim;
    QVERIFY(sim.start(simArguments + QStringList{QStringLiteral("--pty")}));

    {
        // The inner scope destroys this port before the synchronous one opens the same pty, so the
        // two never compete for the simulator's bytes.
        OvraSerialPort port(false, wholeLineEcho, withoutEcho);
        QSignalSpy ready(&port, &OvraBasePort::readyRead);
        QVERIFY(port.connectToPort(sim.pty()));
        port.write(command);
        // No event loop has run since write(), so the signal cannot have been emitted before this
        // wait starts listening for it.
        QVERIFY(ready.wait(5000));
        QCOMPARE(port.read(), answer);
        QCOMPARE(port.result(), QString());
        QCOMPARE(port.errorString(), QString());
        port.close();
    }
    if (simArguments.contains(QStringLiteral("--error")))
        return;   // the queue is read now
    {
        OvraSerialPort port(true, wholeLineEcho, withoutEcho);
        QSignalSpy ready(&port, &OvraBasePort::readyRead);
        QVERIFY(port.connectToPort(sim.pty()));
        QVERIFY(port.waitForConnected(1000));
        port.write(command);
        QVERIFY(port.waitForReadyRead(3000));
        QCOMPARE(port.read(), answer);
        QCOMPARE(port.result(), QString());
        // Synchronous mode reports through the return value of waitForReadyRead() alone; the
        // signal must stay silent even though an answer came.
        QCOMPARE(ready.count(), 0);
        port.close();
    }
}

void TestSerialPort::perCharacterHandshake_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("framed");

    // The port trims white space at both ends and adds CR LF itself. "  *IDN? " thus becomes the 7
    // bytes of "*IDN?\r\n", and a command of nothing but white space still sends the 2 bytes of
    // the line end.
    QTest::newRow("padded identification query") << QByteArray("  *IDN? ") << QByteArray("*IDN?\r\n");
    QTest::newRow("white space only") << QByteArray(" \t\r\n") << QByteArray("\r\n");
}

// Plays the instrument by hand: no character may leave before the previous one was echoed.
void TestSerialPort::perCharacterHandshake()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, framed);

    PtyPeer pty;
    QVERIFY(pty.isOpen());
    OvraSerialPort port(false, false, false);
    QSignalSpy ready(&port, &OvraBasePort::readyRead);
    QSignalSpy trace(&port, &OvraBasePort::debug);
    QVERIFY(port.connectToPort(pty.path));
    port.write(command);

    // One round per framed byte: take exactly one byte, hold its echo back for 40 ms to show that
    // no second byte follows, then return it to release the next. The line end goes through the
    // same handshake as the text, so "*IDN?\r\n" takes 7 rounds.
    for (const char c : framed) {
        const QByteArray sent = pty.waitAndTake(3000);
        QCOMPARE(sent, QByteArray(1, c));
        QTest::qWait(40);
        QCOMPARE(pty.take(), QByteArray());
        pty.put(sent);
    }
    // With the last echo returned, nothing more may be sent, and the echoed bytes must not have
    // been taken for an answer. Only the line put next may raise readyRead.
    QTest::qWait(40);
    QCOMPARE(pty.take(), QByteArray());
    QCOMPARE(ready.count(), 0);
    pty.put("OK\r\n");
    QVERIFY(ready.wait(3000));
    QCOMPARE(port.read(), QByteArray("OK\r\n"));
    QCOMPARE(port.result(), QString());

    const QStringList writes = tracesStartingWith(trace, QStringLiteral("Writing next char: "));
    // The size is compared first because a failed QCOMPARE leaves the test; first() is therefore
    // never called on an empty list.
    QCOMPARE(writes.size(), framed.size());
    QCOMPARE(writes.first(), QStringLiteral("Writing next char: %1.").arg(hexEncoded(framed.left(1))));
    QCOMPARE(tracesStartingWith(trace, QStringLiteral("Received echo: ")).size(), framed.size());
    QVERIFY(tracesStartingWith(trace, QStringLiteral("Received wrong echo")).isEmpty());
}

// charsWritten shows how far the handshake got: a byte is written only after something came back
// for the one before. Without any echo that is 1, with three echoes it is 4, and a complete
// "*IDN?\r\n" is 7.
void TestSerialPort::echoFaults_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("charsWritten");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("result");

    // A wrong echo does not stop the handshake: all 7 bytes go out and the answer is still
    // delivered, but the verdict is an error.
    QTest::newRow("echo of the wrong case")
        << QStringList{QStringLiteral("--wrong-echo")} << 7 << true << communicationError;
    QTest::newRow("no echo at all") << QStringList{QStringLiteral("--no-echo")} << 1 << false << communicationError;
    // Three matching echoes have already cleared the verdict, so falling silent afterwards is no
    // communication error. The same holds below, when the whole echo matches and only the answer
    // is missing.
    QTest::newRow("echo stops midway")
        << QStringList{QStringLiteral("--echo-stop-after"), QStringLiteral("3")} << 4 << false << QString();
    QTest::newRow("echo but no answer") << QStringList{QStringLiteral("--silent")} << 7 << false << QString();
}

void TestSerialPort::echoFaults()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, charsWritten);
    QFETCH(bool, answered);
    QFETCH(QString, result);

    Simulator sim;
    QVERIFY(sim.start(simArguments + QStringList{QStringLiteral("--pty")}));
    OvraSerialPort port(false, false, false);
    QSignalSpy ready(&port, &OvraBasePort::readyRead);
    QSignalSpy trace(&port, &OvraBasePort::debug);
    QVERIFY(port.connectToPort(sim.pty()));
    port.write("*IDN?");

    if (answered)
        QVERIFY(ready.wait(3000));
    else
        QTest::qWait(500);
    QCOMPARE(ready.count(), answered ? 1 : 0);
    QCOMPARE(tracesStartingWith(trace, QStringLiteral("Writing next char: ")).size(), charsWritten);
    QCOMPARE(port.result(), result);
    port.close();
    // The asterisk has no case, so the first echo that can differ is that of the second character:
    // "I" (hex 49) comes back as "i" (hex 69).
    if (simArguments.contains(QStringLiteral("--wrong-echo"))) {
        QVERIFY(tracesStartingWith(trace, QStringLiteral("Received wrong echo: "))
                    .contains(QStringLiteral("Received wrong echo: Expected \"I\" (49), was \"i\" (69).")));
    }
}

// In each row, instead holds both the true echo of the byte at index at and the foreign bytes,
// while own holds the foreign bytes only. With at 1 and "IARC 3\r\n", the "I" is the echo and the
// remaining 7 bytes are the instrument's own. A new row must keep the two columns consistent.
void TestSerialPort::bytesOfItsOwnDuringTheEcho_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<int>("at");                 // the byte of "*IDN?\r\n" whose echo they come with
    QTest::addColumn<QByteArrayList>("instead"); // what the instrument writes there, 5 ms apart
    QTest::addColumn<QByteArray>("own");         // the bytes of its own among them
    QTest::addColumn<QString>("shown");          // and how the log shows them

    struct Row
    {
        const char *name;
        int at;
        QByteArrayList instead;
        QByteArray own;
        const char *shown;
    };
    const QList<Row> rows = {
        {"unsolicited line after the first echoed byte", 1, {"ARC 3\r\n", "I"}, "ARC 3\r\n", "ARC 3<CR><LF>"},
        {"unsolicited line in two parts", 1, {"AR", "C 3\r\nI"}, "ARC 3\r\n", "ARC 3<CR><LF>"},
        {"unsolicited line right after an echo", 1, {"IARC 3\r\n"}, "ARC 3\r\n", "ARC 3<CR><LF>"},
        // Read with the echo that let the next character go, these came before it: no echo of it.
        {"line that reads like the rest of the command, right after an echo", 1, {"IDN?\r\n"}, "DN?\r\n",
         "DN?<CR><LF>"},
        {"late answer to an earlier command as this one goes out", 0, {"12.50\r\n*"}, "12.50\r\n",
         "12.50<CR><LF>"},
        {"line end alone, the rest of an earlier answer", 0, {"\n*"}, "\n", "<LF>"},
        // The instrument falls quiet when it waits for the next character: its last byte was the
        // echo.
        {"bytes without a line end, then the echo", 1, {"ARC 3I"}, "ARC 3", "ARC 3"},
    };
    // Every row is run in both modes, and the mode is appended to the row name so that a failure
    // tells which one broke.
    for (const Row &row : rows) {
        for (const bool synchronous : {true, false}) {
            QTest::addRow("%s, %s", row.name, synchronous ? "synchronous" : "signal-driven")
                << synchronous << row.at << row.instead << row.own << QString::fromLatin1(row.shown);
        }
    }
}

// The instrument sends bytes of its own while the command is echoed: they are shown once, as
// what they are, in the hint on the failed echo (what it read of the command cannot be told);
// the command's echo is taken as its echo, and the answer stays the answer.
void TestSerialPort::bytesOfItsOwnDuringTheEcho()
{
    QFETCH(bool, synchronous);
    QFETCH(int, at);
    QFETCH(QByteArrayList, instead);
    QFETCH(QByteArray, own);
    QFETCH(QString, shown);
    const QByteArray answer("ovra,HV,1\r\n");

    PtyPeer pty;
    QVERIFY(pty.isOpen());
    pty.serveEchoInstead(at, instead, 5, answer);
    OvraSerialPort port(synchronous, false, false);
    QSignalSpy ready(&port, &OvraBasePort::readyRead);
    QSignalSpy trace(&port, &OvraBasePort::debug);
    QVERIFY(port.connectToPort(pty.path));
    port.write("*IDN?");
    if (synchronous)
        QVERIFY(port.waitForReadyRead(3000));
    else
        QVERIFY(ready.wait(3000));

    QCOMPARE(port.read(), answer);
    // The exchange yields a full answer and a failed echo at once: a caller that looks only at
    // read() would miss that the command may have been disturbed.
    QCOMPARE(port.outcome(), OvraBasePort::Outcome::EchoFailed);
    QCOMPARE(port.result(), communicationError);
    const QString hint = port.outcomeHint();
    // The hint counts raw bytes, not shown characters: "ARC 3\r\n" is 7 bytes although it is
    // displayed as "ARC 3<CR><LF>". The lone line feed is the row that needs the singular.
    const QString count = own.size() == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(own.size());
    QVERIFY2(hint.count(QLatin1Char('\'') + shown + QLatin1Char('\'')) == 1 && hint.contains(count), qPrintable(hint));
    QCOMPARE(port.droppedBeforeCommand(), QByteArrayList());
    QCOMPARE(pty.received(), QByteArray("*IDN?\r\n"));
    // One echo is traced for each of the 7 bytes sent and none as wrong, so the foreign bytes must
    // neither use up an echo nor count as a mismatch.
    QCOMPARE(tracesStartingWith(trace, QStringLiteral("Received echo: ")).size(), 7);
    QCOMPARE(tracesStartingWith(trace, QStringLiteral("Received wrong echo")), QStringList());
    port.close();
}

// An empty answer column means that the echo must be rejected and no answer announced.
void TestSerialPort::wholeLineEcho_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray echo("*IDN?\r\n");
    QTest::newRow("echo and answer in one chunk") << QByteArrayList{echo + "ID\r\n"} << QByteArray("ID\r\n");
    QTest::newRow("echo, then answer") << QByteArrayList{echo, "ID\r\n"} << QByteArray("ID\r\n");
    QTest::newRow("echo in two pieces") << QByteArrayList{echo.left(3), echo.mid(3) + "ID\r\n"} << QByteArray("ID\r\n");
    // The echo must start with the first byte received; the port does not search for it further
    // on. Unlike the per-character mode, a mismatch here also withholds the answer.
    QTest::newRow("foreign bytes before the echo") << QByteArrayList{"X" + echo + "ID\r\n"} << QByteArray();
    QTest::newRow("echo of another command") << QByteArrayList{"*IDN!\r\nID\r\n"} << QByteArray();
}

void TestSerialPort::wholeLineEcho()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, answer);

    PtyPeer pty;
    QVERIFY(pty.isOpen());
    OvraSerialPort port(false, true, false);
    QSignalSpy ready(&port, &OvraBasePort::readyRead);
    QVERIFY(port.connectToPort(pty.path));
    port.write(" *IDN?\n");
    QByteArray sent;
    // The macro may evaluate its first argument more than once. Appending each take() to sent
    // makes that harmless and also collects a line that arrives in pieces.
    QTRY_COMPARE_WITH_TIMEOUT(sent += pty.take(), QByteArray("*IDN?\r\n"), 3000);

    for (const QByteArray &chunk : chunks) {
        pty.put(chunk);
        // The pause lets the port read each chunk on its own before the next one is put, which is
        // what tests the joining of a divided echo.
        QTest::qWait(50);
    }
    if (answer.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(port.result(), communicationError);
    } else {
        // The signal may already have come during the pauses above, and QSignalSpy::wait() would
        // then wait for another one. Checking the count works in both cases.
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 3000);
        QCOMPARE(port.read(), answer);
        QCOMPARE(port.result(), QString());
    }
}

void TestSerialPort::answersFromOwnPty_data()
{
    QTest::addColumn<bool>("withoutEcho");
    QTest::addColumn<QByteArray>("answer");

    // The length is given because the constructor would otherwise stop at the first zero byte and
    // leave just "A".
    QTest::newRow("zero byte inside the answer") << false << QByteArray("A\0B\r\n", 5);
    QTest::newRow("only a zero byte") << false << QByteArray("\0\r\n", 3);
    QTest::newRow("without echo, zero byte") << true << QByteArray("\0\r\n", 3);
    // With echo switched off, an answer identical to the command must be handed over and not
    // swallowed as its echo.
    QTest::newRow("without echo, answer looks like an echo") << true << QByteArray("*IDN?\r\n");
}

// The same exchange signal-driven and synchronous against a threaded far end.
void TestSerialPort::answersFromOwnPty()
{
    QFETCH(bool, withoutEcho);
    QFETCH(QByteArray, answer);

    PtyPeer pty;
    QVERIFY(pty.isOpen());
    pty.serve(!withoutEcho, answer);

    OvraSerialPort signalDriven(false, false, withoutEcho);
    QSignalSpy ready(&signalDriven, &OvraBasePort::readyRead);
    QSignalSpy trace(&signalDriven, &OvraBasePort::debug);
    QVERIFY(signalDriven.connectToPort(pty.path));
    signalDriven.write("*IDN?");
    QVERIFY(ready.wait(3000));
    QCOMPARE(signalDriven.read(), answer);
    // The trace shows the complete answer in hex as one entry, so zero bytes remain visible in the
    // log.
    QVERIFY(tracesStartingWith(trace, QStringLiteral("Received chars: "))
                .contains(QStringLiteral("Received chars: %1.").arg(hexEncoded(answer))));
    // Closed before the second port opens the same pty, as otherwise both would read from one
    // line.
    signalDriven.close();

    OvraSerialPort synchronous(true, false, withoutEcho);
    QVERIFY(synchronous.connectToPort(pty.path));
    synchronous.write("*IDN?");
    QVERIFY(synchronous.waitForReadyRead(3000));
    QCOMPARE(synchronous.read(), answer);
    QCOMPARE(synchronous.result(), QString());
}

// With an echo expected, the verdict is an error from the moment of writing until an echo proves
// otherwise. Without echo there is nothing to prove, so it starts out empty.
void TestSerialPort::resultRightAfterWrite_data()
{
    QTest::addColumn<bool>("wholeLineEcho");
    QTest::addColumn<bool>("withoutEcho");
    QTest::addColumn<QString>("result");

    QTest::newRow("per character") << false << false << communicationError;
    QTest::newRow("whole line") << true << false << communicationError;
    QTest::newRow("without echo") << false << true << QString();
}

void TestSerialPort::resultRightAfterWrite()
{
    QFETCH(bool, wholeLineEcho);
    QFETCH(bool, withoutEcho);
    QFETCH(QString, result);

    PtyPeer pty;
    QVERIFY(pty.isOpen());
    OvraSerialPort port(false, wholeLineEcho, withoutEcho);
    QVERIFY(port.connectToPort(pty.path));
    port.write("*IDN?");
    QCOMPARE(port.result(), result);
    // Still the verdict once the line has gone out and nothing came back.
    QTest::qWait(100);
    QCOMPARE(port.result(), result);
    QCOMPARE(port.read(), QByteArray());
}

// Without echo the line goes out at once, and an answer without its line end is what came.
void TestSerialPort::withoutEchoPartialAnswerEndsOnBudget()
{
    PtyPeer pty;
    QVERIFY(pty.isOpen());
    OvraSerialPort port(true, false, true);
    QVERIFY(port.connectToPort(pty.path));
    port.write("*IDN?");
    pty.put("PART");
    // The wait returns false because no line end came, yet the bytes received so far remain
    // available to read().
    QVERIFY(!port.waitForReadyRead(300));
    QCOMPARE(port.read(), QByteArray("PART"));
    QCOMPARE(pty.take(), QByteArray("*IDN?\r\n"));
}

void TestSerialPort::secondWriteStartsAfresh()
{
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--pty"), QStringLiteral("--wrong-echo")}));
    OvraSerialPort port(true, false, false);
    QVERIFY(port.connectToPort(sim.pty()));
    // The first exchange leaves an error verdict behind, which the second write must replace
    // instead of carrying over.
    port.write("*IDN?");
    QVERIFY(port.waitForReadyRead(3000));
    QCOMPARE(port.read(), identification);
    QCOMPARE(port.result(), communicationError);

    // Only digits and signs: the swapped case cannot show, so the new exchange is clean.
    port.write("123");
    QCOMPARE(port.read(), QByteArray());
    // This wait also drives the handshake of the second command; it runs out because no answer to
    // "123" arrives.
    QVERIFY(!port.waitForReadyRead(300));
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), QString());
}

void TestSerialPort::simulatorKilledMidExchange()
{
    Simulator sim;
    QVERIFY(sim.start({QStringLiteral("--pty"), QStringLiteral("--echo-stop-after"), QStringLiteral("3")}));
    OvraSerialPort port(false, false, false);
    QSignalSpy ready(&port, &OvraBasePort::readyRead);
    QSignalSpy trace(&port, &OvraBasePort::debug);
    QVERIFY(port.connectToPort(sim.pty()));
    port.write("*IDN?");
    // Waiting for the third echo makes sure that the kill hits a handshake under way and not one
    // that has yet to start.
    QTRY_COMPARE_WITH_TIMEOUT(tracesStartingWith(trace, QStringLiteral("Received echo: ")).size(), 3, 3000);

    sim.kill();
    QTest::qWait(300);
    QCOMPARE(ready.count(), 0);
    QCOMPARE(port.read(), QByteArray());
    // The echoes received before the kill all matched, so the loss of the far end alone does not
    // turn the verdict into an error.
    QCOMPARE(port.result(), QString());
    // The port stays usable as an object: a further exchange on the dead line ends in a verdict.
    port.write("*IDN?");
    QTest::qWait(100);
    QCOMPARE(port.result(), communicationError);
    // Closing twice is deliberate: the second call must do no harm on a port that is already
    // closed.
    port.close();
    port.close();
}

void TestSerialPort::ptyClosedBeforeSynchronousExchange()
{
    PtyPeer pty;
    QVERIFY(pty.isOpen());
    OvraSerialPort port(true, false, false);
    QVERIFY(port.connectToPort(pty.path));
    // The far end goes away after a successful connect, so the loss can only show during the
    // exchange. It must then end in a false wait, an error verdict and an error string naming the
    // device path.
    pty.closeMaster();

    port.write(":CONF:ARC:CONT?;NUM?;TIME?;WAIT?;RAMP?");
    QVERIFY(!port.waitForReadyRead(500));
    QCOMPARE(port.read(), QByteArray());
    QCOMPARE(port.result(), communicationError);
    QCOMPARE(port.errorString(), QStringLiteral("Serial port '%1' is gone.").arg(pty.path));
    port.close();
}

// The signal-driven tests need an event loop but no windows, so a main function without a GUI is
// enough and no display is required.
QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialecho.moc"
