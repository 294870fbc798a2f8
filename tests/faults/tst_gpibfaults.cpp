// SPDX-License-Identifier: GPL-3.0-or-later
// The GPIB tab without a usable GPIB library (none at all, or one that lacks a function): the
// window reports the problem in red at every scan and offers nothing to send to.

#include "ports/gpibportcombobox.h"
#include "windowfixture.h"

#include <QLibrary>
#include <QRegularExpression>

class TestGpibFaults : public QObject
{
    Q_OBJECT

private slots:
    void scanReportsLibraryProblem();
    void scriptReportsLibraryProblem();
};

void TestGpibFaults::scanReportsLibraryProblem()
{
    // Set per registration of this test: the library double that lacks a function, or none.
    const QString problem = qEnvironmentVariable("OVRA_EXPECTED_GPIB_PROBLEM");
    QVERIFY(!problem.isEmpty());
    if (problem.startsWith(QLatin1String("Error: Cannot load"))) {
        QLibrary library{QStringLiteral("ni4882")};
        if (library.load())
            QSKIP("a GPIB library is installed on this machine");
    }
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(".*")));

    WindowFixture window;
    QVERIFY(QTest::qWaitForWindowExposed(window.window));
    window.child<QTabWidget>("interfaceTabs")->setCurrentIndex(1);
    const QString entry = QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ERROR: %1$").arg(QRegularExpression::escape(problem));
    const auto reported = [&] {
        int count = 0;
        for (const LogEntry &logged : logEntries(window.log()))
            count += QRegularExpression(entry).match(logged.text).hasMatch() && logged.color == QColor(Qt::red);
        return count;
    };
    QVERIFY2(window.waitFor([&] { return reported() == 1; }, 5000), qPrintable(logTexts(window.log()).join('\n')));
    QVERIFY(!window.child<QPushButton>("query")->isEnabled());
    QVERIFY(!window.child<QPushButton>("runScript")->isEnabled());

    // Opening the list scans again, and reports again.
    auto *picker = window.child<GpibPortComboBox>("gpibAddress");
    QSignalSpy scanned(picker, &GpibPortComboBox::scanFinished);
    picker->updatePortList();
    QVERIFY(scanned.wait());
    QCOMPARE(reported(), 2);
    QCOMPARE(window.child<GpibPortComboBox>("gpibAddress")->count(), 0);
}

void TestGpibFaults::scriptReportsLibraryProblem()
{
    // A script run another way than through the window (here the headless runner) says why its
    // commands go nowhere, instead of showing empty answers only.
    const QString problem = qEnvironmentVariable("OVRA_EXPECTED_GPIB_PROBLEM");
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("gpib.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("*IDN?\nSTOP\n");
    script.close();

    QProcess runner;
    runner.start(QStringLiteral(OVRA_BINARY_DIR "/ovra-script"),
                 {QStringLiteral("--gpib"), QStringLiteral("5"), script.fileName()});
    QVERIFY(runner.waitForFinished(20000));
    const QStringList lines = QString::fromLocal8Bit(runner.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Said at the start, in red in the window; nothing is sent, and the runner says so by its code.
    QCOMPARE(lines, (QStringList{"Script started.", "The link to '5' cannot be used: " + problem,
                                 "Script finished without reaching the instrument."}));
    QCOMPARE(runner.exitCode(), 3);
}

QTEST_MAIN(TestGpibFaults)
#include "tst_gpibfaults.moc"
