#include "junitreport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

namespace {

// Text for XML 1.0: markup characters as references; CR, LF and TAB as references too, so that
// attributes keep them and no parser changes them; NUL, which answers may hold, as \0; the other
// characters XML cannot hold at all (control characters, U+FFFE, U+FFFF, lone surrogates) as
// U+FFFD.
QString xml(const QString &text)
{
    QString result;
    result.reserve(text.size() + 16);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort code = c.unicode();
        switch (code) {
        case '&': result += QLatin1String("&amp;"); continue;
        case '<': result += QLatin1String("&lt;"); continue;
        case '>': result += QLatin1String("&gt;"); continue;
        case '"': result += QLatin1String("&quot;"); continue;
        case '\t': result += QLatin1String("&#9;"); continue;
        case '\n': result += QLatin1String("&#10;"); continue;
        case '\r': result += QLatin1String("&#13;"); continue;
        case 0: result += QLatin1String("\\0"); continue;
        default: break;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if (code < 0x20 || code == 0xFFFE || code == 0xFFFF || c.isSurrogate()) {
            result += QChar(QChar::ReplacementCharacter);
        } else {
            result += c;
        }
    }
    return result;
}

QString seconds(qint64 microseconds)
{
    return QString::number(double(microseconds) / 1e6, 'f', 3);
}

} // namespace

JUnitReport::JUnitReport(const QString &fileName, const QString &scriptFile)
    : name(fileName)
    , script(scriptFile)
{
    // CI systems read dots in a class name as packages.
    className = QFileInfo(scriptFile).completeBaseName().replace(QLatin1Char('.'), QLatin1Char('_'));
    if (className.trimmed().isEmpty())
        className = QStringLiteral("script");
    suiteName = QFileInfo(scriptFile).fileName();
    if (suiteName.trimmed().isEmpty())
        suiteName = QStringLiteral("script");
}

bool JUnitReport::open()
{
    QSaveFile probe(name);
    if (!probe.open(QIODevice::WriteOnly)) {
        error = probe.errorString();
        return false;
    }
    probe.cancelWriting();
    spool.setFileTemplate(QDir::temp().filePath(QStringLiteral("ovra-script-junit-XXXXXX")));
    if (!spool.open()) {
        error = spool.errorString();
        return false;
    }
    startMsecs = QDateTime::currentMSecsSinceEpoch();
    clock.start();
    return true;
}

void JUnitReport::addCheck(const ScriptCheck &check)
{
    const int run = ++runsOfLine[check.line];
    // One arg() call per text: a second call would look for markers in the command too. Names
    // and the report's own texts are never translated: CI systems follow a test case by its name
    // from run to run.
    QString testName = QStringLiteral("line %1: %2").arg(QString::number(check.line), check.command);
    if (run > 1)
        testName += QStringLiteral(" (#%1)").arg(run);
    ++tests;

    QString element = QStringLiteral("    <testcase name=\"%1\" classname=\"%2\" time=\"%3\"")
                          .arg(xml(testName), xml(className), seconds(check.durationUs));
    switch (check.result) {
    case ScriptCheck::Passed:
        element += QLatin1String("/>\n");
        break;
    case ScriptCheck::Failed:
        ++failures;
        element += QStringLiteral(">\n      <failure message=\"%1\" type=\"mismatch\">%2</failure>\n    </testcase>\n")
                       .arg(xml(check.message),
                            xml(QStringLiteral("expected pattern: %1\nanswer: %2").arg(check.pattern, check.answer)));
        break;
    case ScriptCheck::InvalidPattern:
        ++errors;
        element += QStringLiteral(">\n      <error message=\"%1\" type=\"invalid-pattern\">%2</error>\n    </testcase>\n")
                       .arg(xml(check.message), xml(QStringLiteral("pattern: %1").arg(check.pattern)));
        break;
    case ScriptCheck::CommunicationError:
        ++errors;
        element += QStringLiteral(">\n      <error message=\"%1\" type=\"communication\">%2</error>\n    </testcase>\n")
                       .arg(xml(check.message), xml(QStringLiteral("answer: %1").arg(check.answer)));
        break;
    }
    const QByteArray bytes = element.toUtf8();
    if (spool.isOpen() && spool.write(bytes) != bytes.size() && error.isEmpty())
        error = spool.errorString();
}

bool JUnitReport::finish(int runErrors, const QString &summary)
{
    const qint64 elapsedUs = clock.isValid() ? clock.nsecsElapsed() / 1000 : 0;
    if (!error.isEmpty())
        return false;
    QByteArray runCase;
    if (!linkProblem.isEmpty()) {
        ++tests;
        ++errors;
        runCase += QStringLiteral("    <testcase name=\"link\" classname=\"%1\" time=\"%2\">\n"
                                  "      <error message=\"%3\" type=\"link\">%4</error>\n    </testcase>\n")
                       .arg(xml(className), seconds(elapsedUs),
                            xml(linkProblem.section(QLatin1Char('\n'), 0, 0)), xml(linkProblem))
                       .toUtf8();
    }
    if (runErrors > failures + errors - (linkProblem.isEmpty() ? 0 : 1)) {
        ++tests;
        ++errors;
        runCase += QStringLiteral("    <testcase name=\"script run\" classname=\"%1\" time=\"%2\">\n"
                                  "      <error message=\"%3\" type=\"run\"/>\n    </testcase>\n")
                      .arg(xml(className), seconds(elapsedUs), xml(summary))
                      .toUtf8();
    }
    if (!spool.flush() || !spool.seek(0)) {
        error = spool.errorString();
        return false;
    }

    // The root carries no attributes and the suite only those every reader takes (Ant's schema
    // is the strictest); readers add up the suites' counts themselves.
    const QString counts = QStringLiteral("tests=\"%1\" failures=\"%2\" errors=\"%3\"")
                               .arg(tests).arg(failures).arg(errors);
    QString host = QSysInfo::machineHostName().simplified();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString header =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<testsuites>\n"
                       "  <testsuite name=\"%1\" %2 skipped=\"0\" time=\"%3\" timestamp=\"%4\" "
                       "hostname=\"%5\" id=\"0\" package=\"%6\">\n"
                       "    <properties>\n"
                       "      <property name=\"script\" value=\"%7\"/>\n"
                       "    </properties>\n")
            .arg(xml(suiteName), counts, seconds(elapsedUs),
                 QDateTime::fromMSecsSinceEpoch(startMsecs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                 xml(host), xml(className), xml(script));
    const QString footer = QStringLiteral("    <system-out>%1</system-out>\n"
                                          "    <system-err></system-err>\n"
                                          "  </testsuite>\n"
                                          "</testsuites>\n")
                               .arg(xml(summary));

    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    file.write(header.toUtf8());
    while (!spool.atEnd()) {
        const QByteArray block = spool.read(64 * 1024);
        if (block.isEmpty()) {
            error = spool.errorString();
            file.cancelWriting();
            return false;
        }
        file.write(block);
    }
    file.write(runCase);
    file.write(footer.toUtf8());
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
