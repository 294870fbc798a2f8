// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "app/commandcycle.h"
#include "app/windowcontrols.h"
#include "app/windowmemory.h"
#include "discovery/discoveredinstrument.h"
#include "script/scriptthread.h"

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class DialogDiscovery;
class DialogFactory;
class DialogFirmwareUpdate;
class DialogXport;
class FlasherProcess;
class FlashQuitGuard;
class PlotWindow;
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
    // The chosen link changed (tab, picker or host): the tab's address alone decides whether
    // Query can be pressed again.
    void on_interfaceTabs_currentChanged();
    void on_actionFastSerialCommunication_triggered();

    void on_runScript_clicked();
    void on_editScript_clicked();
    void on_selectScript_clicked();

    void on_log_customContextMenuRequested();
    void on_actionClearLog_triggered();
    void on_actionLogToFile_triggered(bool checked);
    void on_actionSaveLog_triggered();

    void on_actionAbout_triggered();
    void on_actionAboutQt_triggered();
    void on_actionQuit_triggered();

    void on_actionFirmwareUpdate_triggered();

    void on_scan_clicked();
    void on_actionScanForXports_triggered();
    void xportSelected(QString hostAddress);
    void on_findInstruments_clicked();
    void on_actionFindInstruments_triggered();
    // Puts the instrument chosen in the discovery list into the tab and fields that reach it.
    void instrumentChosen(DiscoveredInstrument instrument);

    void on_actionFactorySettings_triggered();
    void fillDialogFactorySettings(QString answer);

    void on_actionQueryErrorCode_triggered();
    void on_actionPlot_triggered();

    void appendCommand(QString command);
    // Forwarders for callers that speak in colours: the colour stands for the kind
    // LogView::kindOf() gives it (black is an answer or a note, red an error).
    void appendAnswer(QString answer, QColor color = Qt::black);
    void appendToLog(QString text, QColor color = Qt::black);

    void exitListStarted();

    void scriptStarted(QString message);
    // Forwarder: red is a run that ended in failure, any other colour one that ended well.
    void scriptStopped(QString message, QColor color);
    void startScript(QStringList commands);

private:
    // Sets every control that follows the link and the busy states by windowControls().
    void updateControls();
    WindowActivity activity() const;
    // An answer or the command's own verdict: frees the Query button.
    void showAnswer(const QString &text, LogKind kind);
    void scriptFinished(const QString &message, LogKind kind);
    // The link settings of the current tab and the Settings menu.
    LinkSettings linkSettings() const;
    void sendCommand(const QString &command, CommandCycle::SendOptions options = CommandCycle::NoOption);
    // Routes a finished exchange: the log (error query answers decoded), the status line, the
    // factory dialog.
    void queryFinished(const CommandCycle::Exchange &exchange);
    QString getCommand();
    // Asks the running script to stop: its exit list still runs.
    void stopScript();
    void setFocusToCommand();
    int serialPortNumber();
    // What the window needs only once it is up, done right after its first show so that it
    // appears without waiting for it: the serial port list, the XPORT, factory and firmware
    // dialogs (the last reads the firmware file history and reports a settings file moved aside).
    // Each dialog is also made at its first use should that come earlier.
    void finishStart();
    // What the window remembers across runs: its state now, its state from the settings file
    // (before the command line, which wins), and the state written back as the window goes.
    WindowMemory currentMemory() const;
    void restoreMemory();
    void keepMemory();
    DialogXport *xportDialogMade();
    DialogDiscovery *discoveryDialogMade();
    DialogFactory *factoryDialogMade();
    DialogFirmwareUpdate *firmwareDialogMade();

    Ui_MainWindow *ui;
    CommandCycle commandCycle;
    ScriptThread scriptThread;
    DialogXport *xportDialog;
    DialogDiscovery *discoveryDialog;
    DialogFactory *factoryDialog;
    DialogFirmwareUpdate *firmwareDialog;
    FlasherProcess *flasher;
    FlashQuitGuard *flashGuard;
    PlotWindow *plotWindow;
    bool quitRequested;
    bool scriptStopping;
    bool queryWaiting; // Query was pressed and no answer has been shown since
    bool startFinished;   // finishStart() has run
    WindowMemory memory; // as read at start; the serial port until the port list is built
    QString flasherPort; // the serial port the firmware update was started on
};

#endif // MAINWINDOW_H
