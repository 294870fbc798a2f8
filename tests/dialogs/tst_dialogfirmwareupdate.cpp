// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialogfirmwareupdate.h"

#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Shared between the handler, a plain function without state of its own, and
// connectsEverySlotByName(), which clears it first.
QStringList slotWarnings;

void recordSlotWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Keeps Qt's complaints about on_<object>_<signal> slots that match no signal; other messages
    // are swallowed while the handler is installed.
    if (message.contains(QLatin1String("connectSlotsByName")))
        slotWarnings << message;
}

// The label's text is compared with its markup, character for character.
const QString redWarning = QStringLiteral("<font color=\"red\">Invalid hex file selected.");

} // namespace

// Tests the firmware dialog against a settings file and a directory of its own, both renewed for
// each test function and data row. A test of the history writes the file with store(), builds a
// new dialog to read it, and deletes that dialog before looking at stored(). The settings location
// comes in through the constructor, so main() must set it up before the first dialog exists.
class TestDialogFirmwareUpdate : public QObject
{
    Q_OBJECT

public:
    // configHome is where the user's settings go for this run.
    explicit TestDialogFirmwareUpdate(const QString &configHome)
        : settingsPath(configHome + QStringLiteral("/ovra Quellmark GmbH/ovra Terminal.ini"))
    {
    }

private slots:
    void init();
    void cleanup();

    void connectsEverySlotByName();
    void historyRoundTrip();
    void emptyListLeavesStoredHistory();
    void browseReplacesEntryOfOtherCase();
    void browseCancelledChangesNothing();
    void confirmAddsTypedPath();
    void validity_data();
    void validity();
    void names_data();
    void names();
    void filament_data();
    void filament();
    void commandFromDialog();

private:
    template<typename T> T *field(const char *name) const
    {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QComboBox *updateFile() const { return field<QComboBox>("updateFile"); }
    QPushButton *okButton() const
    {
        return field<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    QString makeFile(const QString &name) const;
    void store(const QStringList &files) const;
    // The history as stored, in key order; a single complaint if the keys are not "0".."N-1".
    QStringList stored() const;
    QStringList items() const;

    // Must name the very file the dialog's own settings use below the configuration directory;
    // otherwise store() and stored() would work on a file the dialog does not know.
    const QString settingsPath;
    QTemporaryDir *files = nullptr;
    // Tests replace or delete it themselves. Whoever deletes it sets it to null or to a new
    // dialog, because cleanup() deletes it again.
    DialogFirmwareUpdate *dialog = nullptr;
};

void TestDialogFirmwareUpdate::init()
{
    // Removed before the dialog is built, so it does not start with the history of the previous
    // test.
    QFile::remove(settingsPath);
    files = new QTemporaryDir;
    QVERIFY(files->isValid());
    dialog = new DialogFirmwareUpdate;
}

void TestDialogFirmwareUpdate::cleanup()
{
    // Goes before the directory, so the files it refers to exist as long as it does.
    delete dialog;
    dialog = nullptr;
    delete files;
}

// Creates a small file in the test's directory and returns its path; the QFile closes, and so
// writes its content, on return.
QString TestDialogFirmwareUpdate::makeFile(const QString &name) const
{
    const QString path = files->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    file.write(":00000001FF\n");
    return path;
}

void TestDialogFirmwareUpdate::store(const QStringList &list) const
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("HexFiles"));
    // An empty key removes everything in the current group. Without this, a shorter list would
    // leave the higher numbers of a longer one behind.
    settings.remove(QString());
    for (int i = 0; i < list.size(); ++i)
        settings.setValue(QString::number(i), list.at(i));
    settings.endGroup();
    // Writes the file now, ready for the dialog that is built next.
    settings.sync();
}

QStringList TestDialogFirmwareUpdate::stored() const
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("HexFiles"));
    QStringList keys = settings.childKeys();
    QStringList expectedKeys;
    for (int i = 0; i < keys.size(); ++i)
        expectedKeys << QString::number(i);
    // Both lists are sorted as text, "0", "1", "10", "11", "2", so the comparison checks which
    // keys exist and not their order.
    keys.sort();
    expectedKeys.sort();
    // Returned as a list, so the caller's QCOMPARE fails and prints the keys.
    if (keys != expectedKeys)
        return {QStringLiteral("unexpected keys: ") + keys.join(QLatin1Char(','))};
    QStringList list;
    // Read by number, not in the text order of the keys, which would put "10" before "2".
    for (int i = 0; i < keys.size(); ++i)
        list << settings.value(QString::number(i)).toString();
    return list;
}

QStringList TestDialogFirmwareUpdate::items() const
{
    // Only the entries of the list; text typed into the edit line is not among them.
    QStringList list;
    for (int i = 0; i < updateFile()->count(); ++i)
        list << updateFile()->itemText(i);
    return list;
}

void TestDialogFirmwareUpdate::connectsEverySlotByName()
{
    slotWarnings.clear();
    // Installed just around the building of a second dialog, as the one from init() already
    // exists.
    const QtMessageHandler previous = qInstallMessageHandler(recordSlotWarnings);
    { DialogFirmwareUpdate another; }
    // Put back before the check, which returns from the function when it fails.
    qInstallMessageHandler(previous);
    QVERIFY2(slotWarnings.isEmpty(), qPrintable(slotWarnings.join(QLatin1Char('\n'))));
}

void TestDialogFirmwareUpdate::historyRoundTrip()
{
    QStringList history;
    // Twelve entries give the keys "10" and "11", which sort before "2" as text and would expose a
    // wrong order.
    for (int i = 0; i < 12; ++i)
        history << QStringLiteral("/home/op/fw/file%1.hex").arg(i);
    store(history);

    // The dialog from init() was built before the history was stored and has an empty list.
    // Deleting it must not overwrite the file, which is the rule emptyListLeavesStoredHistory()
    // checks; the other history tests rely on it too.
    delete dialog;
    dialog = new DialogFirmwareUpdate;
    // Keys in numeric order: "10" and "11" come after "9".
    QCOMPARE(items(), history);
    // The newest entry is the last one, and it is preselected.
    QCOMPARE(updateFile()->currentText(), history.last());

    delete dialog;
    dialog = nullptr;
    QVERIFY(QFile::exists(settingsPath));
    QCOMPARE(stored(), history);
}

void TestDialogFirmwareUpdate::emptyListLeavesStoredHistory()
{
    const QStringList history = {QStringLiteral("/fw/a.hex"), QStringLiteral("/fw/b.hex")};
    store(history);
    delete dialog;
    dialog = new DialogFirmwareUpdate;

    // Emptied after loading, so the dialog ends with no entries while the file still holds two.
    updateFile()->clear();
    delete dialog;
    dialog = nullptr;

    QCOMPARE(stored(), history);
}

void TestDialogFirmwareUpdate::browseReplacesEntryOfOtherCase()
{
    const QString older = makeFile(QStringLiteral("KP40MA.hex"));
    // Differs from the older name in case only. On a file system that ignores case both names lead
    // to the same file.
    const QString chosen = makeFile(QStringLiteral("kp40ma.HEX"));
    const QString other = makeFile(QStringLiteral("rtn702.hex"));
    store({older, other});
    delete dialog;
    dialog = new DialogFirmwareUpdate;
    QStringList asked;
    // Stands in for the file selection window, which would block the test, and records what it was
    // asked.
    dialog->setFileChooser([&](QWidget *parent, const QString &caption, const QString &start,
                               const QString &filter) {
        asked << (parent == dialog ? "parent" : "no parent") << caption << start << filter;
        return chosen;
    });

    QTest::mouseClick(field<QToolButton>("selectUpdateFile"), Qt::LeftButton);

    // The search starts at the current entry, which is the last one stored.
    QCOMPARE(asked, QStringList({"parent", "Open Firmware File", other,
                                 "Update files (*.hex);;All files (*.*)"}));
    // The entry of other case goes and the chosen path is appended: {older, other} becomes {other,
    // chosen}.
    QCOMPARE(items(), QStringList({other, chosen}));
    QCOMPARE(dialog->fullFileName(), chosen);
    QVERIFY(okButton()->isEnabled());

    // Chosen files stay in the history even when the dialog is cancelled.
    dialog->reject();
    delete dialog;
    dialog = nullptr;
    QCOMPARE(stored(), QStringList({other, chosen}));
}

void TestDialogFirmwareUpdate::browseCancelledChangesNothing()
{
    const QString path = makeFile(QStringLiteral("fw.hex"));
    store({path});
    delete dialog;
    dialog = new DialogFirmwareUpdate;
    dialog->setFileChooser([](QWidget *, const QString &, const QString &, const QString &) {
        // An empty result is what a cancelled file selection returns.
        return QString();
    });

    QTest::mouseClick(field<QToolButton>("selectUpdateFile"), Qt::LeftButton);

    QCOMPARE(items(), QStringList({path}));
    QCOMPARE(dialog->fullFileName(), path);
}

void TestDialogFirmwareUpdate::confirmAddsTypedPath()
{
    const QString first = makeFile(QStringLiteral("a.hex"));
    const QString typed = makeFile(QStringLiteral("typed.hex"));
    store({first});
    delete dialog;
    dialog = new DialogFirmwareUpdate;
    // Shown so that the check further down, that OK closed the dialog, means something.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // The line holds the path of the first entry; selected, it is replaced by the typing and not
    // extended.
    updateFile()->lineEdit()->selectAll();
    QTest::keyClicks(updateFile()->lineEdit(), typed);
    QCOMPARE(items(), QStringList({first})); // typing alone adds nothing
    QVERIFY(okButton()->isEnabled());
    QTest::mouseClick(okButton(), Qt::LeftButton);

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    // Confirming appends the typed path after the existing entries.
    QCOMPARE(items(), QStringList({first, typed}));
    QCOMPARE(dialog->fullFileName(), typed);
}

void TestDialogFirmwareUpdate::validity_data()
{
    // Either one of the words "missing", "directory" and "empty", or the name of a file to create.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("valid");

    QTest::newRow("hex file") << "file.hex" << true;
    // The extension does not matter, only that the path is an existing file.
    QTest::newRow("any existing file") << "notes.txt" << true;
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("empty") << "empty" << false;
}

void TestDialogFirmwareUpdate::validity()
{
    QFETCH(QString, kind);
    QFETCH(bool, valid);
    QString path;
    if (kind == QLatin1String("missing"))
        path = files->filePath(QStringLiteral("missing.hex"));
    else if (kind == QLatin1String("directory"))
        path = files->path();
    else if (kind != QLatin1String("empty"))
        path = makeFile(kind);
    // Start from the other state, so the change is seen.
    updateFile()->setEditText(valid ? QString() : makeFile(QStringLiteral("valid.hex")));

    // Setting the text is enough to update button and warning; no key or focus change is needed.
    updateFile()->setEditText(path);

    QCOMPARE(okButton()->isEnabled(), valid);
    QCOMPARE(field<QLabel>("warning")->text(), valid ? QString() : redWarning);
}

void TestDialogFirmwareUpdate::names_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("firmwareName");

    // The base name ends at the first dot, not the last, so ".backup" is dropped as well.
    QTest::newRow("several dots") << "KP40MA.backup.hex" << true << "KP40MA" << "KP40MA";
    QTest::newRow("lower case") << "rtn702.hex" << true << "rtn702" << "RTN702";
    // "kp40mb_v1.2.hex" is cut at the first dot to "kp40mb_v1"; the firmware name also ends at the
    // underscore and is in capitals, "KP40MB".
    QTest::newRow("underscore and dot") << "kp40mb_v1.2.hex" << true << "kp40mb_v1" << "KP40MB";
    // Both derived names are empty for a file that does not exist, while the full name is still
    // returned as entered.
    QTest::newRow("missing file") << "kp40mb_v1.2.hex" << false << "" << "";
}

void TestDialogFirmwareUpdate::names()
{
    QFETCH(QString, fileName);
    QFETCH(bool, exists);
    const QString path = exists ? makeFile(fileName) : files->filePath(fileName);

    updateFile()->setEditText(path);

    QCOMPARE(dialog->fullFileName(), path);
    QTEST(dialog->baseFileName(), "baseName");
    QTEST(dialog->firmwareName(), "firmwareName");
}

void TestDialogFirmwareUpdate::filament_data()
{
    QTest::addColumn<bool>("groupChecked");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("filament");

    // The group decides first: filament 2 is selected, yet the answer is -1.
    QTest::newRow("group unchecked") << false << "filament2" << -1;
    // With the group checked and no button chosen by the test, the answer is 1.
    QTest::newRow("none selected") << true << "" << 1;
    QTest::newRow("filament 1") << true << "filament1" << 1;
    QTest::newRow("filament 2") << true << "filament2" << 2;
    QTest::newRow("filament 3") << true << "filament3" << 3;
}

void TestDialogFirmwareUpdate::filament()
{
    QFETCH(bool, groupChecked);
    QFETCH(QString, selected);
    QCOMPARE(dialog->filament(), -1); // unchecked at start

    // Checked first, because an unchecked group box disables its buttons; the row's own state is
    // set after the selection.
    field<QGroupBox>("groupFilaments")->setChecked(true);
    if (!selected.isEmpty())
        dialog->findChild<QRadioButton *>(selected)->setChecked(true);
    field<QGroupBox>("groupFilaments")->setChecked(groupChecked);

    QTEST(dialog->filament(), "filament");
}

void TestDialogFirmwareUpdate::commandFromDialog()
{
    const QString path = makeFile(QStringLiteral("kp40mb_v1.2.hex"));
    updateFile()->setEditText(path);
    field<QCheckBox>("lastFlashingFailed")->setChecked(true);
    QCOMPARE(dialog->lastFlashingFailed(), true);

    const FlasherCommand command = dialog->flasherCommand(3);

    // The path is quoted in the command line but not in the argument list, where each element
    // already is one argument.
    QCOMPARE(command.commandLine,
             QStringLiteral("ovraSerialFlash --com 3 --file \"%1\" --fast --retry --can").arg(path));
    QCOMPARE(command.arguments, QStringList({"--com", "3", "--file", path, "--fast", "--retry",
                                             "--can"}));
}

// Written out in place of QTEST_MAIN, because the environment must be set before the application
// exists and the test object needs the path.
int main(int argc, char *argv[])
{
    // The settings location is fixed by the first use of the settings; set it before anything.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    // Qt looks here for the user's settings on Unix, so the run leaves the real ones alone.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The temporary directory is declared first and so is removed last, after the test object and
    // the application are gone.
    TestDialogFirmwareUpdate test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogfirmwareupdate.moc"
