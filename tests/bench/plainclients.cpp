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
const char command[] = "*IDN?\r\n";
const int waitMs = 1000;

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
    return ::poll(&waiting, 1, waitMs) > 0 && ::read(fd, byte, 1) == 1;
}

class Checker
{
public:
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
    bool matches(std::string answer) const
    {
        answer.resize(answer.size() - 2); // the line end
        return valid && ::regexec(&expression, answer.c_str(), 0, nullptr, 0) == 0;
    }

private:
    regex_t expression;
    bool valid = false;
};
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
