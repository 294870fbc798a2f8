// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <QtTest>

// Table-driven: each row is an argument list without the program name, together with the options
// expected from it. The parser reports for each option both a value and whether it was given, and
// the test checks the two separately.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("host");      // a null string: not given
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("scriptFile");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("factory");

    // A default-constructed QString is null, while "" in a row becomes an empty string that is not
    // null. Rows must use none for an option that is absent, or the test expects it as given.
    const QString none;
    QTest::newRow("nothing") << QStringList() << none << none << none << none << false;
    QTest::newRow("--ip") << QStringList{"--ip", "10.0.0.5"} << "10.0.0.5" << none << none << none << false;
    QTest::newRow("-i") << QStringList{"-i", "h"} << "h" << none << none << none << false;
    QTest::newRow("--port") << QStringList{"--port", "4001"} << none << "4001" << none << none << false;
    QTest::newRow("-p") << QStringList{"-p", "x"} << none << "x" << none << none << false;
    QTest::newRow("--script") << QStringList{"--script", "a.txt"} << none << none << "a.txt" << none << false;
    QTest::newRow("-s") << QStringList{"-s", "scripts/ramp.txt"} << none << none << "scripts/ramp.txt" << none << false;
    // The word after an option is taken as its value whatever it looks like: "-p" becomes the
    // host, and the port stays not given.
    QTest::newRow("consumed value is no option") << QStringList{"--ip", "-p"} << "-p" << none << none << none << false;
    // As the value of -s the word names a script and must not switch the factory settings on.
    QTest::newRow("consumed hidden word") << QStringList{"-s", "wuxo"} << none << none << "wuxo" << none << false;
    // The long and the short form fill the same option, so "--ip b" replaces "-i a".
    QTest::newRow("repeated, last wins") << QStringList{"-i", "a", "--ip", "b", "-p", "1", "-p", "2"}
                                         << "b" << "2" << none << none << false;
    // An option at the end with nothing after it is ignored, and those read before it keep their
    // values.
    QTest::newRow("trailing option without value") << QStringList{"-p", "1", "--ip"} << none << "1" << none << none << false;
    // Counts as given, with an empty host; compare the row above.
    QTest::newRow("empty value") << QStringList{"--ip", ""} << "" << none << none << none << false;
    QTest::newRow("hidden word") << QStringList{"wuxo"} << none << none << none << none << true;
    QTest::newRow("hidden word in other case") << QStringList{"WUXO", "Wuxo"} << none << none << none << none << false;
    QTest::newRow("hidden word with dashes") << QStringList{"--wuxo", "-wuxo"} << none << none << none << none << false;
    QTest::newRow("options are case-sensitive") << QStringList{"--IP", "h", "-I", "h"} << none << none << none << none << false;
    QTest::newRow("no prefix matching") << QStringList{"--ipx", "h", "--i", "h"} << none << none << none << none << false;
    // An unknown word is skipped without stopping the parser, and the order of the options does
    // not matter.
    QTest::newRow("everything") << QStringList{"junk", "wuxo", "-s", "s", "-i", "h", "--port", "9"}
                                << "h" << "9" << "s" << none << true;
    QTest::newRow("--resource") << QStringList{"--resource", "TCPIP0::192.0.2.7::5025::SOCKET"} << none << none
                                << none << "TCPIP0::192.0.2.7::5025::SOCKET" << false;
    QTest::newRow("-r") << QStringList{"-r", "GPIB0::5::INSTR"} << none << none << none << "GPIB0::5::INSTR" << false;
    // Taken as given: the window says what is wrong with it.
    QTest::newRow("resource that cannot be read") << QStringList{"-r", "TCPIP0::::INSTR"} << none << none << none
                                                  << "TCPIP0::::INSTR" << false;
    // The later resource replaces the earlier one, but the host is kept beside it: the parser does
    // not choose between them.
    QTest::newRow("resource beside a host") << QStringList{"-i", "h", "-r", "TCPIP::h::INSTR", "-r", "GPIB0::1::INSTR"}
                                            << "h" << none << none << "GPIB0::1::INSTR" << false;
    QTest::newRow("resource without value") << QStringList{"-s", "s", "--resource"} << none << none << "s" << none << false;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, scriptFile);
    QFETCH(QString, resource);
    QFETCH(bool, factory);

    const CommandLineOptions options = parseCommandLine(arguments);
    // This flag is what tells an absent option from an empty one. QString compares null and empty
    // as equal, so the value check below would pass for either.
    QCOMPARE(options.hostGiven, !host.isNull());
    QCOMPARE(options.host, host.isNull() ? QString() : host);
    QCOMPARE(options.portGiven, !port.isNull());
    QCOMPARE(options.port, port.isNull() ? QString() : port);
    QCOMPARE(options.scriptGiven, !scriptFile.isNull());
    QCOMPARE(options.scriptFile, scriptFile.isNull() ? QString() : scriptFile);
    QCOMPARE(options.resourceGiven, !resource.isNull());
    QCOMPARE(options.resource, resource.isNull() ? QString() : resource);
    QCOMPARE(options.showFactorySettings, factory);
}

// The parser gets its arguments as a list, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
