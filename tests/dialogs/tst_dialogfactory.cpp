// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialogfactory.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Filled by the message handler below. It sits at file scope because qInstallMessageHandler()
// takes a plain function, which cannot carry state of its own.
QStringList slotWarnings;

// While this handler is installed it replaces normal message output: a message that does not match
// is dropped, not printed.
void recordSlotWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Qt names this function in the warning it prints when an on_<object>_<signal> slot finds no
    // partner, so the name is enough to recognise it.
    if (message.contains(QLatin1String("connectSlotsByName")))
        slotWarnings << message;
}

// Compared as an exact string with the style sheet of an edited field; an unmarked field has an
// empty one.
const QString yellow = QStringLiteral("background-color:yellow");
// Six fields separated by semicolons: arc enabled, number, time, wait, ramp, and the adjustable
// switch. The arc mode is not among them.
const QString goodAnswer = QStringLiteral("1;5;0.5s;1.0s;100V/s;1");
// In the order in which the commands are expected to go out; editedFieldsGoOutInFixedOrder() walks
// it backwards.
const QStringList arcFields = {"arcEnabled", "arcMode", "arcNumber", "arcTime", "arcWait", "arcRamp"};

} // namespace

// Drives the factory dialog as an operator would: an instrument answer fills it, simulated input
// edits it, a button click closes it, and the command list carried by sendSetCommands is compared.
// Each test function, and each data row, gets its own dialog and spy from init(), so edits and
// marks do not leak from one to the next.
class TestDialogFactory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectsEverySlotByName();
    void fill_data();
    void fill();
    void shortAnswerChangesNothing();
    void editMarksField_data();
    void editMarksField();
    void editedFieldsGoOutInFixedOrder();
    void setArcParameterWithoutEditsSendsNothing();
    void setSpecial_data();
    void setSpecial();
    void setDateTimeSendsTheFields();
    void clockOverwritesTypedText();

private:
    template<typename T> T *field(const QString &name) const
    {
        // Searches all descendants by object name and type. QWidget as T therefore matches an arc
        // field of whatever kind, which the style sheet checks use.
        T *widget = dialog->findChild<T *>(name);
        if (!widget)
            qFatal("no widget %s", qPrintable(name));
        return widget;
    }
    QLineEdit *lineEdit(const QString &name) const { return field<QLineEdit>(name); }
    // Fills the dialog with a good answer and shows it, as the window does.
    void openFilled();
    void edit(const QString &name);

    DialogFactory *dialog = nullptr;
    // One entry per emitted signal; the command list is the first argument of an entry.
    QSignalSpy *sent = nullptr;
};

void TestDialogFactory::init()
{
    // The dialog comes first because the spy connects to it.
    dialog = new DialogFactory;
    sent = new QSignalSpy(dialog, &DialogFactory::sendSetCommands);
}

void TestDialogFactory::cleanup()
{
    // Neither pointer is reset, since init() assigns both before the next test uses them.
    delete sent;
    delete dialog;
}

void TestDialogFactory::openFilled()
{
    QVERIFY(fillFactorySettings(dialog, goodAnswer));
    // Without the show, the later checks that a click closed the dialog would hold from the start.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

// Changes one field to a value that differs from goodAnswer: the switch goes from on to off, the
// mode from index 0 to 1, and a text such as "5" or "0.5" becomes "7".
void TestDialogFactory::edit(const QString &name)
{
    if (name == QLatin1String("arcEnabled")) {
        field<QCheckBox>(name)->click(); // as the operator's click, unlike setChecked()
    } else if (name == QLatin1String("arcMode")) {
        // Emits a change only while the index is not yet 1, so a second call on the same dialog
        // would do nothing.
        field<QComboBox>(name)->setCurrentIndex(1);
    } else {
        QLineEdit *edit = lineEdit(name);
        // With the old text selected the typed digit replaces it; otherwise "5" would become a
        // two-digit number. Key clicks also raise textEdited, which setText() does not.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7"));
    }
}

void TestDialogFactory::connectsEverySlotByName()
{
    slotWarnings.clear();
    // The dialog from init() was built before the recorder was in place, so a second one is built
    // here just to collect its warnings.
    const QtMessageHandler previous = qInstallMessageHandler(recordSlotWarnings);
    { DialogFactory another; }
    // Restored before the check, because a failing QVERIFY2 returns at once and would leave the
    // recorder installed for the following tests.
    qInstallMessageHandler(previous);
    QVERIFY2(slotWarnings.isEmpty(), qPrintable(slotWarnings.join(QLatin1Char('\n'))));
}

// Where "filled" is false, the remaining columns describe a dialog as newly created: switches off
// and texts empty.
void TestDialogFactory::fill_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("arcEnabled");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QString>("ramp");
    QTest::addColumn<bool>("iset");

    // Units are removed and the number is written afresh, so "1.0s" is shown as "1" and "100V/s"
    // as "100".
    QTest::newRow("with units") << goodAnswer << true << true << "5" << "0.5" << "1" << "100" << true;
    QTest::newRow("surrounding white space") << "  1;5;0.5s;1.0s;100V/s;1\r\n"
                                             << true << true << "5" << "0.5" << "1" << "100" << true;
    // 1234567 has seven digits and is rounded to 1.23457e+06; the trailing zero of 2.50 goes too.
    QTest::newRow("six significant digits") << "0;3;0.00001;1234567;2.50;0"
                                            << true << false << "3" << "1e-05" << "1.23457e+06"
                                            << "2.5" << false;
    // Both -1 and 7 count as on for the switches.
    QTest::newRow("negative values") << "-1;-2;-0.5s;-3s;-10V/s;7"
                                     << true << true << "-2" << "-0.5" << "-3" << "-10" << true;
    // The sixth field, 0, decides the adjustable switch; the 1 after it is ignored.
    QTest::newRow("seven fields use six") << "1;5;0.5;1;100;0;1" << true << true << "5" << "0.5"
                                          << "1" << "100" << false;
    // What cannot be read as a number is shown as the instrument sent it (units removed), never
    // as a 0 the instrument did not send; a switch that cannot be read is off.
    QTest::newRow("infinite, not a number, beyond range") << "1;5;inf;nan;1e999;1" << true << true
                                                          << "5" << "inf" << "nan" << "1e999" << true;
    // "infs" is "inf" with the unit s, so the unit must go even when the rest is no finite number.
    QTest::newRow("with units, beyond range") << "1;5;infs;-infs;1e999V/s;1" << true << true
                                              << "5" << "inf" << "-inf" << "1e999" << true;
    // A comma does not separate fields: "1,5" stays one field and is shown unchanged.
    QTest::newRow("text and a decimal comma") << "on;five;1,5;x;nan;yes" << true << false << "five"
                                              << "1,5" << "x" << "nan" << false;
    // 99999999999 does not fit a 32-bit integer, whose largest value is 2147483647, and must not
    // be clipped or wrapped.
    QTest::newRow("number field beyond the integers") << "1;99999999999;0.5;1;100;1" << true << true
                                                      << "99999999999" << "0.5" << "1" << "100" << true;
    // Five semicolons make six empty fields, which is enough for the answer to be accepted.
    QTest::newRow("empty fields stay empty") << ";;;;;" << true << false << "" << "" << "" << ""
                                             << false;
    QTest::newRow("five fields") << "1;5;0.5s;1.0s;100V/s" << false << false << "" << "" << ""
                                 << "" << false;
    QTest::newRow("empty answer") << "" << false << false << "" << "" << "" << "" << false;
}

void TestDialogFactory::fill()
{
    QFETCH(QString, answer);
    QFETCH(bool, filled);

    QCOMPARE(fillFactorySettings(dialog, answer), filled);

    // The groups start disabled in a new dialog and are enabled by an accepted answer.
    for (const char *group : {"groupArcParameter", "groupSpecial", "groupDateTime"})
        QCOMPARE(field<QGroupBox>(group)->isEnabled(), filled);
    // QTEST compares with the column of the current data row named by its second argument.
    QTEST(field<QCheckBox>("arcEnabled")->isChecked(), "arcEnabled");
    QTEST(lineEdit("arcNumber")->text(), "number");
    QTEST(lineEdit("arcTime")->text(), "time");
    QTEST(lineEdit("arcWait")->text(), "wait");
    QTEST(lineEdit("arcRamp")->text(), "ramp");
    QTEST(field<QCheckBox>("isetAdjustable")->isChecked(), "iset");
    QCOMPARE(field<QComboBox>("arcMode")->currentIndex(), 0); // never filled
}

void TestDialogFactory::shortAnswerChangesNothing()
{
    openFilled();
    edit(QStringLiteral("arcNumber"));

    // Five fields, one too few. Each differs from what the dialog shows, so a field written before
    // the count is checked would be noticed.
    QVERIFY(!fillFactorySettings(dialog, QStringLiteral("0;9;9;9;9V/s")));

    QCOMPARE(lineEdit("arcNumber")->text(), QStringLiteral("7"));
    QCOMPARE(lineEdit("arcTime")->text(), QStringLiteral("0.5"));
    QVERIFY(field<QCheckBox>("arcEnabled")->isChecked());
    QCOMPARE(lineEdit("arcNumber")->styleSheet(), yellow);
    // A rejected answer does not disable groups that an earlier good one enabled.
    QVERIFY(field<QGroupBox>("groupArcParameter")->isEnabled());
}

// Each command sets the value and then asks for it back, as in ":CONF:ARC:NUM 7;NUM?". The mark
// survives only for the arc mode, which filling does not touch.
void TestDialogFactory::editMarksField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("markSurvivesFilling");

    QTest::newRow("arc enabled") << "arcEnabled" << ":CONF:ARC:CONT 0;CONT?" << false;
    QTest::newRow("arc mode") << "arcMode" << ":CONF:ARC:MODE 1;MODE?" << true;
    QTest::newRow("arc number") << "arcNumber" << ":CONF:ARC:NUM 7;NUM?" << false;
    QTest::newRow("arc time") << "arcTime" << ":CONF:ARC:TIME 7;TIME?" << false;
    QTest::newRow("arc wait") << "arcWait" << ":CONF:ARC:WAIT 7;WAIT?" << false;
    QTest::newRow("arc ramp") << "arcRamp" << ":CONF:ARC:RAMP 7;RAMP?" << false;
}

void TestDialogFactory::editMarksField()
{
    QFETCH(QString, name);
    QFETCH(QString, command);
    QFETCH(bool, markSurvivesFilling);
    const QStringList expected = {command, QStringLiteral(":CONF:INTER LOCAL"),
                                  QStringLiteral("STOP")};
    openFilled();

    edit(name);
    for (const QString &other : arcFields)
        QCOMPARE(field<QWidget>(other)->styleSheet(), other == name ? yellow : QString());

    QTest::mouseClick(field<QPushButton>("setArcParameter"), Qt::LeftButton);
    QCOMPARE(sent->count(), 1);
    // Taking the entry out empties the spy, so the counts after the second click cover that click
    // alone.
    QCOMPARE(sent->takeFirst().at(0).toStringList(), expected);
    QVERIFY(!dialog->isVisible());
    // Sending and closing keep the mark.
    QCOMPARE(field<QWidget>(name)->styleSheet(), yellow);

    // The next opening fills the fields again from the instrument.
    openFilled();
    QCOMPARE(field<QWidget>(name)->styleSheet(), markSurvivesFilling ? yellow : QString());
    QTest::mouseClick(field<QPushButton>("setArcParameter"), Qt::LeftButton);
    if (markSurvivesFilling) {
        // The mode is still at index 1 and still marked, so the same list goes out again.
        QCOMPARE(sent->count(), 1);
        QCOMPARE(sent->takeFirst().at(0).toStringList(), expected);
    } else {
        QCOMPARE(sent->count(), 0);
    }
}

void TestDialogFactory::editedFieldsGoOutInFixedOrder()
{
    openFilled();
    // Edits in reverse order, so a dialog that sent commands in order of editing would fail the
    // comparison below.
    for (auto it = arcFields.crbegin(); it != arcFields.crend(); ++it)
        edit(*it);

    QTest::mouseClick(field<QPushButton>("setArcParameter"), Qt::LeftButton);

    // Six edits make a single signal with one list, closed by one pair of final commands.
    QCOMPARE(sent->count(), 1);
    QCOMPARE(sent->takeFirst().at(0).toStringList(),
             QStringList({":CONF:ARC:CONT 0;CONT?", ":CONF:ARC:MODE 1;MODE?",
                          ":CONF:ARC:NUM 7;NUM?", ":CONF:ARC:TIME 7;TIME?",
                          ":CONF:ARC:WAIT 7;WAIT?", ":CONF:ARC:RAMP 7;RAMP?",
                          ":CONF:INTER LOCAL", "STOP"}));
}

void TestDialogFactory::setArcParameterWithoutEditsSendsNothing()
{
    openFilled();
    // Filling by the window is no edit.
    dialog->setArcEnabled(false);
    // Differs from the 5 in goodAnswer, so the text really changes, yet without typing.
    dialog->setArcNumber(12);

    QTest::mouseClick(field<QPushButton>("setArcParameter"), Qt::LeftButton);

    // Not even the two closing commands are sent, though the click still closes the dialog.
    QCOMPARE(sent->count(), 0);
    QVERIFY(!dialog->isVisible());
}

void TestDialogFactory::setSpecial_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("command");

    QTest::newRow("adjustable") << "0;0;0;0;0;1" << ":SYS:OVRA:ISET 1;";
    QTest::newRow("not adjustable") << "0;0;0;0;0;0" << ":SYS:OVRA:ISET 0;";
}

void TestDialogFactory::setSpecial()
{
    QFETCH(QString, answer);
    QFETCH(QString, command);
    // No edit follows: unlike the arc parameters, this switch is sent in its current state whether
    // or not it was touched.
    QVERIFY(fillFactorySettings(dialog, answer));
    dialog->show();

    QTest::mouseClick(field<QPushButton>("setSpecial"), Qt::LeftButton);

    QCOMPARE(sent->count(), 1);
    QCOMPARE(sent->takeFirst().at(0).toStringList(),
             QStringList({command, ":CONF:INTER LOCAL", "STOP"}));
    QVERIFY(!dialog->isVisible());
}

void TestDialogFactory::setDateTimeSendsTheFields()
{
    openFilled();
    QLineEdit *date = lineEdit("date");
    QLineEdit *time = lineEdit("time");
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d$")).match(date->text()).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(time->text()).hasMatch());
    // No event loop runs between typing and the click, so the clock cannot interfere.
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("24-02-29"));
    time->selectAll();
    QTest::keyClicks(time, QStringLiteral("23:59:58"));

    QTest::mouseClick(field<QPushButton>("setDateTime"), Qt::LeftButton);

    QCOMPARE(sent->count(), 1);
    // The typed texts go into the commands as they stand, date and time ahead of the reset.
    QCOMPARE(sent->takeFirst().at(0).toStringList(),
             QStringList({":SYS:DATE 24-02-29;DATE?", ":SYS:TIME 23:59:58;TIME?",
                          ":SYS:OVRA:FACTORYRESET 1", ":CONF:INTER LOCAL", "STOP"}));
    QVERIFY(!dialog->isVisible());
}

void TestDialogFactory::clockOverwritesTypedText()
{
    openFilled();
    QLineEdit *date = lineEdit("date");
    QLineEdit *time = lineEdit("time");
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("typed"));
    time->selectAll();
    QTest::keyClicks(time, QStringLiteral("typed"));
    // Taken after the typing, so whatever replaces the typed text was written later than this
    // moment.
    const QDateTime before = QDateTime::currentDateTimeUtc();

    // Runs the event loop, which the dialog's clock needs, until both fields have changed or 3
    // seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(date->text() != QLatin1String("typed")
                             && time->text() != QLatin1String("typed"), 3000);

    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QDateTime shown = QDateTime::fromString(date->text() + QLatin1Char(' ') + time->text(),
                                                  QStringLiteral("yy-MM-dd HH:mm:ss"));
    QVERIFY2(shown.isValid(), qPrintable(date->text() + QLatin1Char(' ') + time->text()));
    // Two-digit years are read as 19yy.
    const QDateTime shownUtc(shown.date().addYears(100), shown.time(), Qt::UTC);
    // The text holds whole seconds: at 12:00:05.900 it reads 12:00:05, earlier than "before",
    // hence the second of tolerance.
    QVERIFY2(shownUtc >= before.addSecs(-1) && shownUtc <= after.addSecs(1),
             qPrintable(shownUtc.toString(Qt::ISODate)));
}

QTEST_MAIN(TestDialogFactory)
#include "tst_dialogfactory.moc"
