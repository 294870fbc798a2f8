// A script file as the script panel reads it, sorted into its lists and run line by line in the
// calling thread against a link that answers at once. Pauses are cut short as a quit would cut
// them, and a loop is stopped after its first pass, as the operator's stop would end it.
#include "fakeport.h"
#include "fuzzcheck.h"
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

class FuzzScriptThread : public ScriptThread
{
public:
    void runHere() { run(); }

protected:
    // Answers every command at once, in turn with nothing, an error query answer, a bare "OK",
    // bytes behind a zero byte and a line without its line end.
    OvraBasePort *createPort() const override
    {
        return new FakePort({}, {QByteArray(), QByteArrayLiteral("-213,Init ignored,0,0\r\n"),
                                 QByteArrayLiteral("OK\r\n"), QByteArray("\0garbage\r\n", 10),
                                 QByteArrayLiteral("12.5")});
    }
};

// What one pass over the lines reports: a line for the instrument reports the command and the
// answer, ECHO, SLEEP and RELAXED report once, STOP, comments and empty lines not at all.
struct Pass
{
    int reports = 0;
    bool reachesInstrument = false;
    bool canEnd = false; // reports or stops
};

Pass pass(const QStringList &lines)
{
    static const QStringList once = {QStringLiteral("ECHO"), QStringLiteral("SLEEP"),
                                     QStringLiteral("RELAXED")};
    Pass result;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        const QString command = fields.first().toUpper();
        if (command.startsWith(QLatin1String("//")))
            continue;
        result.canEnd = true;
        if (command.startsWith(QLatin1String("STOP")))
            continue;
        bool keyword = false;
        for (const QString &word : once)
            keyword = keyword || command.startsWith(word);
        result.reports += keyword ? 1 : 2;
        result.reachesInstrument = result.reachesInstrument || !keyword;
    }
    return result;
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
    const Pass initPass = pass(init);
    const Pass loopPass = pass(loop);
    if (!initPass.canEnd && !loopPass.canEnd)
        return 0;

    // The run stops with the last report of the first loop pass, or at the first report when the
    // loop never reaches the instrument and so would wait after every pass.
    const bool stopAtOnce = !loopPass.reachesInstrument;
    const int budget = initPass.reports + loopPass.reports;
    int events = 0;
    int finishedCount = 0;
    auto note = [&] {
        if (++events >= budget || stopAtOnce)
            thread.stop();
    };
    QObject::connect(&thread, &ScriptThread::commandSent, [&](const QString &text) {
        if (text.startsWith(QLatin1String("Sleeping for")))
            thread.stopAndCutPause();
        note();
    });
    QObject::connect(&thread, &ScriptThread::dataReceived, [&](const QString &, LogKind) { note(); });
    QObject::connect(&thread, &ScriptThread::finished,
                     [&](const QString &, LogKind) { ++finishedCount; });
    thread.runHere();
    FUZZ_CHECK(finishedCount == 1);
    FUZZ_CHECK(thread.lastErrorCount() >= 0);
    return 0;
}
