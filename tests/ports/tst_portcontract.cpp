// The contract every link keeps, proven once: the same rows run against the serial link on a
// pseudo-terminal (the test plays the instrument, echo included), the TCP link on a loopback peer,
// and the GPIB and VISA links on their library doubles, loaded through the real run-time path.
// What differs by design between the links (framing, trimming, the fixed 100 ms signal of the
// GPIB and VISA links) is in the expected columns; what only one link has is in its own test.

#include "doubles.h"
#include "ports/ovragpibport.h"
#include "ports/ovraserialport.h"
#include "ports/ovratcpport.h"
#include "ports/ovravisaport.h"
#include "ptypeer.h"
#include "tcppeer.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

enum class Shape { Whole, Split, Unterminated, Silent, LineFeedOnly };

const char *shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Whole: return "whole answer";
    case Shape::Split: return "answer split in two";
    case Shape::Unterminated: return "answer without its end";
    case Shape::Silent: return "no answer";
    case Shape::LineFeedOnly: return "answer ending in a line feed alone";
    }
    return "";
}

// The gap inside a split answer: the bus doubles use theirs (DOUBLE_SPLIT_GAP_MS).
const int splitGapMs = 150;
// Long enough for a split answer on every link, short enough to keep the silent rows quick.
const int answerWaitMs = 800;

const QByteArray identity("ovra,HV,1");
const QString visaResource = QStringLiteral("USB0::0x1AB1::0x0E11::HV0001::INSTR");
const QString quietVisaResource = QStringLiteral("USB1::0x0957::0x1755::QUIET::INSTR");
const QByteArray visaIdentity("ovra,HV USB,HV0001,2.2");

// The bytes of a quoted string with C escapes, as the doubles log them.
QByteArray unquoted(const QString &quoted)
{
    QByteArray bytes;
    const QByteArray text = quoted.toLatin1();
    for (int i = 1; i + 1 < text.size(); ++i) {
        if (text.at(i) != '\\') {
            bytes += text.at(i);
            continue;
        }
        const char escaped = text.at(++i);
        if (escaped == 'n')
            bytes += '\n';
        else if (escaped == 'r')
            bytes += '\r';
        else if (escaped == 'x')
            bytes += char(text.mid(++i, 2).toInt(nullptr, 16)), ++i;
        else
            bytes += escaped;
    }
    return bytes;
}

// The bytes of every logged call of the given function, joined: what the instrument received.
QByteArray writtenInCalls(const QStringList &calls, const QString &function)
{
    QByteArray bytes;
    for (const QString &call : calls) {
        if (!call.startsWith(function + QLatin1Char(' ')))
            continue;
        const int open = call.indexOf(QLatin1Char('"'));
        const int close = call.lastIndexOf(QLatin1Char('"'));
        bytes += unquoted(call.mid(open, close - open + 1));
    }
    return bytes;
}

// The far end of one kind of link for one row: the instrument, and how it goes away.
class FarEnd
{
public:
    virtual ~FarEnd() = default;
    // Sets up an instrument that answers every command in the given shape. Returns false when
    // that cannot be set up here.
    virtual bool serve(Shape shape) = 0;
    virtual QString address() const = 0;
    // An address where the link cannot be opened, and a part of the reason it gives.
    virtual QString unreachableAddress() const = 0;
    virtual QString unreachableReason() const = 0;
    virtual OvraBasePort *newPort(bool synchronous) const = 0;
    // What reached the instrument so far.
    virtual QByteArray received() = 0;
    // The instrument goes away: a cable is pulled, the instrument switched off.
    virtual void goAway() = 0;
    // A part of the reason the link gives once the instrument has gone.
    virtual QString goneReason() const = 0;
    // Checks that every device the links opened is released again.
    virtual bool allReleased() const { return true; }
};

QByteArrayList lineChunks(Shape shape, const QByteArray &text)
{
    switch (shape) {
    case Shape::Whole: return {text + "\r\n"};
    case Shape::Split: return {text.left(text.size() / 2), text.mid(text.size() / 2) + "\r\n"};
    case Shape::Unterminated: return {text};
    case Shape::Silent: return {};
    case Shape::LineFeedOnly: return {text + "\n"};
    }
    return {};
}

class SerialEnd : public FarEnd
{
public:
    bool serve(Shape shape) override
    {
        if (!pty.isOpen())
            return false;
        pty.serve(true, lineChunks(shape, identity), splitGapMs);
        return true;
    }
    QString address() const override { return pty.path; }
    QString unreachableAddress() const override { return QStringLiteral("/nonexistent/ttyOVRA0"); }
    QString unreachableReason() const override { return QStringLiteral("does not exist"); }
    OvraBasePort *newPort(bool synchronous) const override
    {
        return new OvraSerialPort(synchronous, false, false);
    }
    QByteArray received() override { return pty.received(); }
    void goAway() override { pty.closeMaster(); }
    QString goneReason() const override { return QStringLiteral("is gone"); }

private:
    PtyPeer pty;
};

class TcpEnd : public FarEnd
{
public:
    bool serve(Shape shape) override
    {
        const QList<QByteArray> chunks = lineChunks(shape, identity);
        peer = std::make_unique<TcpPeer>(QList<QList<QByteArray>>{chunks, chunks, chunks}, splitGapMs);
        QTcpServer unused;
        if (!unused.listen(QHostAddress::LocalHost, 0))
            return false;
        refusing = unused.serverPort();
        return peer->isListening();
    }
    QString address() const override { return QStringLiteral("127.0.0.1:%1").arg(peer->port()); }
    QString unreachableAddress() const override { return QStringLiteral("127.0.0.1:%1").arg(refusing); }
    QString unreachableReason() const override { return QStringLiteral("refused"); }
    OvraBasePort *newPort(bool synchronous) const override { return new OvraTcpPort(synchronous); }
    QByteArray received() override { return peer->received(); }
    void goAway() override { peer->hangUp(); }
    QString goneReason() const override { return QStringLiteral("closed the connection"); }

private:
    std::unique_ptr<TcpPeer> peer;
    quint16 refusing = 0;
};

class GpibEnd : public FarEnd
{
public:
    explicit GpibEnd(GpibDouble *bus) : bus(bus) {}
    bool serve(Shape shape) override
    {
        if (shape == Shape::LineFeedOnly)
            return false;
        bus->setBus(shape == Shape::Silent ? QByteArray("5") : "5=" + identity);
        if (shape == Shape::Split)
            bus->setAnswerShape(5, AnswerShape::Split);
        else if (shape == Shape::Unterminated)
            bus->setAnswerShape(5, AnswerShape::CutShort);
        bus->clearCalls();
        return true;
    }
    QString address() const override { return QStringLiteral("5"); }
    QString unreachableAddress() const override { return QStringLiteral("31"); }
    QString unreachableReason() const override { return QStringLiteral("refused the device at address 31"); }
    OvraBasePort *newPort(bool synchronous) const override { return new OvraGpibPort(synchronous); }
    QByteArray received() override { return writtenInCalls(bus->calls(), QStringLiteral("ibwrt")); }
    void goAway() override { bus->unplug(5); }
    QString goneReason() const override { return QStringLiteral("No instrument listens at GPIB address 5"); }
    bool allReleased() const override { return bus->devicesOnline() == 0; }

private:
    GpibDouble *bus;
};

class VisaEnd : public FarEnd
{
public:
    explicit VisaEnd(VisaDouble *visa) : visa(visa) {}
    bool serve(Shape shape) override
    {
        if (shape == Shape::LineFeedOnly)
            return false;
        visa->reset();
        resource = shape == Shape::Silent ? quietVisaResource : visaResource;
        if (shape == Shape::Split)
            visa->setAnswerShape(resource, AnswerShape::Split);
        else if (shape == Shape::Unterminated)
            visa->setAnswerShape(resource, AnswerShape::CutShort);
        visa->clearCalls();
        return true;
    }
    QString address() const override { return resource; }
    QString unreachableAddress() const override { return QStringLiteral("USB0::0x9999::0x9999::NONE::INSTR"); }
    QString unreachableReason() const override { return QStringLiteral("not found"); }
    OvraBasePort *newPort(bool synchronous) const override { return new OvraVisaPort(synchronous); }
    QByteArray received() override { return writtenInCalls(visa->calls(), QStringLiteral("viWrite")); }
    void goAway() override { visa->unplug(resource); }
    QString goneReason() const override { return QStringLiteral("is not available"); }
    bool allReleased() const override { return visa->openSessions() == 0; }

private:
    VisaDouble *visa;
    QString resource;
};

const QStringList links = {QStringLiteral("serial"), QStringLiteral("tcp"), QStringLiteral("gpib"),
                           QStringLiteral("visa")};

} // namespace

class TestPortContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void framing_data();
    void framing();
    void answers_data();
    void answers();
    void nextExchangeStartsAfresh_data();
    void nextExchangeStartsAfresh();
    void closeTwiceAndReadAfterClose_data();
    void closeTwiceAndReadAfterClose();
    void deviceGone_data();
    void deviceGone();
    void cannotBeOpened_data();
    void cannotBeOpened();
    void outcomes_data();
    void outcomes();
    void answersStayWithTheirCommand_data();
    void answersStayWithTheirCommand();
    void serialWaitsAreDeadlines_data();
    void serialWaitsAreDeadlines();

private:
    std::unique_ptr<FarEnd> farEnd(const QString &link);
    // A port of the row's link, connected to an instrument that answers in the given shape.
    std::unique_ptr<OvraBasePort> connectedPort(Shape shape, bool synchronous);

    GpibDouble bus;
    VisaDouble visa;
    std::unique_ptr<FarEnd> far;
};

void TestPortContract::initTestCase()
{
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
    QVERIFY2(visa.load(), "the VISA library double is not on the library search path");
}

void TestPortContract::cleanup()
{
    if (far)
        QVERIFY2(far->allReleased(), "a device was left open");
    far.reset();
}

std::unique_ptr<FarEnd> TestPortContract::farEnd(const QString &link)
{
    if (link == QLatin1String("serial"))
        return std::make_unique<SerialEnd>();
    if (link == QLatin1String("tcp"))
        return std::make_unique<TcpEnd>();
    if (link == QLatin1String("gpib"))
        return std::make_unique<GpibEnd>(&bus);
    return std::make_unique<VisaEnd>(&visa);
}

std::unique_ptr<OvraBasePort> TestPortContract::connectedPort(Shape shape, bool synchronous)
{
    QFETCH(QString, link);
    far = farEnd(link);
    if (!far->serve(shape))
        return nullptr;
    std::unique_ptr<OvraBasePort> port(far->newPort(synchronous));
    if (!port->connectToPort(far->address()) || !port->waitForConnected(5000)) {
        qWarning("%s", qPrintable(port->errorString()));
        return nullptr;
    }
    return port;
}

void TestPortContract::framing_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("sent");

    // The serial and TCP links send a trimmed line with carriage return and line feed; GPIB adds
    // a line feed unless there is one; VISA sends the bytes as they are.
    const QByteArray padded(" *IDN? ");
    const QByteArray ended(":VOLT 5\r\n");
    QTest::newRow("serial, padded") << "serial" << padded << QByteArray("*IDN?\r\n");
    QTest::newRow("serial, with line end") << "serial" << ended << ended;
    QTest::newRow("tcp, padded") << "tcp" << padded << QByteArray("*IDN?\r\n");
    QTest::newRow("tcp, with line end") << "tcp" << ended << ended;
    QTest::newRow("gpib, padded") << "gpib" << padded << QByteArray(" *IDN? \n");
    QTest::newRow("gpib, with line end") << "gpib" << ended << ended;
    QTest::newRow("visa, padded") << "visa" << padded << padded;
    QTest::newRow("visa, with line end") << "visa" << ended << ended;
}

void TestPortContract::framing()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, sent);

    std::unique_ptr<OvraBasePort> port = connectedPort(Shape::Whole, true);
    QVERIFY(port);
    QCOMPARE(port->errorString(), QString());
    port->write(command);
    port->waitForReadyRead(answerWaitMs);
    QCOMPARE(far->received(), sent);
    port->close();
}

void TestPortContract::answers_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<bool>("complete");     // what waitForReadyRead() says
    QTest::addColumn<int>("readyReads");    // how often readyRead() comes, signal-driven
    QTest::addColumn<QByteArray>("answer"); // what read() returns

    struct Expected
    {
        Shape shape;
        bool complete;
        QByteArray answer;
    };
    // The serial and TCP links give the answer with its line end; an answer that does not end
    // is given as far as it came. The GPIB link trims the answer; the bus doubles end an answer
    // cut short after its first half, with the bus time-out.
    const QByteArray line = identity + "\r\n";
    const QList<Expected> byLine = {{Shape::Whole, true, line},
                                    {Shape::Split, true, line},
                                    {Shape::Unterminated, false, identity},
                                    {Shape::Silent, false, QByteArray()}};
    QList<Expected> tcp = byLine;
    tcp.append({Shape::LineFeedOnly, true, identity + "\n"});
    const QByteArray visaLine = visaIdentity + "\n";
    const QMap<QString, QList<Expected>> expected = {
        {"serial", byLine},
        {"tcp", tcp},
        {"gpib", {{Shape::Whole, true, identity}, {Shape::Split, true, identity},
                  {Shape::Unterminated, false, line.left(line.size() / 2).trimmed()},
                  {Shape::Silent, false, QByteArray()}}},
        {"visa", {{Shape::Whole, true, visaLine}, {Shape::Split, true, visaLine},
                  {Shape::Unterminated, false, visaLine.left(visaLine.size() / 2)},
                  {Shape::Silent, false, QByteArray()}}},
    };
    for (const QString &link : links) {
        // The GPIB and VISA links signal 100 ms after every command, answer or not.
        const bool timed = link == QLatin1String("gpib") || link == QLatin1String("visa");
        for (const Expected &row : expected.value(link)) {
            for (const bool synchronous : {true, false}) {
                const int readyReads = synchronous ? 0 : (timed || row.complete ? 1 : 0);
                QTest::addRow("%s, %s, %s", qPrintable(link), shapeName(row.shape),
                              synchronous ? "synchronous" : "signal-driven")
                    << link << int(row.shape) << synchronous << row.complete << readyReads
                    << row.answer;
            }
        }
    }
}

void TestPortContract::answers()
{
    QFETCH(int, shape);
    QFETCH(bool, synchronous);
    QFETCH(bool, complete);
    QFETCH(int, readyReads);
    QFETCH(QByteArray, answer);

    std::unique_ptr<OvraBasePort> port = connectedPort(Shape(shape), synchronous);
    QVERIFY(port);
    QSignalSpy ready(port.get(), &OvraBasePort::readyRead);
    port->write("*IDN?");
    if (synchronous) {
        QCOMPARE(port->waitForReadyRead(answerWaitMs), complete);
    } else if (readyReads > 0) {
        QVERIFY(ready.wait(answerWaitMs));
    } else {
        QTest::qWait(answerWaitMs); // the window's timer, in short
    }
    QCOMPARE(port->read(), answer);
    QCOMPARE(port->result(), QString());
    QTest::qWait(20); // nothing more is announced
    QCOMPARE(ready.count(), readyReads);
    port->close();
}

void TestPortContract::nextExchangeStartsAfresh_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("serial") << "serial" << identity + "\r\n";
    QTest::newRow("tcp") << "tcp" << identity + "\r\n";
    QTest::newRow("gpib") << "gpib" << identity;
    QTest::newRow("visa") << "visa" << visaIdentity + "\n";
}

// The answer of a command nobody read is gone with the next command.
void TestPortContract::nextExchangeStartsAfresh()
{
    QFETCH(QByteArray, answer);
    std::unique_ptr<OvraBasePort> port = connectedPort(Shape::Whole, true);
    QVERIFY(port);
    port->write("*IDN?");
    QVERIFY(port->waitForReadyRead(answerWaitMs));
    port->write("*IDN?");
    QVERIFY(port->waitForReadyRead(answerWaitMs));
    QCOMPARE(port->read(), answer);
    port->close();
}

void TestPortContract::closeTwiceAndReadAfterClose_data()
{
    nextExchangeStartsAfresh_data();
}

// Closing is harmless on a port that never opened and on one closed before; what an exchange
// collected can still be read after the close.
void TestPortContract::closeTwiceAndReadAfterClose()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, answer);
    far = farEnd(link);
    std::unique_ptr<OvraBasePort> never(far->newPort(true));
    never->close();
    never->close();
    QCOMPARE(never->errorString(), QString());
    QCOMPARE(never->read(), QByteArray());

    std::unique_ptr<OvraBasePort> port = connectedPort(Shape::Whole, true);
    QVERIFY(port);
    port->write("*IDN?");
    QVERIFY(port->waitForReadyRead(answerWaitMs));
    port->close();
    port->close();
    QCOMPARE(port->read(), answer);
    QCOMPARE(port->errorString(), QString());
}

void TestPortContract::deviceGone_data()
{
    QTest::addColumn<QString>("link");
    for (const QString &link : links)
        QTest::newRow(qPrintable(link)) << link;
}

// The instrument goes away in the middle of a script: the next command ends without an answer,
// within its wait, and the link says why.
void TestPortContract::deviceGone()
{
    std::unique_ptr<OvraBasePort> port = connectedPort(Shape::Whole, true);
    QVERIFY(port);
    port->write("*IDN?");
    QVERIFY(port->waitForReadyRead(answerWaitMs));
    far->goAway();
    port->write("*IDN?");
    QVERIFY(!port->waitForReadyRead(answerWaitMs));
    QCOMPARE(port->read(), QByteArray());
    QVERIFY2(port->errorString().contains(far->goneReason()), qPrintable(port->errorString()));
    port->close();
    port->close();
}

void TestPortContract::cannotBeOpened_data()
{
    deviceGone_data();
}

// connectToPort() or, for a link that connects later, waitForConnected() says false, and the
// link gives its own reason.
void TestPortContract::cannotBeOpened()
{
    QFETCH(QString, link);
    far = farEnd(link);
    QVERIFY(far->serve(Shape::Whole));
    std::unique_ptr<OvraBasePort> port(far->newPort(true));
    const bool opening = port->connectToPort(far->unreachableAddress());
    if (!opening)
        QVERIFY(!port->errorString().isEmpty());
    QVERIFY(!port->waitForConnected(5000));
    QVERIFY2(port->errorString().contains(far->unreachableReason()), qPrintable(port->errorString()));
    port->write("*IDN?");
    QVERIFY(!port->waitForReadyRead(200));
    QCOMPARE(port->read(), QByteArray());
    port->close();
}

namespace {
enum class Ending { Answered, Silent, LostAfterItStood };
}

void TestPortContract::outcomes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("ending");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<int>("outcome");

    const QList<QPair<Ending, const char *>> endings = {{Ending::Answered, "answered"},
                                                        {Ending::Silent, "no answer"},
                                                        {Ending::LostAfterItStood, "lost after it stood"}};
    const QMap<Ending, OvraBasePort::Outcome> expected = {
        {Ending::Answered, OvraBasePort::Outcome::Answered},
        {Ending::Silent, OvraBasePort::Outcome::TimedOut},
        {Ending::LostAfterItStood, OvraBasePort::Outcome::LinkLost}};
    for (const QString &link : links) {
        for (const auto &ending : endings) {
            for (const bool synchronous : {true, false}) {
                QTest::addRow("%s, %s, %s", qPrintable(link), ending.second,
                              synchronous ? "synchronous" : "signal-driven")
                    << link << int(ending.first) << synchronous << int(expected.value(ending.first));
            }
        }
    }
}

// How an exchange ended, as the script asks after its wait and the window when its time is up
// (having read the answer when one was announced).
void TestPortContract::outcomes()
{
    QFETCH(QString, link);
    QFETCH(int, ending);
    QFETCH(bool, synchronous);
    QFETCH(int, outcome);

    std::unique_ptr<OvraBasePort> port
        = connectedPort(Ending(ending) == Ending::Answered ? Shape::Whole : Shape::Silent, synchronous);
    QVERIFY(port);
    QSignalSpy ready(port.get(), &OvraBasePort::readyRead);
    port->write("*IDN?");
    if (Ending(ending) == Ending::LostAfterItStood) {
        QTest::qWait(50); // the command is on its way
        far->goAway();
    }
    if (synchronous) {
        port->waitForReadyRead(answerWaitMs);
    } else {
        QTest::qWait(answerWaitMs);
        if (!ready.isEmpty())
            port->read();
    }
    QCOMPARE(int(port->outcome()), outcome);
    if (Ending(ending) == Ending::LostAfterItStood)
        QVERIFY2(port->errorString().contains(far->goneReason()), qPrintable(port->errorString()));
    else
        QCOMPARE(port->errorString(), QString());
    port->close();
}

void TestPortContract::answersStayWithTheirCommand_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArrayList>("firstReply"); // chunks, gapMs apart
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArray>("firstAnswer");    // what read() gives for the first command

    QByteArrayList trickle;
    for (const char byte : QByteArray("TRICKLE,1\r\n"))
        trickle << QByteArray(1, byte);
    const QByteArray late("LATE,1\r\n");
    struct Row
    {
        const char *name;
        QByteArrayList reply;
        int gapMs;
        QByteArray firstAnswer;
    };
    const QList<Row> rows = {
        {"answer 1.1 s late", {"", late}, 1100, ""},
        {"line feed 1.2 s after its carriage return", {"LATE,1\r", "\n"}, 1200, "LATE,1\r"},
        {"answer trickling a byte per 150 ms", trickle, 150, "TRICKLE"},
        {"unsolicited line right after the answer", {"A,1\r\nEVENT\r\n"}, 0, "A,1\r\n"},
        // No text protocol can tell this line from the answer; the answer then shows as late.
        {"unsolicited line before the answer", {"EVENT\r\nA,1\r\n"}, 0, "EVENT\r\n"},
    };
    for (const char *link : {"tcp", "serial"}) {
        for (const Row &row : rows)
            QTest::addRow("%s, %s", link, row.name) << link << row.reply << row.gapMs << row.firstAnswer;
    }
    // At 9600 baud such an answer would take hours; on TCP it comes at once.
    QTest::newRow("tcp, 40 MB answer") << "tcp" << QByteArrayList{QByteArray(40 * 1024 * 1024, 'x') + "\r\n"}
                                       << 0 << QByteArray("LIMIT");
}

// A script's exchanges, answer wait 1 s: whatever the instrument said for the first command is
// either its answer or shown as dropped before the second; the second gets its own answer.
void TestPortContract::answersStayWithTheirCommand()
{
    QFETCH(QString, link);
    QFETCH(QByteArrayList, firstReply);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, firstAnswer);
    const int scriptWaitMs = 1000;
    const QByteArray second("B,2\r\n");

    std::unique_ptr<TcpPeer> tcp;
    std::unique_ptr<PtyPeer> pty;
    std::unique_ptr<OvraBasePort> port;
    QString address;
    if (link == QLatin1String("tcp")) {
        tcp = std::make_unique<TcpPeer>(QList<QList<QByteArray>>{firstReply, {second}}, gapMs);
        QVERIFY(tcp->isListening());
        port = std::make_unique<OvraTcpPort>(true);
        address = QStringLiteral("127.0.0.1:%1").arg(tcp->port());
    } else {
        pty = std::make_unique<PtyPeer>();
        QVERIFY(pty->isOpen());
        pty->serveReplies(true, {firstReply, {second}}, gapMs);
        port = std::make_unique<OvraSerialPort>(true, false, false);
        address = pty->path;
    }
    QVERIFY(port->connectToPort(address));
    QVERIFY(port->waitForConnected(5000));

    port->write("*IDN?");
    port->waitForReadyRead(scriptWaitMs);
    const QByteArray first = port->read();
    const int limit = 16 * 1024 * 1024; // the answer limit, which the last chunk may pass
    if (firstAnswer == "LIMIT")
        QVERIFY2(first.size() >= limit && first.size() < limit + 64 * 1024, qPrintable(QString::number(first.size())));
    else
        QCOMPARE(first, firstAnswer);

    port->write(":MEAS:VOLT?");
    const QByteArrayList dropped = port->droppedBeforeCommand();
    QVERIFY(!dropped.isEmpty());
    QVERIFY(port->waitForReadyRead(scriptWaitMs));
    QCOMPARE(port->read(), second);
    QCOMPARE(port->outcome(), OvraBasePort::Outcome::Answered);
    if (firstAnswer == "LIMIT") {
        // The rest is drained to its line end; its record is kept up to the same limit.
        QCOMPARE(dropped.join(), QByteArray(limit, 'x'));
    } else {
        QCOMPARE(first + dropped.join(), firstReply.join());
        for (const QByteArray &piece : dropped.mid(0, dropped.size() - 1))
            QVERIFY2(piece.endsWith('\n'), "a dropped piece is one line");
    }
    port->close();
}

void TestPortContract::serialWaitsAreDeadlines_data()
{
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<QString>("peer");       // "trickle", "no echo", "wrong echo"
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("received"); // what reached the instrument

    const int timedOut = int(OvraBasePort::Outcome::TimedOut);
    const int echoFailed = int(OvraBasePort::Outcome::EchoFailed);
    QTest::newRow("trickling answer, synchronous") << true << "trickle" << timedOut << QByteArray("*IDN?\r\n");
    QTest::newRow("trickling answer, signal-driven") << false << "trickle" << timedOut << QByteArray("*IDN?\r\n");
    // The handshake ends at the first character whose echo does not come.
    QTest::newRow("echo switched off, synchronous") << true << "no echo" << echoFailed << QByteArray("*");
    QTest::newRow("echo switched off, signal-driven") << false << "no echo" << echoFailed << QByteArray("*");
    QTest::newRow("wrong echo, synchronous") << true << "wrong echo" << echoFailed << QByteArray("*IDN?\r\n");
    QTest::newRow("wrong echo, signal-driven") << false << "wrong echo" << echoFailed << QByteArray("*IDN?\r\n");
}

// The answer wait is a deadline, not restarted by each byte that comes: a trickling answer that
// would complete after 1.65 s does not within the 1 s wait; a missing echo costs one wait, not
// one per character.
void TestPortContract::serialWaitsAreDeadlines()
{
    QFETCH(bool, synchronous);
    QFETCH(QString, peer);
    QFETCH(int, outcome);
    QFETCH(QByteArray, received);
    const int scriptWaitMs = 1000;

    PtyPeer pty;
    QVERIFY(pty.isOpen());
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> player;
    QMutex takenLock;
    QByteArray taken; // what the instrument took, when the test plays it
    if (peer == QLatin1String("trickle")) {
        QByteArrayList trickle;
        for (const char byte : QByteArray("TRICKLE,1\r\n"))
            trickle << QByteArray(1, byte);
        pty.serve(true, trickle, 150);
    } else {
        // The instrument takes every byte; with a wrong echo it gives each back in lower case.
        const bool echo = peer == QLatin1String("wrong echo");
        player.reset(QThread::create([&pty, &stop, &takenLock, &taken, echo] {
            while (!stop) {
                const QByteArray bytes = pty.take();
                QMutexLocker locker(&takenLock);
                taken += bytes;
                if (echo && !bytes.isEmpty())
                    pty.put(bytes.toLower());
                QThread::msleep(2);
            }
        }));
    }
    OvraSerialPort port(synchronous, false, false);
    QVERIFY(port.connectToPort(pty.path));
    if (player)
        player->start();

    QElapsedTimer clock;
    clock.start();
    port.write("*IDN?");
    if (synchronous)
        QVERIFY(!port.waitForReadyRead(scriptWaitMs));
    else
        QTest::qWait(scriptWaitMs);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(int(port.outcome()), outcome);
    QVERIFY2(elapsed < 3 * scriptWaitMs, qPrintable(QString::number(elapsed)));
    if (peer == QLatin1String("no echo")) {
        QVERIFY2(port.outcomeHint().startsWith(
                     QStringLiteral("No echo from the instrument: is its echo switched off?")),
                 qPrintable(port.outcomeHint()));
        QVERIFY(port.outcomeHint().contains(QStringLiteral("Serial Communication without Echo")));
        QVERIFY(port.outcomeHint().contains(QStringLiteral("--no-echo")));
    }
    stop = true;
    if (player)
        player->wait();
    QCOMPARE(peer == QLatin1String("trickle") ? pty.received() : taken, received);
    port.close();
}

QTEST_GUILESS_MAIN(TestPortContract)
#include "tst_portcontract.moc"
