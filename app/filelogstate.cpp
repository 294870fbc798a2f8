// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelogstate.h"

#include "app/logview.h"

#include <QCoreApplication>
#include <QFileInfo>

// A status label that follows the log view's two file log signals and shows the file in use, a
// write failure, or nothing. The flag broken links the two handlers: writeFailed() sets it, and
// only a new start of logging clears it.
FileLogState::FileLogState(LogView *log, QWidget *parent)
    : QLabel(parent)
    , log(log)
{
    setObjectName(QStringLiteral("fileLogState"));
    hide();
    connect(log, &LogView::fileLogWriteFailed, this, &FileLogState::writeFailed);
    connect(log, &LogView::fileLogChanged, this, &FileLogState::logChanged);
}

// The texts keep the window's translation context.
void FileLogState::logChanged(bool active)
{
    if (active) {
        broken = false;
        // Drops the red, bold style that an earlier write error may have left.
        setStyleSheet(QString());
        setText(QCoreApplication::translate("MainWindow", "Logging to '%1'")
                    .arg(QFileInfo(log->logFileName()).fileName()));
        setToolTip(log->logFileName());
        show();
    } else if (!broken) {
        // After a write error LogView also reports the log as inactive; broken is set by then, so
        // the red text stays up.
        hide(); // stopped by the operator
    }
}

void FileLogState::writeFailed(const QString &fileName, const QString &reason)
{
    broken = true;
    setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    setText(QCoreApplication::translate("MainWindow", "Not logging: '%1' could not be written (%2)")
                .arg(QFileInfo(fileName).fileName(), reason));
    setToolTip(QCoreApplication::translate("MainWindow", "Log file '%1' could not be written: %2. Use "
                                                         "File > Log to File... to log again.")
                   .arg(fileName, reason));
    show();
}
