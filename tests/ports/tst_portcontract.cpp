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

QTEST_GUILESS_MAIN(TestPortContract)
#include "tst_portcontract.moc"
