#ifndef JUNITREPORT_H
#define JUNITREPORT_H

#include "script/scriptthread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTemporaryFile>

// The checks of one script run as a JUnit XML report, the test result format CI systems read:
// <testsuites> holding one <testsuite> for the run, with one <testcase> per checked line each
// time it runs ("line 4: *IDN?", then "line 4: *IDN? (#2)" ...), its file, line and time; a
// failed check holds a <failure> (the log entry, the pattern and the answer), an invalid
// pattern an <error>. Failures plus errors equal the run's count of failed checks.
//
// Test cases are collected in a temporary file, so memory stays flat however long the run; the
// report replaces fileName only when it is complete.
class JUnitReport
{
    Q_DECLARE_TR_FUNCTIONS(JUnitReport)

public:
    // scriptFile is the script's path as given; its name names the suite.
    JUnitReport(const QString &fileName, const QString &scriptFile);

    // Checks that the report can be written and starts the run's clock. Returns false, with
    // errorString(), when it cannot.
    bool open();
    void addCheck(const ScriptCheck &check);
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
    QString error;
    QTemporaryFile spool;
    QElapsedTimer clock;
    qint64 startMsecs = 0;
    int tests = 0;
    int failures = 0;
    int errors = 0;
    QHash<int, int> runsOfLine;
};

#endif // JUNITREPORT_H
