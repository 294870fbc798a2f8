#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "script/scriptthread.h"

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>

class DialogFactory;
class DialogFirmwareUpdate;
class DialogXport;
class FlasherProcess;
class OvraBasePort;
class Ui_MainWindow;

// The program's one window: the interface tabs that choose the link, the interactive command row,
// the script row, the log, the status line and the menus.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // How an interactive command ended.
    enum Answer {
        AnswerReceived = 0, // the text is the answer read from the link
        NoAnswer = 1        // the text is the window's own message
    };
    Q_ENUM(Answer)

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Applies the program arguments (after the program name); the constructor passes the
    // process arguments.
    void applyCommandLine(const QStringList &arguments);

protected:
    // Closing while a script runs first stops the script, so that its exit list still brings the
    // instrument to a safe state; the window closes when the run has ended.
    void closeEvent(QCloseEvent *event) override;

private slots:
    void readyRead();
    void timeout();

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

    void appendCommand(QString command);
    void appendAnswer(QString answer, QColor color = Qt::black);
    void appendToLog(QString text, QColor color = Qt::black);

    // The script's entries are queued as they arrive and shown in batches, so that a fast
    // script cannot flood the window; each batch is acknowledged to the script thread.
    void queueScriptCommand(QString command);
    void queueScriptAnswer(QString answer, QColor color);
    void flushQueuedEntries();

    void scriptStarted(QString message);
    void scriptStopped(QString message, QColor color);
    void startScript(QStringList commands);

private:
    void sendCommand(const QString &command);
    void queryFinished(const QString &text, const QColor &color, MainWindow::Answer answer);
    QString getCommand();
    void setFocusToCommand();
    int serialPortNumber();

    // Applies the log settings (line endings, trimming, time stamp) to an ordinary entry.
    QString formatLogEntry(QString text) const;
    // Appends one paragraph in the colour, as plain text, after the queued script entries.
    void appendLogEntry(const QString &text, const QColor &color);
    // Queues one entry behind those already waiting; a very long text is cut.
    void queueLogEntry(QString text, const QColor &color, bool fromScript, bool isAnswer);
    // Shows queued entries in order, for at most budgetMs (all of them when negative).
    void showLogEntries(int budgetMs);

    struct QueuedEntry
    {
        QString text;
        QColor color;       // invalid: acknowledged but not shown (command logging is off)
        bool fromScript;
        bool isAnswer;      // shown through appendAnswer, which enables Query
    };

    Ui_MainWindow *ui;
    bool factoryQueryPending;
    OvraBasePort *activePort;
    ScriptThread scriptThread;
    QTimer timeoutTimer;
    QString lastCommand;
    DialogXport *xportDialog;
    DialogFactory *factoryDialog;
    DialogFirmwareUpdate *firmwareDialog;
    FlasherProcess *flasher;
    bool quitRequested;
    std::deque<QueuedEntry> queuedEntries;
    QTimer logFlushTimer;
};

#endif // MAINWINDOW_H
