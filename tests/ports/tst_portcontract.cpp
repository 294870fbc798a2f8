// SPDX-License-Identifier: GPL-3.0-or-later
// The contract every link keeps, proven once: the same rows run against the serial link on a
// pseudo-terminal (the test plays the instrument, echo included or switched off), the TCP link on
// a loopback peer (behind an XPORT module with CR LF, or a raw SCPI socket with LF), the GPIB
// and VISA links on their library doubles, loaded through the real run-time path, and the VXI-11
// link on ovra-sim playing a VXI-11 instrument, and the usbtmc link on a USB instrument that
// umockdev emulates (where the program runs under umockdev-wrapper). Every link is made by createLink() from the
// settings the operator would give, and a row fails when it makes another link than the far end
// needs. What differs by design between
// the links (framing, trimming, the fixed 100 ms signal of the GPIB and VISA links) each far end
// states; what only one link has is in its own test. A new kind of link adds its far end here and
// one line in farEnds().

#include "doubles.h"
#include "ports/linksettings.h"
#include "ports/ovrabaseport.h"
#include "ports/ovratcpport.h"
#include "ptypeer.h"
#include "simulator.h"
#include "tcppeer.h"
#ifdef OVRA_WITH_USBTMC
#include "usbtmcdouble.h"
#endif

#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Whole and Split end in the far end's own line end; the last two in a line end of their own.
enum class Shape { Whole, Split, Unterminated, Silent, LineFeedOnly, CrLf };

const char *shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Whole: return "whole answer";
    case Shape::Split: return "answer split in two";
    case Shape::Unterminated: return "answer without its end";
    case Shape::Silent: return "no answer";
    case Shape::LineFeedOnly: return "answer ending in a line feed alone";
    case Shape::CrLf: return "answer ending in carriage return and line feed";
    }
    return "";
}

// The gap inside a split answer: the bus doubles use theirs (DOUBLE_SPLIT_GAP_MS).
const int splitGapMs = 150;
// Long enough for a split answer on every link, short enough to keep the silent rows quick.
const int answerWaitMs = 800;

const QByteArray identity("ovra,HV,1");
const QByteArray simulatorIdentity("ovra Quellmark GmbH,HV-SIM,0,2.2.0");
const QString visaResource = QStringLiteral("USB0::0x1AB1::0x0E11::HV0001::INSTR");
const QString quietVisaResource = QStringLiteral("USB1::0x0957::0x1755::QUIET::INSTR");
const QByteArray visaIdentity("ovra,HV USB,HV0001,2.2");

// The instruments of the VISA library double one far end talks to: one that answers, a silent
// one, a name the library does not know.
struct VisaInstruments
{
    QString answering;
    QByteArray identity;
    QString quiet;
    QString unknown;
};
const VisaInstruments usbInstruments{visaResource, visaIdentity, quietVisaResource,
                                     QStringLiteral("USB0::0x9999::0x9999::NONE::INSTR")};
// Raw sockets, which the TCP link would serve unless the vendor library is chosen for them.
const VisaInstruments socketInstruments{QStringLiteral("TCPIP0::127.0.0.1::5025::SOCKET"),
                                        "ovra,HV SOCKET,LAN2,2.2",
                                        QStringLiteral("TCPIP0::127.0.0.1::5026::SOCKET"),
                                        QStringLiteral("TCPIP0::127.0.0.1::9::SOCKET")};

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

// What one answer shape gives on a link: what waitForReadyRead() says and what read() returns.
struct Expected
{
    Shape shape;
    bool complete;
    QByteArray answer;
};

// The far end of one kind of link for one row: how the operator sets the link up, which link
// createLink() must make for that, the instrument, how it goes away, and what the link makes of
// commands and answers where links differ by design.
class FarEnd
{
public:
    virtual ~FarEnd() = default;
    // The settings on the interface tabs that reach an instrument at address.
    virtual LinkSettings settingsFor(const QString &address) const = 0;
    // The link class createLink() must choose for them.
    virtual const char *linkClass() const = 0;
    // Sets up an instrument that answers every command in the given shape. Returns false when
    // that cannot be set up here.
    virtual bool serve(Shape shape) = 0;
    virtual QString address() const = 0;
    // An address where the link cannot be opened, and a part of the reason it gives.
    virtual QString unreachableAddress() const = 0;
    virtual QString unreachableReason() const = 0;
    // What reached the instrument so far.
    virtual QByteArray received() = 0;
    // The instrument goes away: a cable is pulled, the instrument switched off.
    virtual void goAway() = 0;
    // A part of the reason the link gives once the instrument has gone.
    virtual QString goneReason() const = 0;
    // Checks that every device the links opened is released again.
    virtual bool allReleased() const { return true; }
    // Sets up an instrument that gives the n-th command replies[n], its chunks gapMs apart (an
    // empty first chunk gives a pause first). Returns false when this far end cannot.
    virtual bool serveReplies(const QList<QByteArrayList> &replies, int gapMs)
    {
        Q_UNUSED(replies)
        Q_UNUSED(gapMs)
        return false;
    }

    // The bytes the instrument receives for a command.
    virtual QByteArray sentFor(const QByteArray &command) const = 0;
    // The answer shapes this far end plays, and what the link gives for each.
    virtual QList<Expected> answers() const = 0;
    // Whether the link announces readyRead() after every command, answer or not (signal-driven).
    virtual bool announcesEveryCommand() const { return false; }

    QByteArray wholeAnswer() const
    {
        for (const Expected &expected : answers()) {
            if (expected.shape == Shape::Whole)
                return expected.answer;
        }
        return QByteArray();
    }
};

QByteArrayList lineChunks(Shape shape, const QByteArray &text, const QByteArray &end = "\r\n")
{
    switch (shape) {
    case Shape::Whole: return {text + end};
    case Shape::Split: return {text.left(text.size() / 2), text.mid(text.size() / 2) + end};
    case Shape::Unterminated: return {text};
    case Shape::Silent: return {};
    case Shape::LineFeedOnly: return {text + "\n"};
    case Shape::CrLf: return {text + "\r\n"};
    }
    return {};
}

// The serial and TCP links send a trimmed line with their line end (carriage return and line
// feed unless the TCP link is set to a line feed alone) and give the answer with its line end;
// an answer that does not end is given as far as it came.
QByteArray lineFor(const QByteArray &command, const QByteArray &end = "\r\n")
{
    return command.trimmed() + end;
}

QList<Expected> lineAnswers(const QByteArray &end = "\r\n")
{
    const QByteArray line = identity + end;
    return {{Shape::Whole, true, line},
            {Shape::Split, true, line},
            {Shape::Unterminated, false, identity},
            {Shape::Silent, false, QByteArray()}};
}

class SerialEnd : public FarEnd
{
public:
    // With echo false the instrument's echo is switched off, and so is it in the settings.
    explicit SerialEnd(bool echo = true) : echo(echo) {}
    LinkSettings settingsFor(const QString &address) const override
    {
        LinkSettings settings;
        settings.kind = LinkSettings::Serial;
        settings.serialPort = address;
        settings.withoutEcho = !echo;
        return settings;
    }
    const char *linkClass() const override { return "OvraSerialPort"; }
    bool serve(Shape shape) override
    {
        if (!pty.isOpen())
            return false;
        pty.serve(echo, lineChunks(shape, identity), splitGapMs);
        return true;
    }
    bool serveReplies(const QList<QByteArrayList> &replies, int gapMs) override
    {
        if (!pty.isOpen())
            return false;
        pty.serveReplies(echo, replies, gapMs);
        return true;
    }
    QString address() const override { return pty.path; }
    QString unreachableAddress() const override { return QStringLiteral("/nonexistent/ttyOVRA0"); }
    QString unreachableReason() const override { return QStringLiteral("does not exist"); }
    QByteArray received() override { return pty.received(); }
    void goAway() override { pty.closeMaster(); }
    QString goneReason() const override { return QStringLiteral("is gone"); }
    QByteArray sentFor(const QByteArray &command) const override { return lineFor(command); }
    QList<Expected> answers() const override { return lineAnswers(); }

private:
    bool echo;
    PtyPeer pty;
};

// An XPORT module (line end CR LF) or an instrument's raw SCPI socket (LF), as the Ethernet
// tab's line end chooses; or a raw socket named by its resource in the GPIB/VISA address field
// (LF, as VISA's SOCKET resources have it).
class TcpEnd : public FarEnd
{
public:
    enum Named { OnEthernetTab, AsResource };
    explicit TcpEnd(LineEnd lineEnd = LineEnd::CrLf, Named named = OnEthernetTab)
        : lineEnd(lineEnd), end(lineEndBytes(lineEnd)), named(named)
    {
    }
    LinkSettings settingsFor(const QString &address) const override
    {
        // Host and port typed apart, as on the Ethernet tab.
        const TcpAddress split = splitTcpAddress(address);
        LinkSettings settings;
        if (named == AsResource) {
            settings.kind = LinkSettings::Gpib;
            settings.gpibAddress = QStringLiteral("TCPIP0::%1::%2::SOCKET").arg(split.host).arg(split.port);
            return settings;
        }
        settings.kind = LinkSettings::Tcp;
        settings.host = split.host;
        settings.port = split.portGiven ? QString::number(split.port) : QString();
        settings.lineEnd = lineEnd;
        return settings;
    }
    const char *linkClass() const override { return "OvraTcpPort"; }
    bool serve(Shape shape) override
    {
        const QList<QByteArray> chunks = lineChunks(shape, identity, end);
        peer = std::make_unique<TcpPeer>(QList<QList<QByteArray>>{chunks, chunks, chunks}, splitGapMs);
        QTcpServer unused;
        if (!unused.listen(QHostAddress::LocalHost, 0))
            return false;
        refusing = unused.serverPort();
        return peer->isListening();
    }
    bool serveReplies(const QList<QByteArrayList> &replies, int gapMs) override
    {
        peer = std::make_unique<TcpPeer>(replies, gapMs);
        return peer->isListening();
    }
    QString address() const override { return QStringLiteral("127.0.0.1:%1").arg(peer->port()); }
    // Before serve() (a link that is never opened) any port but 0 does: a socket resource needs one.
    QString unreachableAddress() const override { return QStringLiteral("127.0.0.1:%1").arg(refusing ? refusing : 9); }
    QString unreachableReason() const override { return QStringLiteral("refused"); }
    QByteArray received() override { return peer->received(); }
    void goAway() override { peer->hangUp(); }
    QString goneReason() const override { return QStringLiteral("closed the connection"); }
    QByteArray sentFor(const QByteArray &command) const override { return lineFor(command, end); }
    // An answer is complete at its line feed, with or without a carriage return before it, on
    // either line end: an instrument that ends its answers otherwise than the link is understood.
    QList<Expected> answers() const override
    {
        const Shape other = lineEnd == LineEnd::Lf ? Shape::CrLf : Shape::LineFeedOnly;
        return lineAnswers(end) << Expected{other, true, lineChunks(other, identity).join()};
    }

private:
    LineEnd lineEnd;
    QByteArray end;
    Named named;
    std::unique_ptr<TcpPeer> peer;
    quint16 refusing = 0;
};

// The bytes an instrument's trace shows in C escapes ("*IDN?\\n").
QByteArray unescaped(const QString &text)
{
    return unquoted(QLatin1Char('"') + text + QLatin1Char('"'));
}

// ovra-sim playing a VXI-11 instrument, its portmapper on a free port of 127.0.0.1. A resource
// name has no place for that port (its portmapper is on 111): the link is named by its VXI-11
// address, "127.0.0.1:PORT" (device inst0), as ovra-script --vxi11 takes it; createLinkChooses
// proves that a resource name makes the same link. The answer ends with the instrument's END; a
// split answer has its END with its second half; an answer without its end is the first half
// whose rest does not come in time; a silent instrument lets the read time out.
class Vxi11End : public FarEnd
{
public:
    LinkSettings settingsFor(const QString &address) const override
    {
        LinkSettings settings;
        settings.kind = LinkSettings::Vxi11;
        settings.host = address;
        return settings;
    }
    const char *linkClass() const override { return "OvraVxi11Port"; }
    bool serve(Shape shape) override
    {
        QStringList options{"--vxi11", "0", "--portmapper", "0", "--log"};
        switch (shape) {
        case Shape::Whole: break;
        case Shape::Silent: options << "--silent"; break;
        case Shape::Split: options << "--split-answer" << QString::number(splitGapMs); break;
        case Shape::Unterminated: options << "--split-answer" << "60000"; break;
        case Shape::LineFeedOnly:
        case Shape::CrLf: return false;
        }
        sim = std::make_unique<Simulator>();
        QTcpServer unused;
        if (!unused.listen(QHostAddress::LocalHost, 0))
            return false;
        refusing = unused.serverPort();
        return sim->start(options);
    }
    QString address() const override { return QStringLiteral("127.0.0.1:%1").arg(sim->portmapperPort()); }
    QString unreachableAddress() const override { return QStringLiteral("127.0.0.1:%1").arg(refusing); }
    QString unreachableReason() const override { return QStringLiteral("refused"); }
    QByteArray received() override
    {
        QByteArray bytes;
        const QString marker = QStringLiteral(", END: ");
        for (const QString &line : sim->trace().split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("vxi11 device_write ")) && line.contains(marker))
                bytes += unescaped(line.mid(line.indexOf(marker) + marker.size()));
        }
        return bytes;
    }
    void goAway() override { sim->kill(); }
    QString goneReason() const override { return QStringLiteral("closed the connection"); }
    // Trimmed, with a line feed (and the END flag).
    QByteArray sentFor(const QByteArray &command) const override { return command.trimmed() + '\n'; }
    QList<Expected> answers() const override
    {
        const QByteArray answer(simulatorIdentity + "\r\n");
        return {{Shape::Whole, true, answer},
                {Shape::Split, true, answer},
                {Shape::Unterminated, false, answer.left(answer.size() / 2)},
                {Shape::Silent, false, QByteArray()}};
    }

private:
    std::unique_ptr<Simulator> sim;
    quint16 refusing = 0;
};

// The GPIB and VISA links are both chosen on the GPIB tab, by the address typed there.
LinkSettings busSettings(const QString &address)
{
    LinkSettings settings;
    settings.kind = LinkSettings::Gpib;
    settings.gpibAddress = address;
    return settings;
}

class GpibEnd : public FarEnd
{
public:
    explicit GpibEnd(GpibDouble *bus) : bus(bus) {}
    LinkSettings settingsFor(const QString &address) const override { return busSettings(address); }
    const char *linkClass() const override { return "OvraGpibPort"; }
    bool serve(Shape shape) override
    {
        if (shape == Shape::LineFeedOnly || shape == Shape::CrLf)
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
    QByteArray received() override { return writtenInCalls(bus->calls(), QStringLiteral("ibwrt")); }
    void goAway() override { bus->unplug(5); }
    QString goneReason() const override { return QStringLiteral("No instrument listens at GPIB address 5"); }
    bool allReleased() const override { return bus->devicesOnline() == 0; }
    // A line feed is added unless there is one.
    QByteArray sentFor(const QByteArray &command) const override
    {
        return command.endsWith('\n') ? command : command + '\n';
    }
    // The answer is trimmed; the bus double ends an answer cut short after its first half, with
    // the bus time-out.
    QList<Expected> answers() const override
    {
        const QByteArray line = identity + "\r\n";
        return {{Shape::Whole, true, identity},
                {Shape::Split, true, identity},
                {Shape::Unterminated, false, line.left(line.size() / 2).trimmed()},
                {Shape::Silent, false, QByteArray()}};
    }
    bool announcesEveryCommand() const override { return true; }

private:
    GpibDouble *bus;
};

// The vendor VISA library (its double): USB instruments, or raw sockets when the operator has
// chosen the library for every resource name.
class VisaEnd : public FarEnd
{
public:
    explicit VisaEnd(VisaDouble *visa, const VisaInstruments &instruments = usbInstruments,
                     bool preferVendorVisa = false)
        : visa(visa), instruments(instruments), preferVendorVisa(preferVendorVisa)
    {
    }
    LinkSettings settingsFor(const QString &address) const override
    {
        LinkSettings settings = busSettings(address);
        settings.preferVendorVisa = preferVendorVisa;
        return settings;
    }
    const char *linkClass() const override { return "OvraVisaPort"; }
    bool serve(Shape shape) override
    {
        if (shape == Shape::LineFeedOnly || shape == Shape::CrLf)
            return false;
        visa->reset();
        resource = shape == Shape::Silent ? instruments.quiet : instruments.answering;
        if (shape == Shape::Split)
            visa->setAnswerShape(resource, AnswerShape::Split);
        else if (shape == Shape::Unterminated)
            visa->setAnswerShape(resource, AnswerShape::CutShort);
        visa->clearCalls();
        return true;
    }
    QString address() const override { return resource; }
    QString unreachableAddress() const override { return instruments.unknown; }
    QString unreachableReason() const override { return QStringLiteral("not found"); }
    QByteArray received() override { return writtenInCalls(visa->calls(), QStringLiteral("viWrite")); }
    void goAway() override { visa->unplug(resource); }
    QString goneReason() const override { return QStringLiteral("is not available"); }
    bool allReleased() const override { return visa->openSessions() == 0; }
    // The bytes go as they are; the answer comes as the instrument sent it.
    QByteArray sentFor(const QByteArray &command) const override { return command; }
    QList<Expected> answers() const override
    {
        const QByteArray line = instruments.identity + "\n";
        return {{Shape::Whole, true, line},
                {Shape::Split, true, line},
                {Shape::Unterminated, false, line.left(line.size() / 2)},
                {Shape::Silent, false, QByteArray()}};
    }
    bool announcesEveryCommand() const override { return true; }

private:
    VisaDouble *visa;
    VisaInstruments instruments;
    bool preferVendorVisa;
    QString resource;
};

#ifdef OVRA_WITH_USBTMC
// A USB instrument of the kernel's usbtmc driver, named by its resource on the GPIB/VISA tab: one
// message a command, the answer one message (it cannot come in parts or without its end). Its ids
// differ from the VISA double's instruments, which stay with the vendor library.
class UsbtmcEnd : public FarEnd
{
public:
    explicit UsbtmcEnd(UsbtmcDouble *usb) : usb(usb) {}
    LinkSettings settingsFor(const QString &address) const override { return busSettings(address); }
    const char *linkClass() const override { return "OvraUsbtmcPort"; }
    bool serve(Shape shape) override
    {
        if ((shape != Shape::Whole && shape != Shape::Silent) || !usb->isUsable())
            return false;
        // Every row its own instrument, left attached: a node is never used twice.
        static int plugged = 0;
        if (node.isEmpty()) {
            serial = QStringLiteral("TMC%1").arg(++plugged);
            node = usb->plug(0x05E6, 0x2450, serial);
        }
        usb->setSilent(node, shape == Shape::Silent);
        return true;
    }
    QString address() const override { return QStringLiteral("USB0::0x05E6::0x2450::%1::INSTR").arg(serial); }
    QString unreachableAddress() const override { return QStringLiteral("/dev/usbtmc97"); }
    QString unreachableReason() const override { return QStringLiteral("does not exist"); }
    QByteArray received() override { return usb->received(node).join(); }
    void goAway() override { usb->unplug(node); }
    QString goneReason() const override { return QStringLiteral("is gone"); }
    QByteArray sentFor(const QByteArray &command) const override { return command.trimmed() + "\n"; }
    QList<Expected> answers() const override
    {
        return {{Shape::Whole, true, simulatorIdentity + "\r\n"}, {Shape::Silent, false, QByteArray()}};
    }

private:
    UsbtmcDouble *usb;
    QString node;
    QString serial;
};
#endif

} // namespace

class TestPortContract : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void createLinkChooses_data();
    void createLinkChooses();
    void vendorVisaChosen_data();
    void vendorVisaChosen();
    void badResourceNameIsExplained();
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
    // The far ends every contract row runs against, one line each: every way the settings can
    // reach an instrument, each link made by createLink().
    using MakeFarEnd = std::function<std::unique_ptr<FarEnd>()>;
    QList<QPair<QString, MakeFarEnd>> farEnds() 
    {
        return {
            {"serial", [] { return std::make_unique<SerialEnd>(); }},
            {"serial without echo", [] { return std::make_unique<SerialEnd>(false); }},
            {"tcp", [] { return std::make_unique<TcpEnd>(); }},
            {"tcp raw socket", [] { return std::make_unique<TcpEnd>(LineEnd::Lf); }},
            {"socket resource on the gpib tab",
             [] { return std::make_unique<TcpEnd>(LineEnd::Lf, TcpEnd::AsResource); }},
            {"gpib", [this] { return std::make_unique<GpibEnd>(&bus); }},
            {"visa on the gpib tab", [this] { return std::make_unique<VisaEnd>(&visa); }},
            {"socket resource through the vendor visa library",
             [this] { return std::make_unique<VisaEnd>(&visa, socketInstruments, true); }},
            {"vxi-11", [] { return std::make_unique<Vxi11End>(); }},
#ifdef OVRA_WITH_USBTMC
            {"usbtmc", [this] { return std::make_unique<UsbtmcEnd>(&usb); }},
#endif
        };
    }
    QStringList links();
    std::unique_ptr<FarEnd> farEnd(const QString &link);
    // The link createLink() makes for the far end's settings with the given address; nullptr,
    // with a warning, when it is not the link the far end needs.
    std::unique_ptr<OvraBasePort> newLink(const QString &address, bool synchronous);
    // A port of the row's link, connected to an instrument that answers in the given shape.
    std::unique_ptr<OvraBasePort> connectedPort(Shape shape, bool synchronous);

    GpibDouble bus;
    VisaDouble visa;
#ifdef OVRA_WITH_USBTMC
    UsbtmcDouble usb;
#endif
    std::unique_ptr<FarEnd> far;
};

void TestPortContract::initTestCase()
{
    QVERIFY2(bus.load(), "the GPIB library double is not on the library search path");
    QVERIFY2(visa.load(), "the VISA library double is not on the library search path");
#ifdef OVRA_WITH_USBTMC
    QVERIFY2(usb.isUsable(), "the usbtmc rows need umockdev-wrapper");
#endif
}

void TestPortContract::cleanup()
{
    if (far)
        QVERIFY2(far->allReleased(), "a device was left open");
    far.reset();
}

QStringList TestPortContract::links()
{
    QStringList names;
    for (const auto &end : farEnds())
        names << end.first;
    return names;
}

std::unique_ptr<FarEnd> TestPortContract::farEnd(const QString &link)
{
    for (const auto &end : farEnds()) {
        if (end.first == link)
            return end.second();
    }
    return nullptr;
}

std::unique_ptr<OvraBasePort> TestPortContract::newLink(const QString &address, bool synchronous)
{
    std::unique_ptr<OvraBasePort> port(createLink(far->settingsFor(address), synchronous));
    const char *made = port ? port->metaObject()->className() : "no link";
    if (qstrcmp(made, far->linkClass()) != 0) {
        qWarning("createLink() made %s where %s serves the settings", made, far->linkClass());
        return nullptr;
    }
    return port;
}

std::unique_ptr<OvraBasePort> TestPortContract::connectedPort(Shape shape, bool synchronous)
{
    QFETCH(QString, link);
    far = farEnd(link);
    if (!far->serve(shape))
        return nullptr;
    std::unique_ptr<OvraBasePort> port = newLink(far->address(), synchronous);
    if (!port)
        return nullptr;
    if (!port->connectToPort(far->address()) || !port->waitForConnected(5000)) {
        qWarning("%s", qPrintable(port->errorString()));
        return nullptr;
    }
    return port;
}

void TestPortContract::createLinkChooses_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("link");     // the link class; empty for none
    QTest::addColumn<QString>("linkAddress"); // what the link's connectToPort() is given

    const int serial = LinkSettings::Serial;
    const int gpib = LinkSettings::Gpib;
    const QByteArray gpibLink("OvraGpibPort");
    const QByteArray visaLink("OvraVisaPort");
    const QByteArray tcpLink("OvraTcpPort");
    const QByteArray vxi11Link("OvraVxi11Port");
    QTest::newRow("serial port") << serial << "/dev/ttyUSB0" << QByteArray("OvraSerialPort") << "/dev/ttyUSB0";
    QTest::newRow("GPIB primary address") << gpib << "5" << gpibLink << "5";
    QTest::newRow("VISA resource on the GPIB tab") << gpib << visaResource << visaLink << visaResource;
    // VISA resource names are read whatever their letter case.
    QTest::newRow("lower-case resource on the GPIB tab") << gpib << visaResource.toLower() << visaLink
                                                         << visaResource.toLower();
    QTest::newRow("socket resource on the GPIB tab")
        << gpib << "TCPIP0::127.0.0.1::5025::SOCKET" << tcpLink << "127.0.0.1:5025";
    QTest::newRow("socket resource with an IPv6 host")
        << gpib << "tcpip::[::1]::5025::socket" << tcpLink << "[::1]:5025";
    QTest::newRow("GPIB resource on board 0") << gpib << "GPIB0::7::INSTR" << gpibLink << "7";
    // What the GPIB link cannot open goes to the vendor VISA library as the name stands.
    QTest::newRow("GPIB resource on board 1") << gpib << "GPIB1::7::INSTR" << visaLink << "GPIB1::7::INSTR";
    QTest::newRow("GPIB resource with a secondary address")
        << gpib << "GPIB0::7::2::INSTR" << visaLink << "GPIB0::7::2::INSTR";
    // A VXI-11 resource reaches the instrument's portmapper on port 111; the device inst0 is left
    // out of the link's address.
    QTest::newRow("VXI-11 resource") << gpib << "TCPIP0::192.0.2.7::INSTR" << vxi11Link << "192.0.2.7";
    QTest::newRow("VXI-11 resource with a device")
        << gpib << "TCPIP::192.0.2.7::inst1::INSTR" << vxi11Link << "192.0.2.7/inst1";
    QTest::newRow("VXI-11 resource with an IPv6 host")
        << gpib << "TCPIP0::[2001:db8::7]::inst0::INSTR" << vxi11Link << "[2001:db8::7]";
    QTest::newRow("VXI-11 address (ovra-script --vxi11)")
        << int(LinkSettings::Vxi11) << "192.0.2.7:4111/inst0" << vxi11Link << "192.0.2.7:4111/inst0";
    QTest::newRow("HiSLIP resource: the vendor VISA library")
        << gpib << "TCPIP0::127.0.0.1::hislip0::INSTR" << visaLink << "TCPIP0::127.0.0.1::hislip0::INSTR";
    // A name that cannot be read goes to the GPIB link, which says why (see badResourceName).
    QTest::newRow("resource name that cannot be read")
        << gpib << "TCPIP0::127.0.0.1::SOCKET" << gpibLink << "TCPIP0::127.0.0.1::SOCKET";
    QTest::newRow("host on the Ethernet tab") << int(LinkSettings::Tcp) << "127.0.0.1" << tcpLink << "127.0.0.1";
    QTest::newRow("no instrument") << int(LinkSettings::None) << "" << QByteArray() << "";
}

void TestPortContract::vendorVisaChosen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QString>("linkAddress");

    const int gpib = LinkSettings::Gpib;
    const QByteArray gpibLink("OvraGpibPort");
    const QByteArray visaLink("OvraVisaPort");
    const QByteArray tcpLink("OvraTcpPort");
    // The operator chose the vendor VISA library: every resource name goes there as it stands; a
    // bus address and a name that cannot be read stay where they are.
    QTest::newRow("socket resource")
        << gpib << "TCPIP0::127.0.0.1::5025::SOCKET" << visaLink << "TCPIP0::127.0.0.1::5025::SOCKET";
    QTest::newRow("GPIB resource on board 0")
        << gpib << "GPIB0::7::INSTR" << visaLink << "GPIB0::7::INSTR";
    QTest::newRow("VXI-11 resource")
        << gpib << "TCPIP0::127.0.0.1::inst0::INSTR" << visaLink << "TCPIP0::127.0.0.1::inst0::INSTR";
    QTest::newRow("GPIB primary address") << gpib << "5" << gpibLink << "5";
    QTest::newRow("resource name that cannot be read")
        << gpib << "TCPIP0::127.0.0.1::SOCKET" << gpibLink << "TCPIP0::127.0.0.1::SOCKET";
    QTest::newRow("host on the Ethernet tab") << int(LinkSettings::Tcp) << "127.0.0.1" << tcpLink << "127.0.0.1";
}

// The settings alone decide the link, in both uses: the contract rows below prove each choice
// against its instrument; these rows name the choices, the one without a link included.
void TestPortContract::createLinkChooses()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QByteArray, link);
    QFETCH(QString, linkAddress);

    LinkSettings settings;
    settings.kind = LinkSettings::Kind(kind);
    settings.serialPort = settings.gpibAddress = settings.host = address;
    settings.preferVendorVisa = QByteArray(QTest::currentTestFunction()) == "vendorVisaChosen";
    QCOMPARE(settings.address(), linkAddress);
    for (const bool synchronous : {true, false}) {
        std::unique_ptr<OvraBasePort> port(createLink(settings, synchronous));
        QCOMPARE(QByteArray(port ? port->metaObject()->className() : ""), link);
    }
}

// The same with the vendor VISA library chosen for every resource name.
void TestPortContract::vendorVisaChosen()
{
    createLinkChooses();
}

// A resource name that cannot be read reaches no instrument: the link says why, with or without a
// GPIB library.
void TestPortContract::badResourceNameIsExplained()
{
    LinkSettings settings;
    settings.kind = LinkSettings::Gpib;
    settings.gpibAddress = QStringLiteral("TCPIP0::127.0.0.1::inst0::5025");
    std::unique_ptr<OvraBasePort> port(createLink(settings, true));
    QVERIFY(port);
    QVERIFY(!port->connectToPort(settings.address()));
    QCOMPARE(port->errorString(), QStringLiteral("'TCPIP0::127.0.0.1::inst0::5025': a TCPIP resource ends in ::INSTR or ::SOCKET."));
    port->close();
}

void TestPortContract::framing_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("sent");

    const QByteArray padded(" *IDN? ");
    const QByteArray ended(":VOLT 5\r\n");
    for (const auto &end : farEnds()) {
        const std::unique_ptr<FarEnd> far = end.second();
        const QByteArray link = end.first.toUtf8();
        QTest::addRow("%s, padded", link.constData()) << end.first << padded << far->sentFor(padded);
        QTest::addRow("%s, with line end", link.constData()) << end.first << ended << far->sentFor(ended);
    }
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

    for (const auto &end : farEnds()) {
        const std::unique_ptr<FarEnd> far = end.second();
        for (const Expected &row : far->answers()) {
            for (const bool synchronous : {true, false}) {
                const int readyReads
                    = synchronous ? 0 : (far->announcesEveryCommand() || row.complete ? 1 : 0);
                QTest::addRow("%s, %s, %s", qPrintable(end.first), shapeName(row.shape),
                              synchronous ? "synchronous" : "signal-driven")
                    << end.first << int(row.shape) << synchronous << row.complete << readyReads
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
    for (const auto &end : farEnds())
        QTest::newRow(qPrintable(end.first)) << end.first << end.second()->wholeAnswer();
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
    std::unique_ptr<OvraBasePort> never = newLink(far->unreachableAddress(), true);
    QVERIFY(never);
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
    for (const QString &link : links())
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
    std::unique_ptr<OvraBasePort> port = newLink(far->unreachableAddress(), true);
    QVERIFY(port);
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
    for (const QString &link : links()) {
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
    QTest::addColumn<QByteArray>("unshown");        // a line end alone after it, no piece of its own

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
        QByteArray unshown = QByteArray();
    };
    const QList<Row> rows = {
        {"answer 1.1 s late", {"", late}, 1100, ""},
        // The link looks for the LF that may follow a CR at the end of its wait: what came is
        // then read whole, as an answer whose line end came late.
        {"line feed 1.2 s after its carriage return", {"LATE,1\r", "\n"}, 1200, "LATE,1\r\n"},
        // Past that look the LF ends the line already shown: it is no late piece of its own.
        {"line feed 1.8 s after its carriage return", {"LATE,1\r", "\n"}, 1800, "LATE,1\r", "\n"},
        {"answer trickling a byte per 150 ms", trickle, 150, "TRICKLE"},
        {"unsolicited line right after the answer", {"A,1\r\nEVENT\r\n"}, 0, "A,1\r\n"},
        // No text protocol can tell this line from the answer; the answer then shows as late.
        {"unsolicited line before the answer", {"EVENT\r\nA,1\r\n"}, 0, "EVENT\r\n"},
    };
    for (const char *link : {"tcp", "tcp raw socket", "serial"}) {
        for (const Row &row : rows)
            QTest::addRow("%s, %s", link, row.name)
                << link << row.reply << row.gapMs << row.firstAnswer << row.unshown;
    }
    // At 9600 baud such an answer would take hours; on TCP it comes at once.
    QTest::newRow("tcp, 40 MB answer") << "tcp" << QByteArrayList{QByteArray(40 * 1024 * 1024, 'x') + "\r\n"}
                                       << 0 << QByteArray("LIMIT") << QByteArray();
}

// A script's exchanges, answer wait 1 s: whatever the instrument said for the first command is
// either its answer or shown as dropped before the second, never as an empty piece; the second
// gets its own answer. An answer that did not end within the wait is never taken as answered.
void TestPortContract::answersStayWithTheirCommand()
{
    QFETCH(QString, link);
    QFETCH(QByteArrayList, firstReply);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, firstAnswer);
    QFETCH(QByteArray, unshown);
    const int scriptWaitMs = 1000;
    const QByteArray second("B,2\r\n");

    far = farEnd(link);
    QVERIFY(far->serveReplies({firstReply, {second}}, gapMs));
    std::unique_ptr<OvraBasePort> port = newLink(far->address(), true);
    QVERIFY(port);
    QVERIFY(port->connectToPort(far->address()));
    QVERIFY(port->waitForConnected(5000));

    port->write("*IDN?");
    const bool inTime = port->waitForReadyRead(scriptWaitMs);
    const QByteArray first = port->read();
    QCOMPARE(inTime, gapMs == 0 && first.endsWith('\n'));
    QCOMPARE(port->outcome() == OvraBasePort::Outcome::Answered, inTime);
    const int limit = 16 * 1024 * 1024; // the answer limit, which the last chunk may pass
    if (firstAnswer == "LIMIT")
        QVERIFY2(first.size() >= limit && first.size() < limit + 64 * 1024, qPrintable(QString::number(first.size())));
    else
        QCOMPARE(first, firstAnswer);

    port->write(":MEAS:VOLT?");
    const QByteArrayList dropped = port->droppedBeforeCommand();
    for (const QByteArray &piece : dropped)
        QVERIFY2(!piece.trimmed().isEmpty(), "a dropped piece shows something");
    QVERIFY(port->waitForReadyRead(scriptWaitMs));
    QCOMPARE(port->read(), second);
    QCOMPARE(port->outcome(), OvraBasePort::Outcome::Answered);
    if (firstAnswer == "LIMIT") {
        // The rest is drained to its line end; its record is kept up to the same limit.
        QCOMPARE(dropped.join(), QByteArray(limit, 'x'));
    } else {
        QCOMPARE(first + unshown + dropped.join(), firstReply.join());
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
    LinkSettings settings;
    settings.kind = LinkSettings::Serial;
    settings.serialPort = pty.path;
    const std::unique_ptr<OvraBasePort> link(createLink(settings, synchronous));
    QVERIFY(link);
    OvraBasePort &port = *link;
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
