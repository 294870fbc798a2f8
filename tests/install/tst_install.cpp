// SPDX-License-Identifier: GPL-3.0-or-later
// What `cmake --install` puts on the machine: installed into a temporary DESTDIR with the prefix
// /usr, as the Debian packages have it, and checked with the tools the desktop uses. The install
// components are the packages: "terminal" (ovra-terminal) and "tools" (ovra-tools).

#include "app/aboutbox.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

#include "changelogversion.h"

namespace {
// Base name of both the desktop entry and the metadata file, and the id the metadata must launch.
// A change here has to go together with the installed files.
const QString appId = QStringLiteral("example.ovra_quellmark.terminal");
const QList<int> iconSizes{16, 22, 24, 32, 48, 64, 128, 256};
// The window program must stay first: manualPagesNameEveryOption_data skips it with mid(1),
// because it has no help text to read options from.
const QStringList programs{QStringLiteral("ovra-terminal"), QStringLiteral("ovra-script"),
                           QStringLiteral("ovra-sim")};

// An exit code of -1 means the program did not start, did not finish in time or crashed, so
// comparing with 0 covers those cases too.
struct Result
{
    int exitCode = -1;
    QString output;
    QString error;
};

// Blocks until the program ends, for at most 60 seconds, and gathers both output streams. It never
// fails the test itself; callers have to check exitCode.
Result run(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Result result;
    // Also false when the program could not be started, in which case the error string tells why.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone, as a QProcess must not be destroyed while its
        // program still runs.
        process.waitForFinished();
        result.error = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return result;
    }
    // After a crash QProcess::exitCode() is not meaningful, so the exit status is asked first.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.error = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString sourceFile(const QString &path)
{
    return QStringLiteral(OVRA_SOURCE_DIR "/") + path;
}

// Gives bare file names without the directory, sorted by name. A missing directory gives an empty
// list, not an error.
QStringList sourceNames(const QString &directory, const QString &filter)
{
    return QDir(sourceFile(directory)).entryList({filter}, QDir::Files, QDir::Name);
}

// The files under DIRECTORY/usr, relative to it and sorted.
QStringList filesUnder(const QString &directory)
{
    QStringList found;
    const QDir usr(directory + QStringLiteral("/usr"));
    // Walks the whole directory, not just usr, so a file installed elsewhere shows up too:
    // DIRECTORY/etc/x becomes "../etc/x" and breaks the comparison with the expected list.
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << usr.relativeFilePath(it.next());
    // QDirIterator promises no order, and the lists are compared element by element.
    found.sort();
    return found;
}

// What the "terminal" component must install, spelled out by hand: six fixed files and one PNG for
// each entry of iconSizes. A new install rule for it needs a line here.
QStringList terminalFiles()
{
    QStringList files{"bin/ovra-terminal",
                      "share/applications/" + appId + ".desktop",
                      "share/doc/ovra-terminal/README.md",
                      "share/icons/hicolor/scalable/apps/ovra-terminal.svg",
                      "share/man/man1/ovra-terminal.1.gz",
                      "share/metainfo/" + appId + ".metainfo.xml"};
    for (int size : iconSizes)
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/ovra-terminal.png").arg(size);
    files.sort();
    return files;
}

// A test station gets these without the window and its GUI stack.
QStringList toolsFiles()
{
    QStringList files{"bin/ovra-script", "bin/ovra-sim", "lib/udev/rules.d/70-ovra-usbtmc.rules",
                      "share/man/man1/ovra-script.1.gz", "share/man/man1/ovra-sim.1.gz"};
    // Read from the source tree, so a new example is expected in the package without a change
    // here. The translations below work alike: ovra-terminal_de.ts must arrive as
    // ovra-terminal_de.qm.
    for (const QString &example : sourceNames(QStringLiteral("examples"), QStringLiteral("*")))
        files << "share/doc/ovra-tools/examples/" + example;
    // ovra-script speaks them as well as the window, which depends on this package.
    for (const QString &ts : sourceNames(QStringLiteral("resources"), QStringLiteral("*.ts")))
        files << "share/ovra-terminal/translations/" + QFileInfo(ts).completeBaseName() + ".qm";
    files.sort();
    return files;
}

// The path of a tool the check needs; skips the check with the Debian package to install.
#define REQUIRE_TOOL(variable, tool, package)                                                   \
    const QString variable = QStandardPaths::findExecutable(QStringLiteral(tool));             \
    if (variable.isEmpty())                                                                     \
        QSKIP(tool " is missing: install the package " package " (tools/install-deps.sh does)")
} // namespace

// initTestCase fills root once and the checks after it read from there, so they must leave it
// unchanged. A slot ending in _data supplies the rows for the slot of the same name, which then
// runs once for each row.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsExactlyTheseFiles();
    void componentsMakeThePackages_data();
    void componentsMakeThePackages();
    void programsRunFromTheirPlace_data();
    void programsRunFromTheirPlace();
    void programsTellTheChangelogsVersion_data();
    void programsTellTheChangelogsVersion();
    void desktopEntryIsValidAndPointsAtWhatIsInstalled();
    void windowNamesItsDesktopEntry();
    void metadataIsValid();
    void manualPagesRenderWithoutWarnings_data();
    void manualPagesRenderWithoutWarnings();
    void manualPagesNameEveryOption_data();
    void manualPagesNameEveryOption();
    void iconsHaveTheirSizes();
    void translationsLoad();
    void examplesAreTheSources();

private:
    QString installed(const QString &path) const { return root.filePath(QStringLiteral("usr/") + path); }

    // Plays the part of the machine's root directory; it is deleted together with the test object.
    QTemporaryDir root;
};

// If this fails, Qt Test runs none of the other checks. It installs from the build directory, so
// the program must have been built before.
void TestInstall::initTestCase()
{
    QVERIFY(root.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of the prefix, so the files land in root/usr. Without it the
    // install would write to the machine's own /usr.
    environment.insert(QStringLiteral("DESTDIR"), root.path());
    const Result install = run(QStringLiteral(OVRA_CMAKE_COMMAND),
                               {"--install", OVRA_BINARY_DIR, "--prefix", "/usr"}, environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output + install.error));
}

void TestInstall::installsExactlyTheseFiles()
{
    // The joined list also shows that the packages do not overlap: a file named in both would
    // stand here twice, but on disk once.
    QStringList expected = terminalFiles() + toolsFiles();
    expected.sort();
    QCOMPARE(filesUnder(root.path()), expected);

    for (const QString &program : programs)
        QVERIFY2(QFileInfo(installed("bin/" + program)).isExecutable(), qPrintable(program));
}

void TestInstall::componentsMakeThePackages_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("terminal") << "terminal" << terminalFiles();
    QTest::newRow("tools") << "tools" << toolsFiles();
}

// debian/rules installs each component into its package's folder; together they hold every file
// (installsExactlyTheseFiles), so an install rule without a component lands in ovra-terminal.
void TestInstall::componentsMakeThePackages()
{
    QFETCH(QString, component);
    QFETCH(QStringList, files);
    // A folder of its own for each component, because root already holds the files of all of them
    // and would hide a missing one.
    QTemporaryDir destination;
    QVERIFY(destination.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    const Result install = run(QStringLiteral(OVRA_CMAKE_COMMAND),
                               {"--install", OVRA_BINARY_DIR, "--prefix", "/usr", "--component",
                                component},
                               environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output + install.error));
    QCOMPARE(filesUnder(destination.path()), files);
}

void TestInstall::programsRunFromTheirPlace_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("helpBegins");
    // ovra-terminal has no row, as it has no help text.
    QTest::newRow("ovra-script") << "ovra-script" << "Usage: ovra-script";
    QTest::newRow("ovra-sim") << "ovra-sim" << "Usage: ";
}

void TestInstall::programsRunFromTheirPlace()
{
    QFETCH(QString, program);
    QFETCH(QString, helpBegins);
    // Started from the installed path, so a program that runs only inside the build directory
    // fails here, for instance over a library it cannot find.
    const Result help = run(installed("bin/" + program), {"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.output.startsWith(helpBegins), qPrintable(help.output + help.error));
}

void TestInstall::programsTellTheChangelogsVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("ovra-script") << "ovra-script";
    QTest::newRow("ovra-sim") << "ovra-sim";
    QTest::newRow("ovra-terminal, without a display") << "ovra-terminal";
}

void TestInstall::programsTellTheChangelogsVersion()
{
    QFETCH(QString, program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display named, a program that set up its window system before looking at --version
    // would fail. QT_QPA_PLATFORM goes too, since a value such as "offscreen" inherited from the
    // test run would hide that.
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(display));
    const Result version = run(installed("bin/" + program), {"--version"}, environment);
    QCOMPARE(version.exitCode, 0);
    // Guards the comparison below against an expected text that lacks a version.
    QVERIFY(!changelogVersion().isEmpty());
    // The whole output must be one line of program name, space and version, as in "ovra-sim 1.2.0"
    // for a changelog at 1.2.0; any extra message on standard output fails.
    QCOMPARE(version.output, program + QLatin1Char(' ') + changelogVersion() + QLatin1Char('\n'));
}

void TestInstall::desktopEntryIsValidAndPointsAtWhatIsInstalled()
{
    REQUIRE_TOOL(validator, "desktop-file-validate", "desktop-file-utils");
    const QString entry = installed("share/applications/" + appId + ".desktop");
    const Result validation = run(validator, {entry});
    QCOMPARE(validation.exitCode, 0);
    // The validator can exit with 0 and still print warnings or hints, so it has to stay silent as
    // well.
    QCOMPARE(validation.output + validation.error, QString());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // Takes the command up to the first blank: "Exec=ovra-terminal %f" gives "ovra-terminal". The
    // multiline option lets ^ match at each line start; without it only the start of the file
    // would count.
    const QString exec = QRegularExpression(QStringLiteral("^Exec=(\\S+)"),
                                            QRegularExpression::MultilineOption)
                             .match(text).captured(1);
    const QString icon = QRegularExpression(QStringLiteral("^Icon=(\\S+)$"),
                                            QRegularExpression::MultilineOption)
                             .match(text).captured(1);
    QCOMPARE(exec, QStringLiteral("ovra-terminal"));
    QVERIFY(QFileInfo(installed("bin/" + exec)).isExecutable());
    // A missing Icon line leaves the capture empty, which is reported here and not as an odd path
    // below.
    QVERIFY(!icon.isEmpty());
    QVERIFY2(QFileInfo::exists(installed("share/icons/hicolor/scalable/apps/" + icon + ".svg")),
             qPrintable(icon));
}

// Docks group a window with the launcher whose StartupWMClass is the window's class (X11) or
// whose file name is the window's application id (Wayland).
void TestInstall::windowNamesItsDesktopEntry()
{
    // Must come before the names are read: the desktop file name picks the entry to open, and the
    // application name is what its StartupWMClass has to equal.
    setProgramIdentity();
    const QString entry = installed("share/applications/" + QGuiApplication::desktopFileName()
                                    + ".desktop");
    QFile file(entry);
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(entry));
    const QString text = QString::fromUtf8(file.readAll());
    const QString windowClass = QRegularExpression(QStringLiteral("^StartupWMClass=(.+)$"),
                                                   QRegularExpression::MultilineOption)
                                    .match(text).captured(1);
    // An entry without the StartupWMClass line gives an empty string and fails here too.
    QCOMPARE(windowClass, QCoreApplication::applicationName());
}

void TestInstall::metadataIsValid()
{
    REQUIRE_TOOL(appstreamcli, "appstreamcli", "appstream");
    const QString metadata = installed("share/metainfo/" + appId + ".metainfo.xml");
    // Fails on errors and warnings; never looks anything up on the network.
    const Result validation = run(appstreamcli, {"validate", "--no-net", metadata});
    QVERIFY2(validation.exitCode == 0, qPrintable(validation.output + validation.error));

    QFile file(metadata);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains("<launchable type=\"desktop-id\">" + appId + ".desktop</launchable>"));
    QVERIFY(text.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    // The translation the metadata names is installed.
    const QString translation = QRegularExpression(QStringLiteral("<translation type=\"qt\">([^<]+)<"))
                                    .match(text).captured(1);
    // An empty name would turn the file filter below into "_*.qm" and hide the real cause.
    QVERIFY(!translation.isEmpty());
    // For "ovra-terminal" the filter is "ovra-terminal_*.qm", so one installed language is enough.
    QVERIFY2(!QDir(installed("share/ovra-terminal/translations"))
                  .entryList({translation + "_*.qm"}, QDir::Files).isEmpty(),
             qPrintable(translation));
    // The version is joined into the text at compile time. The search is literal, so the date
    // attribute must follow the version directly, with one space between.
    QVERIFY2(text.contains(QStringLiteral("<release version=\"" OVRA_VERSION "\" date=\"")),
             "the newest release is not the program's version");
}

void TestInstall::manualPagesRenderWithoutWarnings_data()
{
    QTest::addColumn<QString>("page");
    for (const QString &program : programs)
        QTest::newRow(qPrintable(program)) << program;
}

void TestInstall::manualPagesRenderWithoutWarnings()
{
    QFETCH(QString, page);
    REQUIRE_TOOL(man, "man", "man-db");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANROFFSEQ"), QString());
    // A fixed width keeps line breaking, and the warnings that depend on it, the same on every
    // terminal.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    // -l reads the given file instead of searching the manual path, and -Z stops before the output
    // is made ready for a terminal, since only the formatter's complaints matter.
    const Result render = run(man, {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                    installed("share/man/man1/" + page + ".1.gz")},
                              environment);
    // This is the real check: warnings go to standard error and need not change the exit code.
    QCOMPARE(render.error, QString());
    QCOMPARE(render.exitCode, 0);
    QVERIFY(!render.output.isEmpty());
}

void TestInstall::manualPagesNameEveryOption_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("options");

    // The terminal has no help text; its options are the window's command line.
    QTest::newRow("ovra-terminal") << "ovra-terminal"
                                   << QStringList{"-i", "--ip", "-p", "--port", "-s", "--script"};
    // The others: every option their help text names.
    for (const QString &program : programs.mid(1)) {
        // Runs the installed programs while the rows are being made, which works because
        // initTestCase comes before any data function. If one fails, its list stays empty and the
        // size check in the test reports it.
        const Result help = run(installed("bin/" + program), {"--help"});
        QStringList options;
        // The lookbehind refuses a hyphen inside a word, so "ovra-script" does not yield
        // "-script". From "--port=N" it takes "--port". Options that begin with a capital or a
        // digit are not picked up.
        const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
        auto matches = option.globalMatch(help.output);
        while (matches.hasNext())
            options << matches.next().captured();
        // A help text may name an option in its usage line and again in its list.
        options.removeDuplicates();
        QTest::newRow(qPrintable(program)) << program << options;
    }
}

void TestInstall::manualPagesNameEveryOption()
{
    QFETCH(QString, page);
    QFETCH(QStringList, options);
    // Catches a help text that could not be read or parsed, as an empty list would let the loop
    // below pass without checking anything.
    QVERIFY(options.size() >= 4);
    // Looks at the roff source, not the rendered page, because the escaped minus can be seen only
    // there.
    const Result source = run(QStringLiteral("gzip"),
                              {"-dc", installed("share/man/man1/" + page + ".1.gz")});
    QCOMPARE(source.exitCode, 0);
    for (const QString &option : options) {
        // Written with the roff minus, so the option can be copied from the rendered page.
        QString written = option;
        // "--port" becomes "\-\-port".
        written.replace(QLatin1String("-"), QLatin1String("\\-"));
        QVERIFY2(source.output.contains(written), qPrintable(option + " is not in the page"));
    }
}

void TestInstall::iconsHaveTheirSizes()
{
    for (int size : iconSizes) {
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/ovra-terminal.png").arg(size)));
        // A missing or unreadable file gives a null image of size 0 by 0, so this comparison
        // covers that as well.
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
    }
}

void TestInstall::translationsLoad()
{
    const QStringList sources = sourceNames(QStringLiteral("resources"), QStringLiteral("*.ts"));
    // Without sources the loop would check nothing and still pass.
    QVERIFY(!sources.isEmpty());
    for (const QString &ts : sources) {
        // ovra-terminal_de.ts is found for the locale "de", as the program looks it up.
        const QString language = QFileInfo(ts).completeBaseName().section(QLatin1Char('_'), 1);
        QTranslator translator;
        // QTranslator joins file name, prefix and locale name and tries the .qm ending by itself,
        // hence no suffix here.
        QVERIFY2(translator.load(QLocale(language), QStringLiteral("ovra-terminal"),
                                 QStringLiteral("_"), installed("share/ovra-terminal/translations")),
                 qPrintable(ts));
    }
}

void TestInstall::examplesAreTheSources()
{
    for (const QString &example : sourceNames(QStringLiteral("examples"), QStringLiteral("*"))) {
        QFile source(sourceFile("examples/" + example));
        QFile copy(installed("share/doc/ovra-tools/examples/" + example));
        // Opened without the Text flag, so the comparison is byte for byte and includes line
        // endings.
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());
    }
}

// Creates a QCoreApplication only, so the suite runs without a display; checks added here must not
// need windows.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
