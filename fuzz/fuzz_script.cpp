// A script file as the script panel reads it, sorted into its lists and run line by line in the
// calling thread against a link that answers at once. Pauses are cut short as a quit would cut
// them, and a loop is stopped soon, as the operator's stop would end it.
#include "fuzzcheck.h"
#include "ports/ovrabaseport.h"
#include "script/scriptfile.h"
#include "script/scriptthread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every command at once, in turn with nothing, the command itself, an error query
// answer, a bare "OK" and bytes behind a zero byte.
class FakePort : public OvraBasePort
{
public:
    bool connectToPort(const QString &) override { return true; }
    void waitForConnected(int) override {}
    void write(const QByteArray &command) override
    {
        switch (writes++ % 5) {
        case 0: answer.clear(); break;
        case 1: answer = command + "\r\n"; break;
        case 2: answer = QByteArrayLiteral("-213,Init ignored,0,0\r\n"); break;
        case 3: answer = QByteArrayLiteral("OK\r\n"); break;
        default: answer = QByteArray("\0garbage\r\n", 10); break;
        }
    }
    void waitForReadyRead(int) override {}
    QByteArray read() override { return answer; }
    void close() override {}
    QString result() override { return QString(); }

private:
    int writes = 0;
    QByteArray answer;
};

class FuzzScriptThread : public ScriptThread
{
public:
    void runHere() { run(); }

protected:
    OvraBasePort *createPort() const override { return new FakePort; }
};

QStringList firstFields(const QStringList &lines)
{
    QStringList fields;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        fields.append(parts.isEmpty() ? QString() : parts.first().toUpper());
    }
    return fields;
}

// Whether some line can end an endless loop: it either reaches the log or is STOP. Empty lines
// and comments do neither.
bool someCanEndLoop(const QStringList &lines)
{
    for (const QString &field : firstFields(lines)) {
        if (!field.isEmpty() && !field.startsWith(QLatin1String("//")))
            return true;
    }
    return false;
}

// Whether some line goes to the instrument. A loop in which none does waits a moment after each
// pass, which would slow the fuzzer down a hundredfold.
bool someGoesToInstrument(const QStringList &lines)
{
    static const QStringList keywords = {QStringLiteral("ECHO"), QStringLiteral("SLEEP"),
                                         QStringLiteral("STOP"), QStringLiteral("RELAXED"),
                                         QStringLiteral("//")};
    for (const QString &field : firstFields(lines)) {
        if (field.isEmpty())
            continue;
        bool keyword = false;
        for (const QString &word : keywords)
            keyword = keyword || field.startsWith(word);
        if (!keyword)
            return true;
    }
    return false;
}

QTemporaryDir *workDir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // In memory where there is such a place: rewriting a file on disk for every input waits for
    // the disk.
    const QString shm = QStringLiteral("/dev/shm");
    workDir = QFileInfo(shm).isWritable() ? new QTemporaryDir(shm + QStringLiteral("/ovra-fuzz-XXXXXX"))
                                          : new QTemporaryDir();
    std::atexit([] { delete workDir; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = workDir->filePath(QStringLiteral("script.txt"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QStringList lines;
    QString errorText;
    if (!readScriptFile(path, &lines, &errorText)) {
        FUZZ_CHECK(lines.isEmpty() && !errorText.isEmpty());
        return 0;
    }

    FuzzScriptThread thread;
    thread.setCommands(lines);
    const QStringList init = thread.initCommandList();
    const QStringList loop = thread.loopCommandList();
    const QStringList exit = thread.exitCommandList();
    FUZZ_CHECK(init.size() + loop.size() + exit.size() <= lines.size());

    // A loop that can never end, and nothing before it that could stop it, is an endless script
    // by the operator's wish; only its lists are checked.
    const bool loopEnds = someCanEndLoop(loop);
    if (!loopEnds && !someCanEndLoop(init))
        return 0;

    // Each line reports at most twice: the run stops after about two passes of a loop that
    // works, and at the first report when the loop would only wait.
    const bool stopAtOnce = !loopEnds || !someGoesToInstrument(loop);
    const int budget = 2 * (init.size() + loop.size()) + 2;
    int events = 0;
    int finishedCount = 0;
    auto note = [&] {
        if (++events > budget || stopAtOnce)
            thread.stop();
    };
    QObject::connect(&thread, &ScriptThread::commandSent, [&](const QString &text) {
        if (text.startsWith(QLatin1String("Sleeping for")))
            thread.stopAndCutPause();
        note();
    });
    QObject::connect(&thread, &ScriptThread::dataReceived, [&](const QString &, QColor) { note(); });
    QObject::connect(&thread, &ScriptThread::finished,
                     [&](const QString &, QColor) { ++finishedCount; });
    thread.runHere();
    FUZZ_CHECK(finishedCount == 1);
    FUZZ_CHECK(thread.lastErrorCount() >= 0);
    return 0;
}
