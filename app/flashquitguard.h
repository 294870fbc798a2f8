// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef FLASHQUITGUARD_H
#define FLASHQUITGUARD_H

#include <QObject>

class QMessageBox;
class QWidget;

// Quitting while the firmware update runs may leave the instrument unusable: the window's close
// asks first. "Quit anyway" lets the close go on; otherwise the window waits for the update's end
// and then closes by itself. Every quit asks again (a flasher that hangs must not hold the
// program for ever), but one question at a time; a question still open when the update ends is
// closed as a wait.
class FlashQuitGuard : public QObject
{
    Q_OBJECT

public:
    // window: the question's parent, closed (through close()) when the guard lets it go.
    explicit FlashQuitGuard(QWidget *window);

    bool isFlashing() const { return flashing; }

    // For the window's close: true when the close must wait (the event is to be ignored), after
    // asking when there is something to ask. False when no update runs or the operator chose to
    // quit anyway.
    bool holdsClose();

public slots:
    // Follows the flasher (FlasherProcess::runningChanged()).
    void setFlashing(bool running);

signals:
    // The operator chose to wait: the window closes when the update has ended.
    void waitingForFlash();

private:
    // The question; true for "quit anyway".
    bool askToQuit();
    void closeWindowSoon();

    QWidget *window;
    bool flashing = false;
    bool quitAnyway = false;   // the close goes on although the update runs
    bool quitAfterFlash = false;
    QMessageBox *question = nullptr; // while it shows
};

#endif // FLASHQUITGUARD_H
