// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef OVRASERIALPORT_H
#define OVRASERIALPORT_H

#include "ovrabaseport.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>

// Renders bytes for the trace: the printable text up to the first zero byte in double quotes,
// then all bytes in upper-case hex in parentheses, e.g. "OK……" (4F4B0D0A).
QString hexEncoded(const QByteArray &bytes);

// The link for instruments on a serial line (9600 baud, 8N1) that echo every character.
//
// By default a command is sent one character at a time, each only after the echo of the previous
// one has come back and matched. wholeLineEcho writes the line at once and takes its echo as one
// block; withoutEcho writes the line at once and expects no echo (it wins over wholeLineEcho).
// After the echo every byte belongs to the answer, which is complete when it ends with EndOfLine.
//
// Bytes the instrument sends of its own while a character's echo is awaited (a line nobody asked
// for, the late answer to an earlier command) are no echo: a byte that does not match starts them,
// and they run to a line end or until the line falls quiet; the echo is still awaited after a line
// end. A quiet line means the instrument waits for the next character: the last byte was its echo
// (a single byte that does not match is a wrong echo). Bytes read together with an echo, after
// it, came before the next character went out and are no echo of it. Such bytes make the exchange
// EchoFailed, also when the whole echo then comes: what the instrument read cannot be told. The
// outcome hint shows them.
class OvraSerialPort : public OvraBasePort
{
    Q_OBJECT

public:
    OvraSerialPort(bool synchronous, bool wholeLineEcho, bool withoutEcho);

    // Opens the device at 9600 baud, 8N1. On failure errorString() says whether the port is
    // missing, busy or not accessible.
    bool connectToPort(const QString &address) override;
    // Sends the trimmed command with EndOfLine, one character per echo or as a whole line.
    // First drops what the device holds, one piece per line in droppedBeforeCommand(): a line
    // nobody asked for, or the late rest of an earlier answer. After an exchange that ended
    // without its answer (or with a failed echo) the link is out of step: it then first waits
    // until the line has been quiet for a settle time (see linksettle.h) and drops what came.
    void write(const QByteArray &command) override;
    // Runs the echo and collects the answer until it ends with EndOfLine (true) or msecs have
    // passed (false): one deadline for echo and answer, never restarted by a byte that comes. The
    // first echo character that does not come within it ends the handshake (outcome EchoFailed,
    // with a hint on the echo setting); a wrong echo ends as EchoFailed too. An answer that has
    // come up to a CR when the time is up: the link waits, as long as a line is given to fall
    // quiet, for the next byte, and an LF is taken into what came (still TimedOut): a CR LF whose
    // LF came late is not read as an answer ended by CR alone.
    bool waitForReadyRead(int msecs) override;
    // The answer after the echo up to its first EndOfLine, included; else what came so far.
    QByteArray read() override;
    // What followed the answer's line end, one piece per line (see OvraBasePort).
    QByteArrayList droppedAfterAnswer() const override;
    // The bytes that broke the echo (see outcomeHint()).
    qint64 bytesInHint() const override { return foreignCount + foreignRun.size(); }
    void close() override;
    // "Communication error." after a wrong or missing echo or bytes of the instrument's own
    // during the echo, otherwise empty.
    QString result() override;

private slots:
    void serialReadyRead();

private:
    void writeNextChar();
    bool readWriteWithEcho();
    // Judges bytes that came while the echo of the character at nextIndex is awaited; what comes
    // after the whole echo goes to received.
    void takeEchoBytes(const QByteArray &bytes);
    // The echo of the character awaited came (or a wrong one): the next character goes out.
    void echoCame(char echo);
    // Bytes that are no echo have ended (a line end): kept for the hint.
    void endForeignRun();
    void keepForeign(const QByteArray &bytes);
    // The line fell quiet while bytes that are no echo were coming.
    void foreignRunFellQuiet();
    // Whether the echo failed so far: a wrong echo, or bytes of the instrument's own among it.
    bool echoBroken() const;
    // The outcome hint for a failed echo as it stands; empty after a whole echo that was only
    // wrong.
    QString echoHint() const;
    // After a wait that ended on a CR: takes an LF that follows within the settle's quiet time.
    void takeLateLineFeed();
    // Whether anyone takes the trace: building its lines costs more than the exchange itself.
    bool tracing() const;
    bool isCommunicationError();
    static QString missingEchoHint();
    // Whether received holds a whole answer; cuts it after its first EndOfLine and keeps the
    // rest in afterAnswer.
    bool answerEnded();
    // Drops what waits before a command (see OvraBasePort::droppedBeforeCommand()); false when a
    // stop came while the line settled and the command must not go out.
    bool dropBeforeCommand();
    // What the system holds for the device beyond Qt's buffer, read without waiting.
    QByteArray takeWaiting();
    // True when the device has gone (an unplugged adapter, a pseudo-terminal whose far end
    // closed); errorString() then says so.
    bool deviceGone();
    // True when the device has hung up (an adapter pulled, a pseudo-terminal whose far end
    // closed), found without reading or writing; errorString() then says so.
    bool hungUp();

    int echoState;
    bool wholeLineEcho;
    bool synchronous;
    bool withoutEcho;
    QSerialPort device;
    QByteArray command;
    int nextIndex;
    bool wrongEcho;
    QByteArray received;
    // The device as the caller named it, for the reasons given by errorString().
    QString address;
    // The last exchange ended without its answer: more of it may still come.
    bool outOfStep = false;
    // What came after the answer's line end, dropped before the next command.
    QByteArray afterAnswer;
    bool answerComplete = false;
    // Bytes that are no echo, still coming; whether the last of them may be the awaited echo
    // (read after the character went out); the time since the last of them came.
    QByteArray foreignRun;
    bool runEndMayBeEcho = false;
    QElapsedTimer runClock;
    QTimer runQuiet; // signal-driven: the quiet after them
    // All bytes of the instrument's own during this echo, by their start and end, and their count.
    QByteArray foreign;
    qint64 foreignCount = 0;
};

#endif // OVRASERIALPORT_H
