// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashquitguard.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

FlashQuitGuard::FlashQuitGuard(QWidget *window)
    : QObject(window)
    , window(window)
{
}

bool FlashQuitGuard::holdsClose()
{
    if (!flashing || quitAnyway)
        return false;
    if (question) // one question at a time
        return true;
    if (askToQuit()) {
        quitAnyway = true;
        // Closed like every other way out (Qt 6's quit() would close the windows again first).
        closeWindowSoon();
        return true;
    }
    quitAfterFlash = true;
    if (!flashing) // it ended while the question was open
        closeWindowSoon();
    else
        emit waitingForFlash();
    return true;
}

void FlashQuitGuard::setFlashing(bool running)
{
    flashing = running;
    if (running)
        return;
    // With the flasher gone, the question has nothing left to ask.
    if (question)
        question->done(QMessageBox::No);
    else if (quitAfterFlash)
        closeWindowSoon();
}

bool FlashQuitGuard::askToQuit()
{
    // The texts keep the window's translation context.
    QMessageBox box(QMessageBox::Warning,
                    QCoreApplication::translate("MainWindow", "Firmware Update in Progress"),
                    QCoreApplication::translate(
                        "MainWindow", "The firmware update is still running. Quitting now may "
                                      "leave the instrument unusable.\n\nQuit anyway?"),
                    QMessageBox::Yes | QMessageBox::No, window);
    box.setDefaultButton(QMessageBox::No);
    box.setInformativeText(QCoreApplication::translate(
        "MainWindow", "No: the program quits when the update has ended; Quit asks again."));
    box.setObjectName(QStringLiteral("quitDuringFlash"));
    question = &box;
    const int answer = box.exec();
    question = nullptr;
    return answer == QMessageBox::Yes;
}

void FlashQuitGuard::closeWindowSoon()
{
    QTimer::singleShot(0, window, &QWidget::close);
}
