// SPDX-License-Identifier: GPL-3.0-or-later
#include "doubles.h"
#include "ports/ovragpibport.h"

#include <QtTest>

// A library on the search path that lacks one of the ten functions: it counts as not usable and
// none of its functions is called.
class TestGpibMissingFunction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void portGivesTheMissingFunction();
    void scanReportsTheMissingFunction();

private:
    GpibDouble bus;
};

namespace {
const QString problem = QStringLiteral("Cannot resolve: ThreadIberr in libni4882.so");
}

void TestGpibMissingFunction::initTestCase()
{
    QVERIFY2(bus.load(), "the incomplete GPIB library double is not on the library search path");
    bus.clearCalls();
}

void TestGpibMissingFunction::portGivesTheMissingFunction()
{
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(problem));
    OvraGpibPort port(false);
    QCOMPARE(port.errorString(), problem);
    QVERIFY(!port.connectToPort("5"));
    QCOMPARE(port.errorString(), problem);
    port.write("*IDN?");
    QCOMPARE(port.read(), QByteArray());
    port.close();
    QCOMPARE(bus.calls(), QStringList());
}

void TestGpibMissingFunction::scanReportsTheMissingFunction()
{
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(problem));
    QString error;
    QVERIFY(OvraGpibPort::findListener(&error).isEmpty());
    QCOMPARE(error, problem);
    QCOMPARE(bus.calls(), QStringList());
}

QTEST_GUILESS_MAIN(TestGpibMissingFunction)
#include "tst_gpibmissingfunction.moc"
