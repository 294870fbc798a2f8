#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "app/commandcycle.h"
#include "script/scriptthread.h"

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class DialogFactory;
class DialogFirmwareUpdate;
class DialogXport;
class FlasherProcess;
class PlotWindow;
class QLabel;
class QMessageBox;
class Ui_MainWindow;

// The program's one window: the interface tabs that choose the link, the interactive command row,
// the script row, the log, the status line and the menus.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // How an interactive command ended.
    using Answer = CommandCycle::Answer;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Applies the program arguments (after the program name); the constructor passes the
    // process arguments.
    void applyCommandLine(const QStringList &arguments);

protected:
    // Closing while a script runs first stops the script, so that its exit list still brings the
    // instrument to a safe state; the window closes when the run has ended.
    void closeEvent(QCloseEvent *event) override;
    // The first show asks for finishStart() right after it.
    void showEvent(QShowEvent *event) override;

private slots:
    void debug(QString message);
    void showMessage(QString message);
    void printError(QString error);

    void on_query_clicked();
    void on_interfaceTabs_currentChanged();
    void on_actionFastSerialCommunication_triggered();

    void on_runScript_clicked();
    void on_editScript_clicked();
    void on_selectScript_clicked();

    void on_log_customContextMenuRequested();
    void on_actionClearLog_triggered();
    void on_actionLogToFile_triggered(bool checked);
    void on_actionSaveLog_triggered();
    void fileLogChanged(bool active);
    void fileLogWriteFailed(const QString &fileName, const QString &reason);

    void on_actionAbout_triggered();
    void on_actionAboutQt_triggered();
    void on_actionQuit_triggered();

    void on_actionFirmwareUpdate_triggered();

    void on_scan_clicked();
    void on_actionScanForXports_triggered();
    void xportSelected(QString hostAddress);

    void on_actionFactorySettings_triggered();
    void fillDialogFactorySettings(QString answer);

    void on_actionQueryErrorCode_triggered();
    void on_actionPlot_triggered();

    void appendCommand(QString command);
    void appendAnswer(QString answer, QColor color = Qt::black, LogKind kind = LogKind::Answer);
    void appendToLog(QString text, QColor color = Qt::black, LogKind kind = LogKind::Note);

    void exitListStarted();
    void flasherRunningChanged(bool running);

    void scriptStarted(QString message);
    void scriptStopped(QString message, QColor color);
    void startScript(QStringList commands);

private:
    // The link settings of the current tab and the Settings menu.
    LinkSettings linkSettings() const;
    void sendCommand(const QString &command, CommandCycle::SendOptions options = CommandCycle::NoOption);
    // Routes a finished exchange: the log (error query answers decoded), the status line, the
    // factory dialog.
    void queryFinished(const CommandCycle::Exchange &exchange);
    QString getCommand();
    // Tells the bus picker whether a script or a command uses the GPIB/VISA bus.
    void updateBusInUse();
    // Asks the running script to stop: its exit list still runs.
    void stopScript();
    // Whether an interactive command or a script uses the serial port now.
    bool serialPortInUse(const QString &port) const;
    // The question before quitting during a firmware update; true to wait for its end.
    bool askToQuitDuringFlash();
    void setFocusToCommand();
    int serialPortNumber();
    // What the window needs only once it is up, done right after its first show so that it
    // appears without waiting for it: the serial port list, the XPORT, factory and firmware
    // dialogs (the last reads the firmware file history and reports a settings file moved aside).
    // Each dialog is also made at its first use should that come earlier.
    void finishStart();
    DialogXport *xportDialogMade();
    DialogFactory *factoryDialogMade();
    DialogFirmwareUpdate *firmwareDialogMade();

    Ui_MainWindow *ui;
    CommandCycle commandCycle;
    ScriptThread scriptThread;
    DialogXport *xportDialog;
    DialogFactory *factoryDialog;
    DialogFirmwareUpdate *firmwareDialog;
    FlasherProcess *flasher;
    PlotWindow *plotWindow;
    bool quitRequested;
    bool scriptStopping;
    bool quitAfterFlashing;
    bool quitDuringFlash; // the operator chose to quit anyway while the flasher runs
    QMessageBox *quitQuestion; // the question about quitting during a flash, while it shows
    QLabel *fileLogState;  // in the status line: the log file, or why logging to it ended
    bool fileLogBroken;    // logging to the file ended by a write error, not restarted yet
    bool startFinished;   // finishStart() has run
    QString flasherPort; // the serial port the firmware update was started on
};

#endif // MAINWINDOW_H
