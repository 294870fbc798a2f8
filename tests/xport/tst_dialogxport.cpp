// SPDX-License-Identifier: GPL-3.0-or-later
#include "netnstest.h"

#include "xport/dialogxport.h"
#include "xport/xport.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace NetnsTest;

namespace {

// The module answers every search twice: from its address on the link and from its routed
// address, which has no ARP entry. The dialog lists it once under each host address.
const QStringList twoAddresses{"--reply-from", moduleAddress, "--reply-from", routedModuleAddress};

// Returns the two cells of one row as text: column 0 holds the host address, column 1 the hardware
// address. Both items must exist, as item() gives null for a cell that was never filled.
QStringList rowTexts(const QTableWidget *table, int row)
{
    return {table->item(row, 0)->text(), table->item(row, 1)->text()};
}

QList<QStringList> sortedRows(const QTableWidget *table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << rowTexts(table, row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// Each test builds its own module and dialog, so no row or timer carries over from one test to the
// next. Qt Test runs initTestCase first and calls a slot whose name ends in _data to fill the rows
// for the test of the same name.
class tst_DialogXport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsEachModuleOnce();
    void blacklistedModuleNeverListed();
    void searchesWhileShown();
    void okEmitsChosenHostBeforeHiding_data();
    void okEmitsChosenHostBeforeHiding();
    void cancelEmitsNothing_data();
    void cancelEmitsNothing();

private:
    // Pointers into a dialog's own child objects, valid only as long as that dialog lives. A child
    // that was not found is null, so the tests check the ones they use before going on.
    struct Parts
    {
        QTableWidget *table;
        QPushButton *ok;
        Xport *xport;
    };
    Parts parts(DialogXport &dialog);
};

void tst_DialogXport::initTestCase()
{
    NETNS_REQUIRE_TEST_NETWORK();
}

tst_DialogXport::Parts tst_DialogXport::parts(DialogXport &dialog)
{
    auto *buttonBox = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return {dialog.findChild<QTableWidget *>(QStringLiteral("table")),
            buttonBox ? buttonBox->button(QDialogButtonBox::Ok) : nullptr,
            dialog.findChild<Xport *>()};
}

void tst_DialogXport::listsEachModuleOnce()
{
    FakeModule module;
    QVERIFY(module.start(twoAddresses));
    DialogXport dialog;
    const Parts ui = parts(dialog);
    QVERIFY(ui.table && ui.ok && ui.xport);
    QVERIFY(!ui.ok->isEnabled());
    // The dialog handles each report before this spy sees it.
    QSignalSpy reports(ui.xport, &Xport::xportFound);

    dialog.show();
    // Three searches, each answered from two addresses, make 3 x 2 = 6 reports, so both hosts have
    // been reported repeatedly by the time the rows are compared.
    QTRY_VERIFY_WITH_TIMEOUT(module.queries().size() >= 3 && reports.size() >= 6, 15000);

    QCOMPARE(sortedRows(ui.table), (QList<QStringList>{{moduleAddress, moduleMac()},
                                                       {routedModuleAddress, QString()}}));
    QCOMPARE(ui.table->currentRow(), 0);
    QCOMPARE(ui.table->currentColumn(), 0);
    QVERIFY(ui.ok->isEnabled());

    // A listed host reported again under another hardware address keeps its row as it is.
    emit ui.xport->xportFound(moduleAddress, QStringLiteral("02-00-00-00-00-99"));
    QCOMPARE(sortedRows(ui.table), (QList<QStringList>{{moduleAddress, moduleMac()},
                                                       {routedModuleAddress, QString()}}));
}

void tst_DialogXport::blacklistedModuleNeverListed()
{
    const QString blacklisted = QStringLiteral("00-80-A3-E9-EB-77");
    QVERIFY(ip({"-n", "module", "link", "set", "dev", moduleInterface, "address",
                "00:80:a3:e9:eb:77"}));
    // Forget the module's old hardware address on the program's side.
    QVERIFY(ip({"neigh", "flush", "dev", programInterface}));
    // A failing QVERIFY or QCOMPARE returns from the function, so the address is put back by a
    // guard. Declared before the module and the dialog, it runs after both are gone, and later
    // tests find the hardware address that moduleMac() expects.
    auto restore = qScopeGuard([]() {
        ip({"-n", "module", "link", "set", "dev", moduleInterface, "address",
            environment("OVRA_XPORT_MODULE_MAC")});
        ip({"neigh", "flush", "dev", programInterface});
    });

    FakeModule module;
    QVERIFY(module.start());
    DialogXport dialog;
    const Parts ui = parts(dialog);
    QVERIFY(ui.table && ui.ok && ui.xport);
    QSignalSpy reports(ui.xport, &Xport::xportFound);
    DebugLines debug;

    dialog.show();
    // Waiting for reports proves that the module was found; the empty table below is then the
    // dialog's refusal and not a missing answer.
    QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 2, 10000);

    for (const QVariantList &report : qAsConst(reports))
        QCOMPARE(report, (QVariantList{moduleAddress, blacklisted}));
    QCOMPARE(ui.table->rowCount(), 0);
    QVERIFY(!ui.ok->isEnabled());
    // value(0) gives an empty text when no such line was printed, so the comparison fails instead
    // of reading past the end of the list.
    QCOMPARE(debug.startingWith("MAC address").value(0),
             QStringLiteral("MAC address \"00-80-A3-E9-EB-77\" is blacklisted."));
}

void tst_DialogXport::searchesWhileShown()
{
    FakeModule module;
    QVERIFY(module.start());
    DialogXport dialog;
    const Parts ui = parts(dialog);
    QVERIFY(ui.table);

    dialog.show();
    // One search at once (well before the 3 s interval), then one every 3 s.
    QTRY_COMPARE_WITH_TIMEOUT(module.queries().size(), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(module.queries().size(), 2, 5000);
    QTRY_COMPARE(ui.table->rowCount(), 1);

    dialog.reject();
    // Leaves time for the module to print a query sent just before hiding, so that it is counted
    // in whenHidden and not taken for a later search.
    QTest::qWait(200);
    const int whenHidden = module.queries().size();
    // Longer than the 3 s interval: a timer still running would send at least one query in this
    // time.
    QTest::qWait(3500);
    QCOMPARE(module.queries().size(), whenHidden);

    dialog.show();
    // Checked before a new answer is awaited: the row found earlier outlives hiding the dialog.
    QCOMPARE(rowTexts(ui.table, 0), (QStringList{moduleAddress, moduleMac()}));
    QTRY_COMPARE_WITH_TIMEOUT(module.queries().size(), whenHidden + 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(module.queries().size(), whenHidden + 2, 5000);
    QCOMPARE(ui.table->rowCount(), 1);
}

// Declared at file scope because Q_DECLARE_METATYPE must stand outside any function or class; it
// lets addColumn and QFETCH carry the enum in a test row.
enum Choice { FirstListed, OtherRow, EditedHostCell };
Q_DECLARE_METATYPE(Choice)

void tst_DialogXport::okEmitsChosenHostBeforeHiding_data()
{
    QTest::addColumn<Choice>("choice");

    QTest::newRow("first module listed") << FirstListed;
    QTest::newRow("another row selected") << OtherRow;
    QTest::newRow("host cell edited") << EditedHostCell;
}

// Chooses a host in one of three ways, presses OK, and checks which address the signal carries and
// that the dialog is still visible at that moment.
void tst_DialogXport::okEmitsChosenHostBeforeHiding()
{
    QFETCH(Choice, choice);

    FakeModule module;
    QVERIFY(module.start(twoAddresses));
    DialogXport dialog;
    const Parts ui = parts(dialog);
    QVERIFY(ui.table && ui.ok);
    dialog.show();
    QTRY_COMPARE(ui.table->rowCount(), 2);

    // Which address comes first depends on the order of arrival, so the expected text is read from
    // the table. FirstListed leaves the selection alone and relies on row 0 being current.
    QString expected = ui.table->item(0, 0)->text();
    if (choice == OtherRow) {
        // Cells are painted on the viewport and are no widgets, so the click goes there;
        // visualItemRect() gives its rectangle in the viewport's coordinates.
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          ui.table->visualItemRect(ui.table->item(1, 0)).center());
        QCOMPARE(ui.table->currentRow(), 1);
        expected = ui.table->item(1, 0)->text();
    } else if (choice == EditedHostCell) {
        // A click on the selected cell opens its editor.
        const QPoint cell = ui.table->visualItemRect(ui.table->item(0, 0)).center();
        QTest::mouseClick(ui.table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        // The editor may open only after a delay, since the view first waits to see whether a
        // double click follows.
        QTRY_VERIFY(ui.table->viewport()->findChild<QLineEdit *>());
        auto *editor = ui.table->viewport()->findChild<QLineEdit *>();
        // Selects the old address so that the typed one replaces it instead of being added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("10.77.0.99"));
        // Tab commits the typed text to the cell and closes the editor.
        QTest::keyClick(editor, Qt::Key_Tab);
        expected = QStringLiteral("10.77.0.99");
    }

    QStringList emitted;
    bool visibleWhenEmitted = false;
    // The slot runs directly within the emission, so isVisible() is read before the dialog can go
    // on to hide.
    connect(&dialog, &DialogXport::accepted, this, [&](const QString &hostAddress) {
        emitted << hostAddress;
        visibleWhenEmitted = dialog.isVisible();
    });
    QTest::mouseClick(ui.ok, Qt::LeftButton);

    // Comparing the whole list also checks that the signal came exactly once.
    QCOMPARE(emitted, QStringList{expected});
    QVERIFY(visibleWhenEmitted);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

enum Dismissal { CancelButton, EscapeKey, WindowClosed };
Q_DECLARE_METATYPE(Dismissal)

void tst_DialogXport::cancelEmitsNothing_data()
{
    QTest::addColumn<Dismissal>("dismissal");

    QTest::newRow("Cancel") << CancelButton;
    QTest::newRow("Escape") << EscapeKey;
    QTest::newRow("window closed") << WindowClosed;
}

// Dismisses the dialog by button, key or window close; each must hide it with the result Rejected
// and without emitting a host.
void tst_DialogXport::cancelEmitsNothing()
{
    QFETCH(Dismissal, dismissal);

    FakeModule module;
    QVERIFY(module.start());
    DialogXport dialog;
    const Parts ui = parts(dialog);
    QVERIFY(ui.table);
    QSignalSpy chosen(&dialog, &DialogXport::accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // With a module listed there is a host that could be emitted, which gives the count of zero
    // below its meaning.
    QTRY_COMPARE(ui.table->rowCount(), 1);

    if (dismissal == CancelButton) {
        auto *buttonBox = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else if (dismissal == EscapeKey) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        dialog.close();
    }

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(chosen.size(), 0);
}

QTEST_MAIN(tst_DialogXport)
#include "tst_dialogxport.moc"
