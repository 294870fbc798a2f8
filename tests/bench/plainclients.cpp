// SPDX-License-Identifier: GPL-3.0-or-later
#include "plainclients.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <regex.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {
// The array counts its closing NUL, so sizeof is 8 for the 7 bytes that go on the wire. The
// senders therefore stop at sizeof command - 1.
const char command[] = "*IDN?\r\n";
// Limits each single poll, not a whole answer: one that trickles in may take longer in all. The
// VXI-11 run also sends this value to the server as its I/O time-out.
const int waitMs = 1000;

// A steady clock does not jump when the system time is set. Its zero is arbitrary, so only
// differences between two calls mean anything.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads into line until it ends with "\r\n"; false on silence or a closed link.
bool readLine(int fd, std::string *line)
{
    line->clear();
    char buffer[512];
    // The size test comes first because size() - 2 would wrap around on a shorter line. The tail
    // of the collected line is tested, not of the last read, so "\r" and "\n" may arrive
    // separately.
    while (line->size() < 2 || line->compare(line->size() - 2, 2, "\r\n") != 0) {
        pollfd waiting = {fd, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) <= 0)
            return false;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        line->append(buffer, size_t(count));
    }
    return true;
}

bool readByte(int fd, char *byte)
{
    pollfd waiting = {fd, POLLIN, 0};
    // The read is tried only once poll() reports something, so a silent peer costs at most waitMs
    // instead of blocking for good.
    return ::poll(&waiting, 1, waitMs) > 0 && ::read(fd, byte, 1) == 1;
}

class Checker
{
public:
    // The parentheses make the anchors hold for a whole alternation: "a|b" becomes "^(a|b)$",
    // where "^a|b$" would accept anything starting with a. The callers construct the checker
    // before their clock starts, so compiling is not timed.
    explicit Checker(const QByteArray &pattern)
    {
        const QByteArray anchored = "^(" + pattern + ")$";
        valid = ::regcomp(&expression, anchored.constData(), REG_EXTENDED | REG_NOSUB) == 0;
    }
    ~Checker()
    {
        if (valid)
            ::regfree(&expression);
    }
    // Takes a copy because the line end is cut off it. The answer must hold at least two bytes;
    // readLine() ensures that, and the VXI-11 run tests it first. With a pattern that did not
    // compile, no answer matches.
    bool matches(std::string answer) const
    {
        answer.resize(answer.size() - 2); // the line end
        return valid && ::regexec(&expression, answer.c_str(), 0, nullptr, 0) == 0;
    }

private:
    // Holds a compiled expression only while valid is true; the destructor and matches() both
    // depend on that.
    regex_t expression;
    bool valid = false;
};

// ONC RPC over TCP, written out by hand: XDR words big-endian, one record per call and reply.
void putWord(std::string *bytes, quint32 word)
{
    const quint32 big = htonl(word);
    bytes->append(reinterpret_cast<const char *>(&big), 4);
}

void putOpaque(std::string *bytes, const char *data, size_t size)
{
    putWord(bytes, quint32(size));
    bytes->append(data, size);
    // Zero bytes fill up to a multiple of four: "inst0" has 5 and gets 3, "*IDN?\n" has 6 and gets
    // 2. The outer % 4 turns a padding of 4 into none.
    bytes->append((4 - size % 4) % 4, '\0');
}

// Stream reads may return less than asked for, so it goes on from done until size bytes are in. A
// size of 0 succeeds without waiting.
bool readExactly(int fd, char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        pollfd waiting = {fd, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) <= 0)
            return false;
        const ssize_t count = ::read(fd, buffer + done, size - done);
        if (count <= 0)
            return false;
        done += size_t(count);
    }
    return true;
}

// An offset too near the end gives 0 instead of reading past the string; an empty GETPORT result
// thus becomes port 0, which the caller rejects.
quint32 wordAt(const std::string &bytes, size_t offset)
{
    quint32 big = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&big, bytes.data() + offset, 4);
    return ntohl(big);
}

// One call and its accepted reply; results holds what follows the reply's header.
bool rpcCall(int fd, quint32 xid, quint32 program, quint32 version, quint32 procedure,
             const std::string &arguments, std::string *results)
{
    std::string call;
    // The RPC call header: xid, CALL, RPC version 2, what to call, then empty credentials and an
    // empty verifier, each as flavour 0 and length 0.
    for (const quint32 word : {xid, 0u, 2u, program, version, procedure, 0u, 0u, 0u, 0u})
        putWord(&call, word);
    call += arguments;
    std::string record;
    // The record mark: the top bit says last fragment, the other 31 hold the length. The header's
    // ten words and one argument word make 44 bytes, so 0x8000002C.
    putWord(&record, 0x80000000u | quint32(call.size()));
    record += call;
    if (::write(fd, record.data(), record.size()) != ssize_t(record.size()))
        return false;
    std::string reply;
    // A reply may be split into fragments, each with its own mark. The marks are stripped and the
    // pieces joined until one has the top bit set.
    for (bool last = false; !last;) {
        char mark[4];
        if (!readExactly(fd, mark, 4))
            return false;
        const quint32 fragment = wordAt(std::string(mark, 4), 0);
        last = fragment & 0x80000000u;
        std::string piece(fragment & 0x7FFFFFFFu, '\0');
        if (!readExactly(fd, &piece[0], piece.size()))
            return false;
        reply += piece;
    }
    // xid, REPLY, MSG_ACCEPTED, verifier (flavour, body), SUCCESS
    const size_t verifier = (wordAt(reply, 16) + 3) / 4 * 4;
    // The verifier's padded length shifts what follows: with none, the status is at 20 and the
    // results at 24; with 5 bytes, padded to 8, they are at 28 and 32.
    if (wordAt(reply, 0) != xid || wordAt(reply, 4) != 1 || wordAt(reply, 8) != 0
        || wordAt(reply, 20 + verifier) != 0)
        return false;
    *results = reply.substr(24 + verifier);
    return true;
}

// Returns a connected socket that the caller must close, or -1.
int connectLocal(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

PlainRun runPlainTcp(quint16 port, int commands, const QByteArray &pattern)
{
    PlainRun run;
    const Checker checker(pattern);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        run.failed = commands;
        return run;
    }
    std::string answer;
    const qint64 start = nowNs();
    for (int i = 0; i < commands; ++i) {
        if (::write(fd, command, sizeof command - 1) != ssize_t(sizeof command - 1)
            || !readLine(fd, &answer)) {
            // Counts this command and all not yet sent: a break at i = 3 of 10 adds 7. Going on
            // could pair a late answer with the wrong command.
            run.failed += commands - i;
            break;
        }
        // Counts every complete answer, so one that does not match is in both answers and failed.
        ++run.answers;
        if (!checker.matches(answer))
            ++run.failed;
    }
    run.wallNs = nowNs() - start;
    ::close(fd);
    return run;
}

PlainRun runPlainPty(const QString &device, int commands, const QByteArray &pattern)
{
    PlainRun run;
    const Checker checker(pattern);
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        run.failed = commands;
        return run;
    }
    termios settings;
    // Raw mode stops the terminal from echoing, gathering lines or translating CR and LF, any of
    // which would upset the byte-by-byte comparison.
    if (::tcgetattr(fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(fd, TCSANOW, &settings);
    }
    ::tcflush(fd, TCIOFLUSH);
    std::string answer;
    const qint64 start = nowNs();
    for (int i = 0; i < commands; ++i) {
        bool echoed = true;
        for (size_t k = 0; k + 1 < sizeof command && echoed; ++k) {
            char echo = 0;
            // The next character goes out only after this echo matched. CR and LF are echoed too,
            // so what is left to read afterwards is the answer alone.
            echoed = ::write(fd, command + k, 1) == 1 && readByte(fd, &echo) && echo == command[k];
        }
        if (!echoed || !readLine(fd, &answer)) {
            run.failed += commands - i;
            break;
        }
        ++run.answers;
        if (!checker.matches(answer))
            ++run.failed;
    }
    run.wallNs = nowNs() - start;
    ::close(fd);
    return run;
}

PlainRun runPlainVxi11(quint16 portmapperPort, int commands, const QByteArray &pattern)
{
    const quint32 portmapper = 100000, core = 0x0607AF;
    PlainRun run;
    // Set in advance, so that each early return during set-up reports all commands as failed;
    // cleared just before the timed loop.
    run.failed = commands;
    const Checker checker(pattern);
    quint32 xid = 1;
    std::string arguments, results;

    // The core channel's port from the portmapper (GETPORT, TCP).
    const int mapper = connectLocal(portmapperPort);
    for (const quint32 word : {core, 1u, 6u, 0u})
        putWord(&arguments, word);
    const bool asked = mapper >= 0 && rpcCall(mapper, xid++, portmapper, 2, 3, arguments, &results);
    if (mapper >= 0)
        ::close(mapper);
    const quint32 corePort = asked ? wordAt(results, 0) : 0;
    // The range is checked before narrowing to 16 bits, where 65537 would turn into port 1.
    const int fd = corePort > 0 && corePort < 65536 ? connectLocal(quint16(corePort)) : -1;
    if (fd < 0)
        return run;

    // create_link: client id, no lock, lock time-out, device.
    arguments.clear();
    for (const quint32 word : {1u, 0u, 0u})
        putWord(&arguments, word);
    putOpaque(&arguments, "inst0", 5);
    if (!rpcCall(fd, xid++, core, 1, 10, arguments, &results) || wordAt(results, 0) != 0) {
        ::close(fd);
        return run;
    }
    const quint32 link = wordAt(results, 4);

    // Both argument blocks are the same for each command, so they are built once, outside the
    // timing; rpcCall() adds a fresh xid each time.
    std::string write;
    for (const quint32 word : {link, quint32(waitMs), 0u, 0x8u}) // END
        putWord(&write, word);
    putOpaque(&write, "*IDN?\n", 6);
    std::string read;
    for (const quint32 word : {link, 1024u, quint32(waitMs), 0u, 0x80u, quint32('\n')}) // term char
        putWord(&read, word);

    run.failed = 0;
    const qint64 start = nowNs();
    // The reason bits in 0x6 stand for the termination character and END. A read that stopped only
    // because 1024 bytes were reached has neither and ends the run.
    for (int i = 0; i < commands; ++i) {
        // device_write, then device_read: error, reason, data.
        if (!rpcCall(fd, xid++, core, 1, 11, write, &results) || wordAt(results, 0) != 0
            || !rpcCall(fd, xid++, core, 1, 12, read, &results) || wordAt(results, 0) != 0
            || (wordAt(results, 4) & 0x6u) == 0) {
            run.failed += commands - i;
            break;
        }
        // The data starts behind error, reason and length. Cutting to that length drops the XDR
        // padding, one byte for a 7-byte answer.
        const std::string answer = results.substr(12, wordAt(results, 8));
        ++run.answers;
        if (answer.size() < 2 || answer.compare(answer.size() - 2, 2, "\r\n") != 0 || !checker.matches(answer))
            ++run.failed;
    }
    // Taken before destroy_link, whose outcome does not change the result.
    run.wallNs = nowNs() - start;
    arguments.clear();
    putWord(&arguments, link);
    rpcCall(fd, xid++, core, 1, 23, arguments, &results); // destroy_link
    ::close(fd);
    return run;
}
