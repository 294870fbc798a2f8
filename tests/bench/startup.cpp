// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Applies separately to each byte of the display number, to connecting, and to each program's
// first window.
const int waitMs = 10000;

// An Xvfb of this benchmark's own, on the display number it picks itself.
class VirtualDisplay
{
public:
    // Also cleans up after a start() that failed half-way, so each member is tested first. The
    // server is stopped and reaped before its pipe is closed.
    ~VirtualDisplay()
    {
        if (connection)
            xcb_disconnect(connection);
        // A failed fork leaves -1 here, and kill() with -1 would signal every process the user may
        // signal.
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        if (numberPipe >= 0)
            ::close(numberPipe);
    }

    bool start(QString *why)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            *why = QStringLiteral("no pipe");
            return false;
        }
        // Made before the fork, so the child has only descriptors to arrange before it becomes
        // Xvfb.
        const QByteArray fdText = QByteArray::number(ends[1]);
        server = ::fork();
        if (server == 0) {
            ::fcntl(ends[1], F_SETFD, 0); // Xvfb writes the display number here
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.constData(), "-screen", "0",
                     "1280x1024x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
            // Reached only if Xvfb could not be executed. _exit() skips the exit handlers and
            // buffered output copied from the parent. The child's end of the pipe closes with it,
            // so the parent's read sees the end at once.
            _exit(127);
        }
        ::close(ends[1]);
        // Read to the line end, and keep the pipe open while the server runs: it may write the
        // line end on its own, and a closed pipe then ends it.
        numberPipe = ends[0];
        QByteArray text;
        while (!text.endsWith('\n')) {
            char byte;
            pollfd waiting = {numberPipe, POLLIN, 0};
            if (::poll(&waiting, 1, waitMs) <= 0 || ::read(numberPipe, &byte, 1) != 1)
                break;
            text += byte;
        }
        if (server < 0 || !text.endsWith('\n')) {
            *why = QStringLiteral("Xvfb did not start (is it installed?)");
            return false;
        }
        // The text "99\n" becomes the display name ":99".
        name = QStringLiteral(":%1").arg(QString::fromLatin1(text.trimmed()));
        // The display number can come a moment before the server takes connections.
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // xcb_connect() returns an object even on failure, so the error must be asked for and
            // the object released before the next try. Clearing the pointer keeps the destructor
            // from releasing it again.
            connection = xcb_connect(name.toLatin1().constData(), nullptr);
            if (!xcb_connection_has_error(connection))
                break;
            xcb_disconnect(connection);
            connection = nullptr;
            if (clock.elapsed() > waitMs) {
                *why = QStringLiteral("cannot connect to Xvfb on %1").arg(name);
                return false;
            }
            ::usleep(20000);
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Selected on the root window, this reports the mapping of its direct children, the
        // top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        // Requests are buffered; unsent, the selection could reach the server after a program had
        // already mapped its window.
        xcb_flush(connection);
        return true;
    }

    QString displayName() const { return name; }

    // Maps left over from the previous program would otherwise end the next wait at once, so this
    // is called before each start.
    void dropEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            free(event);
    }

    // Waits for a top-level window to be mapped; false on time-out.
    bool waitForMap(int msecs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // Events are taken from xcb's queue before polling: those it has already read no
            // longer make the socket readable.
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                // The top bit only marks events sent by another client, so it is masked off.
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                free(event);
                if (mapped)
                    return true;
            }
            // Recomputed on each pass, so other events cannot stretch the wait beyond msecs.
            const qint64 left = msecs - clock.elapsed();
            if (left <= 0)
                return false;
            pollfd waiting = {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&waiting, 1, int(left));
        }
    }

private:
    pid_t server = -1;
    int numberPipe = -1;
    xcb_connection_t *connection = nullptr;
    QString name;
};

// Sorts its own copy, leaving the caller's order alone. An even count takes the mean of the middle
// two: 1, 2, 3, 4 gives 2.5. No values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
} // namespace

void runStartupTable(const QList<QStringList> &programs, int rounds)
{
    VirtualDisplay display;
    QString why;
    if (!display.start(&why)) {
        std::printf("\nStart-up: not measured, %s\n", qPrintable(why));
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    // Makes Qt programs use X11 even where the session's environment names another platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // One row per program. A round that timed out adds nothing, so a row can be shorter than
    // rounds, or empty.
    std::vector<std::vector<double>> times(size_t(programs.size()));
    // One unmeasured round first: the files are in the page cache for every program alike.
    for (int round = -1; round < rounds; ++round) {
        // Every program runs once per round, so a slow change in the machine's load falls on all
        // of them.
        for (int i = 0; i < programs.size(); ++i) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            display.dropEvents();
            QElapsedTimer clock;
            clock.start();
            // The first string is the program, the rest its arguments. One that never starts costs
            // the full waitMs and leaves no time.
            process.start(programs.at(i).first(), programs.at(i).mid(1));
            const bool mapped = display.waitForMap(waitMs);
            const double ms = clock.nsecsElapsed() / 1e6;
            // Waiting after the kill keeps the old process from running beside the next one.
            process.kill();
            process.waitForFinished();
            if (round >= 0 && mapped)
                times[size_t(i)].push_back(ms);
        }
    }

    std::printf("\nStart-up under Xvfb, process start to first window mapped, %d rounds\n", rounds);
    std::printf("  %-48s %8s %8s %8s %8s\n", "", "median", "best", "x first", "x first");
    std::printf("  %-48s %8s %8s %8s %8s\n", "", "ms", "ms", "median", "best");
    // The first program is the yardstick, so the list must not be empty. At 200 ms for it, one
    // needing 300 ms shows 1.50; without a time for the first, the ratios print as 0.
    const double firstMedian = median(times[0]);
    const double firstBest = times[0].empty() ? 0 : *std::min_element(times[0].begin(), times[0].end());
    for (int i = 0; i < programs.size(); ++i) {
        const std::vector<double> &row = times[size_t(i)];
        const double best = row.empty() ? 0 : *std::min_element(row.begin(), row.end());
        std::printf("  %-48s %8.1f %8.1f %8.2f %8.2f\n",
                    qPrintable(QFileInfo(programs.at(i).first()).fileName()), median(row), best,
                    firstMedian > 0 ? median(row) / firstMedian : 0.0, firstBest > 0 ? best / firstBest : 0.0);
    }
    std::fflush(stdout);
}
