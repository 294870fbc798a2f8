// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef JUNITREPORT_H
#define JUNITREPORT_H

#include "script/scriptthread.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTemporaryFile>

// The checks of one script run as a JUnit XML report, the test result format CI systems read:
// <testsuites> holding one <testsuite> for the run, named by the script's file name, with its
// path as the property "script", and one <testcase> per checked line each time it runs, named
// by the line and its measurement name or command ("line 4: HV output", "line 5: *IDN?", then
// "line 5: *IDN? (#2)" ...), the script's base name as its class; a failed check holds a
// <failure> (the log entry, the pattern and the answer; for a numeric limit its bounds and the
// reading), an invalid pattern or a communication error (a wrong or missing echo) an <error>. Failures plus
// errors equal the run's count of failed checks, plus one error of the test case "link" when
// the link could not be used or was lost, so that every reader shows such a run as failed.
// Only elements and attributes that the strict readers (Jenkins' xUnit plugin, Ant's schema)
// take are written, and no text of the report is translated.
//
// Test cases are collected in a temporary file, so memory stays flat however long the run; the
// report replaces fileName only when it is complete.
class JUnitReport
{
public:
    // scriptFile is the script's path as given; its name names the suite.
    JUnitReport(const QString &fileName, const QString &scriptFile);

    // Checks that the report can be written and starts the run's clock. Returns false, with
    // errorString(), when it cannot.
    bool open();
    void addCheck(const ScriptCheck &check);
    // The run's link could not be used or was lost: problem holds the log's red lines about it,
    // one per line. Adds the error test case "link" when the report is written.
    void setLinkProblem(const QString &problem) { linkProblem = problem; }
    // Writes the report. runErrors is the run's count of failed checks; failures that no check
    // accounts for become one error of the test case "script run". summary is the run's last
    // log line. Returns false, with errorString(), when the report could not be written.
    bool finish(int runErrors, const QString &summary);

    QString fileName() const { return name; }
    QString errorString() const { return error; }

private:
    QString name;
    QString script;
    QString className;
    QString suiteName;
    QString error;
    QTemporaryFile spool;
    QElapsedTimer clock;
    qint64 startMsecs = 0;
    int tests = 0;
    int failures = 0;
    int errors = 0;
    QString linkProblem;
    QHash<int, int> runsOfLine;
};

#endif // JUNITREPORT_H
