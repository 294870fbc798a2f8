// SPDX-License-Identifier: GPL-3.0-or-later
// An instrument that answers every command with the command's own number and misbehaves at
// random (late, split, trickled and doubled answers, lines of its own, once a run the link gone),
// seen through ovra-script's JSON lines: an answer stands under its own command or nowhere, and
// every line the instrument sent is shown exactly once.

#include "ptypeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

const int loopCommands = 60;

// The script: Q0? once, then Q1? to Q60?. Relaxed, so that a broken echo does not end the run
// before the link goes.
const QByteArray script = "INIT:\nRELAXED\nQ0?\nLOOP K = 1 .. 60:\nQ{K}?\nEXIT:\nOUTP OFF\nVOLT 0\n";

// What the instrument does with one command.
enum class Shape {
    OnTime,
    Late,      // after the answer wait of 1 s, before the line has been quiet for the settle time
    Split,     // two segments with a gap
    Trickle,   // byte by byte
    Doubled,   // the answer twice
    SrqBefore, // serial: a line of its own in the middle of the command's echo
    SrqAfter,  // a line of its own right behind the answer
    Close      // no answer: the link goes
};

const char *shapeName(Shape shape)
{
    static const char *names[] = {"on time", "late", "split", "trickle", "doubled", "SRQ before", "SRQ after", "close"};
    return names[int(shape)];
}

// The instrument's side, the same on both links: each command's shape drawn from a seeded
// generator, and every line sent. Used by one peer thread at a time; read once it has ended.
class Instrument
{
public:
    Instrument(quint32 seed, bool serial)
        : random(seed)
        , serial(serial)
    {
        closeAt = uniform(loopCommands / 3, 2 * loopCommands / 3);
    }

    // The shape for the command line with this index (from 0, which is Q0?).
    Shape next(int line)
    {
        Shape shape = Shape::OnTime;
        const int roll = uniform(0, 99);
        if (line == closeAt)
            shape = Shape::Close;
        else if (roll < 4)
            shape = Shape::Late;
        else if (roll < 16)
            shape = Shape::Split;
        else if (roll < 28)
            shape = Shape::Trickle;
        else if (roll < 38)
            shape = Shape::Doubled;
        else if (roll < 50)
            shape = Shape::SrqAfter;
        else if (roll < 60 && serial)
            shape = Shape::SrqBefore;
        shapes[line] = shape;
        return shape;
    }

    // A line of the instrument's own, numbered, with its line end.
    QByteArray srq()
    {
        const QByteArray line = "SRQ " + QByteArray::number(++srqCount);
        sent << line;
        return line + "\r\n";
    }

    // Answers the command line as its shape asks; write sends bytes at once.
    void answer(const QByteArray &command, Shape shape, const std::function<void(const QByteArray &)> &write)
    {
        commands << command;
        const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("^Q(\\d+)\\?$")).match(QString::fromLatin1(command));
        if (shape == Shape::Close || !number.hasMatch())
            return;
        const QByteArray line = "A " + number.captured(1).toLatin1();
        const QByteArray bytes = line + "\r\n";
        sent << line;
        switch (shape) {
        case Shape::Late:
            std::this_thread::sleep_for(std::chrono::milliseconds(uniform(1100, 1400)));
            write(bytes);
            break;
        case Shape::Split: {
            const int at = uniform(1, bytes.size() - 1);
            write(bytes.left(at));
            std::this_thread::sleep_for(std::chrono::milliseconds(uniform(50, 400)));
            write(bytes.mid(at));
            break;
        }
        case Shape::Trickle:
            for (const char byte : bytes) {
                write(QByteArray(1, byte));
                std::this_thread::sleep_for(std::chrono::milliseconds(uniform(5, 20)));
            }
            break;
        case Shape::Doubled:
            sent << line;
            write(bytes + bytes);
            break;
        case Shape::SrqAfter:
            // One write: a line that came later could only be taken for the next command's answer.
            write(bytes + srq());
            break;
        default:
            write(bytes);
            break;
        }
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    int closeAt = 0;
    QMap<int, Shape> shapes;  // by command line
    QByteArrayList sent;      // "A 12", "SRQ 3", in the order sent
    QByteArrayList commands;  // the command lines received before the link went, trimmed

private:
    std::mt19937 random;
    bool serial;
    int srqCount = 0;
};

// The instrument on TCP, 127.0.0.1: it closes the connection at its close command and takes
// one more connection, for the exit list, whose bytes it records.
class TcpInstrument
{
public:
    explicit TcpInstrument(Instrument *instrument)
        : instrument(instrument)
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(listener, 2) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        port = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }

    ~TcpInstrument() { stop(); }

    void stop()
    {
        quit = true;
        if (worker.joinable())
            worker.join();
        if (listener >= 0)
            ::close(listener);
        listener = -1;
    }

    quint16 port = 0;
    QByteArray exitReceived; // read once stopped

private:
    int acceptOne()
    {
        while (!quit) {
            pollfd wait = {listener, POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0)
                return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return -1;
    }

    // Reads what comes within 20 ms; false when the far end closed.
    static bool receive(int connection, QByteArray *bytes)
    {
        pollfd wait = {connection, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            return true;
        char buffer[4096];
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        bytes->append(buffer, int(count));
        return true;
    }

    void serve()
    {
        const int connection = acceptOne();
        if (connection < 0)
            return;
        const int one = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // a trickle stays one
        const auto write = [connection](const QByteArray &bytes) {
            ::send(connection, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        };
        QByteArray pending;
        bool closed = false;
        for (int line = 0; !quit && !closed && receive(connection, &pending);) {
            for (int end; !closed && (end = pending.indexOf('\n')) >= 0; ++line) {
                const QByteArray command = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                const Shape shape = instrument->next(line);
                instrument->answer(command, shape, write);
                closed = shape == Shape::Close;
            }
        }
        ::close(connection);
        if (!closed)
            return;
        const int again = acceptOne();
        if (again < 0)
            return;
        while (!quit && receive(again, &exitReceived)) {
        }
        ::close(again);
    }

    Instrument *instrument;
    int listener = -1;
    std::atomic<bool> quit{false};
    std::thread worker;
};

// The instrument on a pseudo-terminal, echoing every byte as the serial instruments do; at its
// close command it closes the master for good (a pseudo-terminal's far end cannot come back), so
// the exit list finds no link.
class PtyInstrument
{
public:
    explicit PtyInstrument(Instrument *instrument)
        : instrument(instrument)
    {
        if (!openRawPty(&master, &slave, &path))
            return;
        worker = std::thread([this] { serve(); });
    }

    ~PtyInstrument() { stop(); }

    void stop()
    {
        quit = true;
        if (worker.joinable())
            worker.join();
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        master = slave = -1;
    }

    QString path;

private:
    void writeAll(const QByteArray &bytes)
    {
        for (int done = 0; done < bytes.size() && !quit;) {
            const ssize_t count = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (count > 0)
                done += int(count);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void serve()
    {
        QByteArray line;
        Shape shape = Shape::OnTime;
        for (int index = 0; !quit;) {
            pollfd wait = {master, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t count = ::read(master, buffer, sizeof buffer);
            for (ssize_t i = 0; i < count; ++i) {
                if (line.isEmpty())
                    shape = instrument->next(index);
                line += buffer[i];
                // After the command's first echoed byte, as an instrument whose line was ready
                // just then.
                if (line.size() == 2 && shape == Shape::SrqBefore) {
                    writeAll(instrument->srq());
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                writeAll(QByteArray(1, buffer[i]));
                if (buffer[i] != '\n')
                    continue;
                instrument->answer(line.trimmed(), shape, [this](const QByteArray &bytes) { writeAll(bytes); });
                line.clear();
                ++index;
                if (shape == Shape::Close) {
                    ::close(master);
                    master = -1;
                    return;
                }
            }
        }
    }

    Instrument *instrument;
    int master = -1;
    int slave = -1;
    std::atomic<bool> quit{false};
    std::thread worker;
};

struct Entry
{
    QString kind;
    QString text;
};

QList<Entry> jsonEntries(const QByteArray &output)
{
    QList<Entry> entries;
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        entries << Entry{object.value(QLatin1String("kind")).toString(), object.value(QLatin1String("text")).toString()};
    }
    return entries;
}

// Where an answer stands under another command than its own, or a command answered in time has
// not its own answer as the entry right after it: one line per place.
QStringList misplacedAnswers(const QList<Entry> &entries, const QMap<int, Shape> &shapes)
{
    static const QRegularExpression query(QStringLiteral("^Q(\\d+)\\?$"));
    QStringList problems;
    QString current; // the number of the command whose entries follow; empty after any other
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        if (entry.kind == QLatin1String("command")) {
            const QRegularExpressionMatch match = query.match(entry.text);
            current = match.captured(1);
            const Shape shape = shapes.value(current.toInt(), Shape::Late);
            const bool inTime = match.hasMatch() && shape != Shape::Late && shape != Shape::SrqBefore
                                && shape != Shape::Close;
            const Entry after = entries.value(i + 1);
            if (inTime && (after.kind != QLatin1String("answer") || after.text != QLatin1String("A ") + current))
                problems << QStringLiteral("%1 (%2) is followed by %3 '%4'")
                                .arg(entry.text, QLatin1String(shapeName(shape)), after.kind, after.text);
        } else if (entry.kind == QLatin1String("answer") && !entry.text.isEmpty()
                   && (current.isEmpty() || entry.text != QLatin1String("A ") + current)) {
            problems << QStringLiteral("answer '%1' under command Q%2?").arg(entry.text, current);
        }
    }
    return problems;
}

// How often each line of the instrument ("A 12", "SRQ 3") is shown: as an answer, inside a late
// entry, inside an incomplete answer's error or the hint of an echo broken by it. (The byte
// count that follows an incomplete answer repeats its bytes and is not counted.)
QMap<QString, int> shownLines(const QList<Entry> &entries)
{
    static const QRegularExpression line(QStringLiteral("\\b(?:A|SRQ) \\d+\\b"));
    QMap<QString, int> shown;
    for (const Entry &entry : entries) {
        const bool counted = entry.kind == QLatin1String("answer") || entry.kind == QLatin1String("late")
                             || (entry.kind == QLatin1String("error")
                                 && (entry.text.startsWith(QLatin1String("Incomplete answer"))
                                     || entry.text.startsWith(QLatin1String("The echo was broken"))
                                     || entry.text.startsWith(QLatin1String("Came back after the communication error"))));
        for (auto match = line.globalMatch(counted ? entry.text : QString()); match.hasNext();)
            ++shown[match.next().captured()];
    }
    return shown;
}

// The lines sent and shown a different number of times: "A 17: sent 1, shown 0 (late)".
QStringList unaccounted(const Instrument &instrument, const QMap<QString, int> &shown)
{
    QMap<QString, int> sent;
    for (const QByteArray &line : instrument.sent)
        ++sent[QString::fromLatin1(line)];
    QStringList problems;
    QMap<QString, int> all = shown;
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        all[it.key()];
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (sent.value(it.key()) == shown.value(it.key()))
            continue;
        QString shape;
        if (it.key().startsWith(QLatin1String("A ")))
            shape = QStringLiteral(" (%1)").arg(QLatin1String(shapeName(instrument.shapes.value(it.key().mid(2).toInt()))));
        problems << QStringLiteral("%1: sent %2, shown %3%4").arg(it.key()).arg(sent.value(it.key())).arg(shown.value(it.key())).arg(shape);
    }
    return problems;
}

} // namespace

class TestRandomExchanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyAnswerUnderItsCommand_data();
    void everyAnswerUnderItsCommand();

private:
    QTemporaryDir folder;
};

void TestRandomExchanges::initTestCase()
{
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("numbered.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(script), qint64(script.size()));
}

void TestRandomExchanges::everyAnswerUnderItsCommand_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<quint32>("seed");
    for (const bool serial : {false, true}) {
        for (const quint32 seed : {1u, 2718u, 31415u, 57721u})
            QTest::addRow("%s, seed %u", serial ? "pty" : "tcp", seed) << serial << seed;
    }
}

void TestRandomExchanges::everyAnswerUnderItsCommand()
{
    QFETCH(bool, serial);
    QFETCH(quint32, seed);

    Instrument instrument(seed, serial);
    std::unique_ptr<TcpInstrument> tcp;
    std::unique_ptr<PtyInstrument> pty;
    QStringList arguments{"--json"};
    if (serial) {
        pty = std::make_unique<PtyInstrument>(&instrument);
        QVERIFY(!pty->path.isEmpty());
        // The pseudo-terminal does not come back: a second is enough to find that.
        arguments << "--connect-wait" << "1" << "--serial" << pty->path;
    } else {
        tcp = std::make_unique<TcpInstrument>(&instrument);
        QVERIFY(tcp->port != 0);
        arguments << "--connect-wait" << "10" << "--tcp" << QStringLiteral("127.0.0.1:%1").arg(tcp->port);
    }
    QProcess runner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    runner.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    runner.start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"), arguments << folder.filePath(QStringLiteral("numbered.txt")));
    const bool finished = runner.waitForFinished(120000);
    if (!finished)
        runner.kill();
    const QByteArray output = runner.readAllStandardOutput();
    if (tcp)
        tcp->stop();
    if (pty)
        pty->stop();
    QVERIFY2(finished, output.right(3000).constData());

    QMap<Shape, int> counts;
    for (const Shape shape : instrument.shapes)
        ++counts[shape];
    QStringList drawn;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        drawn << QStringLiteral("%1 %2").arg(it.value()).arg(QLatin1String(shapeName(it.key())));
    qInfo("%s in %lld ms; link gone at Q%d?", qPrintable(drawn.join(QStringLiteral(", "))), clock.elapsed(),
          instrument.closeAt);

    const QList<Entry> entries = jsonEntries(output);
    const QString log = QString::fromUtf8(output);
    QVERIFY2(runner.exitCode() == 4, qPrintable(QStringLiteral("exit code %1:\n").arg(runner.exitCode()) + log.right(4000)));
    // Nothing of the loop goes out after the loss.
    QByteArrayList expectedCommands;
    for (int k = 0; k <= instrument.closeAt; ++k)
        expectedCommands << "Q" + QByteArray::number(k) + "?";
    QCOMPARE(instrument.commands, expectedCommands);
    const QStringList misplaced = misplacedAnswers(entries, instrument.shapes);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced.join(QLatin1Char('\n'))));
    const QStringList lost = unaccounted(instrument, shownLines(entries));
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
    if (serial) {
        QVERIFY2(log.contains(QLatin1String("These exit-list commands did not reach the instrument: 'OUTP OFF', 'VOLT 0'.")),
                 qPrintable(log.right(2000)));
    } else {
        QCOMPARE(tcp->exitReceived, QByteArray("OUTP OFF\r\nVOLT 0\r\n"));
    }
}

QTEST_MAIN(TestRandomExchanges)
#include "tst_randomexchanges.moc"
