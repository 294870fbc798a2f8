// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef FILELOGSTATE_H
#define FILELOGSTATE_H

#include <QLabel>

class LogView;

// Where the log goes, for the right of the status line: the file while the log is written to
// one; after a write error the error, in red, until logging is started again (an unattended run
// must not go on unnoticed without its record); nothing once the operator stopped the logging.
class FileLogState : public QLabel
{
    Q_OBJECT

public:
    explicit FileLogState(LogView *log, QWidget *parent = nullptr);

private:
    void logChanged(bool active);
    void writeFailed(const QString &fileName, const QString &reason);

    LogView *log;
    bool broken = false; // logging ended by a write error, not restarted yet
};

#endif // FILELOGSTATE_H
