// SPDX-License-Identifier: GPL-3.0-or-later
// The window in the operator's language: the compiled translation from the build folder, found
// the way the program looks it up for its locale. German for de_DE, the source texts for C.
#include <QtTest>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>

#include "app/translations.h"
#include "windowfixture.h"

class TestTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowTexts_data();
    void windowTexts();
};

void TestTranslation::initTestCase()
{
    Q_INIT_RESOURCE(resources);
}

void TestTranslation::windowTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("runButton");
    QTest::addColumn<QString>("ready");
    QTest::addColumn<QString>("refused");  // %1: the serial port
    QTest::addColumn<QString>("received"); // the status after a query without an answer

    QTest::newRow("de_DE") << "de_DE" << true << "&Datei" << "Starten" << "Bereit"
                           << "Serielle Schnittstelle '%1' kann nicht geöffnet werden." << "0 Byte empfangen";
    QTest::newRow("C") << "C" << false << "&File" << "Run" << "Ready"
                       << "Can not open port '%1'." << "0 Bytes received";
}

void TestTranslation::windowTexts()
{
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, fileMenu);
    QFETCH(QString, runButton);
    QFETCH(QString, ready);
    QFETCH(QString, refused);
    QFETCH(QString, received);

    // ovra-terminal runs from the build folder's top, where its translations/ lies.
    QTranslator translator; // outlives the window; removes itself when destroyed
    QCOMPARE(loadProgramTranslation(&translator, QLocale(locale), QStringLiteral(OVRA_BINARY_DIR)),
             found);
    if (found)
        QVERIFY(QCoreApplication::installTranslator(&translator));

    WindowFixture fixture;
    QCOMPARE(fixture.child<QMenu>("menuFile")->title(), fileMenu);
    QCOMPARE(fixture.child<QPushButton>("runScript")->text(), runButton);
    QVERIFY2(fixture.status().endsWith(QLatin1String("] ") + ready), qPrintable(fixture.status()));

    // A serial port that is not there: the red notice names it, the status counts no bytes.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString missingPort = folder.filePath(QStringLiteral("ttyMissing"));
    fixture.useSerial(missingPort);
    fixture.query(QStringLiteral("*IDN?"));
    QVERIFY2(fixture.waitForStatus(received), qPrintable(fixture.status()));
    QVERIFY2(fixture.logContains(refused.arg(missingPort), Qt::red),
             qPrintable(logTexts(fixture.log()).join('\n')));
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
