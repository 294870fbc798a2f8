// SPDX-License-Identifier: GPL-3.0-or-later
#include "junitreport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Text for XML 1.0, which cannot hold every character an answer may: NUL becomes \0, the other
// characters XML cannot hold at all (control characters but TAB, LF and CR, U+FFFE, U+FFFF, lone
// surrogates) become U+FFFD. The writer escapes the rest.
QString xmlSafe(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort code = c.unicode();
        if (code == 0) {
            result += QLatin1String("\\0");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE
                   || code == 0xFFFF || c.isSurrogate()) {
            result += QChar(QChar::ReplacementCharacter);
        } else {
            result += c;
        }
    }
    return result;
}

// Element text whose CRs survive: a parser turns a CR written as such into a line feed.
void writeText(QXmlStreamWriter *xml, const QString &text)
{
    const QStringList pieces = xmlSafe(text).split(QLatin1Char('\r'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            xml->writeEntityReference(QStringLiteral("#13"));
        xml->writeCharacters(pieces.at(i));
    }
}

// <testcase> with its one <failure> or <error>, if any.
void writeTestCase(QXmlStreamWriter *xml, const QString &name, const QString &className,
                   const QString &time, const QString &outcome = QString(),
                   const QString &message = QString(), const QString &type = QString(),
                   const QString &details = QString())
{
    xml->writeStartElement(QStringLiteral("testcase"));
    xml->writeAttribute(QStringLiteral("name"), xmlSafe(name));
    xml->writeAttribute(QStringLiteral("classname"), xmlSafe(className));
    xml->writeAttribute(QStringLiteral("time"), time);
    if (!outcome.isEmpty()) {
        xml->writeStartElement(outcome);
        xml->writeAttribute(QStringLiteral("message"), xmlSafe(message));
        xml->writeAttribute(QStringLiteral("type"), type);
        if (!details.isEmpty())
            writeText(xml, details);
        xml->writeEndElement();
    }
    xml->writeEndElement();
}

// A number of a measurement with its unit; "none" where there is none.
QString quantity(double value, const QString &unit)
{
    if (std::isnan(value))
        return QStringLiteral("none");
    const QString number = NumericLimit::numberText(value);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// A failed measurement's limit, each bound it has, its reading and the answer, one per line.
QString limitDetails(const ScriptCheck &check)
{
    QString details = QStringLiteral("expected limit: %1\n").arg(check.pattern);
    if (!std::isnan(check.low))
        details += QStringLiteral("low limit: %1\n").arg(quantity(check.low, check.unit));
    if (!std::isnan(check.high))
        details += QStringLiteral("high limit: %1\n").arg(quantity(check.high, check.unit));
    return details + QStringLiteral("reading: %1\nanswer: %2").arg(quantity(check.value, check.unit), check.answer);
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
    // A line with a measurement name is known by it rather than by its command.
    const QString &what = check.name.isEmpty() ? check.command : check.name;
    QString testName = QStringLiteral("line %1: %2").arg(QString::number(check.line), what);
    if (run > 1)
        testName += QStringLiteral(" (#%1)").arg(run);
    ++tests;

    const QString time = seconds(check.durationUs);
    QXmlStreamWriter xml(&spool);
    xml.setAutoFormatting(true);
    switch (check.result) {
    case ScriptCheck::Passed:
        writeTestCase(&xml, testName, className, time);
        break;
    case ScriptCheck::Failed:
        ++failures;
        if (check.measurement)
            writeTestCase(&xml, testName, className, time, QStringLiteral("failure"), check.message,
                          QStringLiteral("limit"), limitDetails(check));
        else
            writeTestCase(&xml, testName, className, time, QStringLiteral("failure"), check.message,
                          QStringLiteral("mismatch"),
                          QStringLiteral("expected pattern: %1\nanswer: %2").arg(check.pattern, check.answer));
        break;
    case ScriptCheck::InvalidPattern:
        ++errors;
        writeTestCase(&xml, testName, className, time, QStringLiteral("error"), check.message,
                      QStringLiteral("invalid-pattern"), QStringLiteral("pattern: %1").arg(check.pattern));
        break;
    case ScriptCheck::CommunicationError:
        ++errors;
        writeTestCase(&xml, testName, className, time, QStringLiteral("error"), check.message,
                      QStringLiteral("communication"), QStringLiteral("answer: %1").arg(check.answer));
        break;
    }
    if (xml.hasError() && error.isEmpty())
        error = spool.errorString();
}

bool JUnitReport::finish(int runErrors, const QString &summary)
{
    const qint64 elapsedUs = clock.isValid() ? clock.nsecsElapsed() / 1000 : 0;
    if (!error.isEmpty())
        return false;
    const bool linkCase = !linkProblem.isEmpty();
    if (linkCase) {
        ++tests;
        ++errors;
    }
    const bool runCase = runErrors > failures + errors - (linkCase ? 1 : 0);
    if (runCase) {
        ++tests;
        ++errors;
    }
    if (!spool.flush() || !spool.seek(0)) {
        error = spool.errorString();
        return false;
    }

    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // The root carries no attributes and the suite only those every reader takes (Ant's schema
    // is the strictest); readers add up the suites' counts themselves.
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    QString host = QSysInfo::machineHostName().simplified();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    xml.writeAttribute(QStringLiteral("name"), xmlSafe(suiteName));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), seconds(elapsedUs));
    xml.writeAttribute(QStringLiteral("timestamp"), QDateTime::fromMSecsSinceEpoch(startMsecs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    xml.writeAttribute(QStringLiteral("hostname"), xmlSafe(host));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("package"), xmlSafe(className));
    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("script"));
    xml.writeAttribute(QStringLiteral("value"), xmlSafe(script));
    xml.writeEndElement();
    xml.writeEndElement();
    // The test cases come as the spool holds them, set in by the suite's depth: a line that starts
    // with markup is markup, as text holds "<" only as "&lt;".
    while (!spool.atEnd()) {
        const QByteArray line = spool.readLine();
        if (line.isEmpty()) {
            error = spool.errorString();
            file.cancelWriting();
            return false;
        }
        if (line.trimmed().startsWith('<'))
            file.write("        ");
        file.write(line);
    }
    if (linkCase) {
        writeTestCase(&xml, QStringLiteral("link"), className, seconds(elapsedUs), QStringLiteral("error"),
                      linkProblem.section(QLatin1Char('\n'), 0, 0), QStringLiteral("link"), linkProblem);
    }
    if (runCase) {
        writeTestCase(&xml, QStringLiteral("script run"), className, seconds(elapsedUs),
                      QStringLiteral("error"), summary, QStringLiteral("run"));
    }
    xml.writeStartElement(QStringLiteral("system-out"));
    writeText(&xml, summary);
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("system-err"));
    xml.writeEndElement(); // testsuite
    xml.writeEndElement(); // testsuites
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
