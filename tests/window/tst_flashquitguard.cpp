// SPDX-License-Identifier: GPL-3.0-or-later
// Quitting during a firmware update, on a plain window that closes through the guard: the
// question, quit anyway, waiting for the update's end, asking again, one question at a time.
#include <QtTest>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "app/flashquitguard.h"

namespace {

class GuardedWindow : public QWidget
{
public:
    FlashQuitGuard *guard = new FlashQuitGuard(this);

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (guard->holdsClose())
            event->ignore();
        else
            event->accept();
    }
};

} // namespace

class TestFlashQuitGuard : public QObject
{
    Q_OBJECT

private slots:
    void quitDuringFlash_data();
    void quitDuringFlash();
};

void TestFlashQuitGuard::quitDuringFlash_data()
{
    QTest::addColumn<bool>("flashing");
    // The operator's answer at each question: "yes" quits anyway, "no" waits (and Quit is pressed
    // again when another answer follows), "end": the update ends while the question shows.
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("waits");          // how often the window said it waits
    QTest::addColumn<bool>("closed");        // the window closed without the test ending the update

    QTest::newRow("no update: closes at once") << false << "" << 0 << true;
    QTest::newRow("quit anyway") << true << "yes" << 0 << true;
    QTest::newRow("wait for the end") << true << "no" << 1 << false;
    QTest::newRow("wait, then quit anyway") << true << "no yes" << 1 << true;
    QTest::newRow("wait twice") << true << "no no" << 2 << false;
    QTest::newRow("update ends during the question") << true << "end" << 0 << true;
}

void TestFlashQuitGuard::quitDuringFlash()
{
    QFETCH(bool, flashing);
    QFETCH(QString, answers);
    QFETCH(int, waits);
    QFETCH(bool, closed);

    GuardedWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.guard->setFlashing(flashing);
    QSignalSpy waiting(window.guard, &FlashQuitGuard::waitingForFlash);

    const QStringList replies = answers.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int asked = 0;
    QTimer answerer;
    answerer.setInterval(20);
    connect(&answerer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("quitDuringFlash") || !box->isVisible())
            return;
        const QString reply = replies.value(asked++);
        if (reply == QLatin1String("end")) {
            window.close(); // one question at a time: this one asks nothing
            window.guard->setFlashing(false);
            return;
        }
        box->button(reply == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
        if (asked < replies.size())
            QTimer::singleShot(50, &window, &QWidget::close);
    });
    answerer.start();
    QTimer::singleShot(10000, [] { // never hang on the modal question
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });

    window.close();
    // Every answer given, and after the last a moment for the close it may bring.
    QTRY_COMPARE_WITH_TIMEOUT(asked, replies.size(), 5000);
    QTest::qWait(200);
    QCOMPARE(!window.isVisible(), closed);
    QCOMPARE(waiting.count(), waits);
    if (!closed) {
        window.guard->setFlashing(false); // the update ends: the window it held closes
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
    }
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(asked, replies.size());
}

QTEST_MAIN(TestFlashQuitGuard)
#include "tst_flashquitguard.moc"
