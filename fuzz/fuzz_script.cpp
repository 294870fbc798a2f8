// SPDX-License-Identifier: GPL-3.0-or-later
// A script file as the script panel reads it, read into its sections and lines (ScriptProgram),
// with every pattern compiled and matched as a run checks an answer. Nothing runs and nothing is
// sent: the grammar is fuzzed without the script thread. A script that uses none of the numeric
// checks and counted loops must read exactly as scripts did before them (oldscriptreading.h).
#include "fuzzcheck.h"
#include "oldscriptreading.h"
#include "script/scriptfile.h"
#include "script/numericlimit.h"
#include "script/scriptprogram.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const ScriptProgram::Section allSections[] = {ScriptProgram::Init, ScriptProgram::Loop, ScriptProgram::Exit};

bool isMarker(const QString &text)
{
    return text == QLatin1String("INIT:") || text == QLatin1String("LOOP:") || text == QLatin1String("EXIT:");
}

// What ScriptLine promises of every line, whatever its text.
void checkLine(const ScriptLine &line)
{
    FUZZ_CHECK((line.kind == ScriptLine::Blank) == line.command.isEmpty());
    FUZZ_CHECK(line.command == line.command.toUpper());
    FUZZ_CHECK(line.bytes == line.command.toLatin1());
    FUZZ_CHECK(line.pattern.isEmpty() || !line.command.isEmpty());
    FUZZ_CHECK(!line.command.contains(QLatin1Char('\t')) && !line.pattern.contains(QLatin1Char('\t')));
    FUZZ_CHECK(line.kind == ScriptLine::Echo ? line.text.contains(line.echoText) : line.echoText.isEmpty());
    FUZZ_CHECK(line.kind == ScriptLine::Sleep || line.pauseMsecs == 0);
    FUZZ_CHECK(line.pauseMsecs == 0 || line.text.contains(QString::number(line.pauseMsecs)));
    FUZZ_CHECK(!line.goesToInstrument(false) || line.kind == ScriptLine::Instrument);
    FUZZ_CHECK(line.goesToInstrument(false) <= line.goesToInstrument(true));
}

// A run compiles each pattern once and matches the whole answer against it; an invalid one is
// reported with Qt's reason.
void checkPattern(const QString &pattern, const ScriptLine &line)
{
    if (NumericLimit::isLimit(pattern)) {
        // Read outside a loop and inside one whose variable is S; checked against readings of
        // every kind. Only a readable limit passes anything, and only a number in its place.
        for (const QString &variable : {QString(), QStringLiteral("S")}) {
            const NumericLimit limit(pattern, variable);
            FUZZ_CHECK(limit.isValid() == limit.errorString().isEmpty());
            for (const char *answer : {"500", "0.49998 kV", "12.5 MV", "9.91E+37", "1,2,3", "OFF", ""}) {
                const NumericLimit::Result result = limit.check(QString::fromLatin1(answer), 100);
                FUZZ_CHECK(!result.passed || (limit.isValid() && result.reason.isEmpty() && !std::isnan(result.value)));
                FUZZ_CHECK(!result.reason.isEmpty() || !std::isnan(result.value));
                FUZZ_CHECK(!limit.limitText(result).isEmpty());
            }
        }
        return;
    }
    QRegExp expected(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    if (!expected.isValid()) {
        FUZZ_CHECK(!expected.errorString().isEmpty());
        return;
    }
    expected.exactMatch(line.command);
    expected.exactMatch(QStringLiteral("-213,Init ignored,0,0"));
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

    const ScriptProgram program(lines);
    // A script of none of the numeric checks and counted loops reads as scripts did before them.
    if (!OldScriptReading::usesNewerGrammar(lines)) {
        const OldScriptReading::Difference difference =
            OldScriptReading::firstDifference(program, OldScriptReading::read(lines));
        if (!difference.what.isEmpty())
            std::fprintf(stderr, "line %d reads otherwise than before: %s\n", difference.line,
                         difference.what.toUtf8().constData());
        FUZZ_CHECK(difference.what.isEmpty());
    }
    // A loop header with a count or a variable is a section marker too.
    bool anyMarker = false;
    for (const QString &line : lines)
        anyMarker = anyMarker || isMarker(line) || LoopHeader::looksLikeHeader(line);
    FUZZ_CHECK(program.isSectioned() == anyMarker);
    // A loop runs a count of passes it can say, each with a value it can write.
    const LoopHeader &loop = program.loop();
    FUZZ_CHECK(loop.passes >= 0 && (loop.kind == LoopHeader::Values) == !loop.variable.isEmpty());
    if (loop.kind == LoopHeader::Values) {
        for (qint64 pass : {qint64(0), loop.passes / 2, loop.passes - 1}) {
            if (pass >= 0 && pass < loop.passes)
                FUZZ_CHECK(std::isfinite(loop.value(pass)) && !NumericLimit::numberText(loop.value(pass)).isEmpty());
        }
    }
    if (!program.isSectioned()) {
        FUZZ_CHECK(program.lines(ScriptProgram::Init).isEmpty() && program.lines(ScriptProgram::Exit).isEmpty());
        FUZZ_CHECK(program.texts(ScriptProgram::Loop) == lines);
    }

    // Every kept line comes from its own line of the script, once, in file order within its
    // section; a sectioned script keeps it trimmed and drops markers and empty lines.
    QSet<int> numbers;
    QSet<QString> patterns;
    for (ScriptProgram::Section section : allSections) {
        int previous = 0;
        for (const ScriptLine &line : program.lines(section)) {
            FUZZ_CHECK(line.number > previous && line.number <= lines.size());
            previous = line.number;
            FUZZ_CHECK(!numbers.contains(line.number));
            numbers.insert(line.number);
            const QString &given = lines.at(line.number - 1);
            if (program.isSectioned()) {
                FUZZ_CHECK(line.text == given.trimmed());
                FUZZ_CHECK(!line.text.isEmpty() && !isMarker(line.text));
            } else {
                FUZZ_CHECK(line.text == given);
            }
            checkLine(line);
            if (!line.pattern.isEmpty() && !patterns.contains(line.pattern)) {
                patterns.insert(line.pattern);
                checkPattern(line.pattern, line);
            }
        }
    }

    // A sectioned script written out again with one marker per section reads the same.
    if (program.isSectioned()) {
        const QStringList rewritten = QStringList{QStringLiteral("INIT:")} + program.texts(ScriptProgram::Init)
                                      + QStringList{QStringLiteral("LOOP:")} + program.texts(ScriptProgram::Loop)
                                      + QStringList{QStringLiteral("EXIT:")} + program.texts(ScriptProgram::Exit);
        const ScriptProgram again(rewritten);
        for (ScriptProgram::Section section : allSections)
            FUZZ_CHECK(again.texts(section) == program.texts(section));
    }
    return 0;
}
