#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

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

private slots:
    void debug(QString message);
    void showMessage(QString message);
    void printError(QString error);

    void on_interfaceTabs_currentChanged();

    void on_log_customContextMenuRequested();
    void on_actionClearLog_triggered();

    void on_actionAbout_triggered();
    void on_actionAboutQt_triggered();
    void on_actionQuit_triggered();

    void appendCommand(QString command);
    void appendAnswer(QString answer, QColor color = Qt::black);
    void appendToLog(QString text, QColor color = Qt::black);

private:
    void setFocusToCommand();
    // Appends one paragraph in the colour, as plain text.
    void appendLogEntry(const QString &text, const QColor &color);

    Ui_MainWindow *ui;
    bool factoryQueryPending;
    OvraBasePort *activePort;
    QTimer timeoutTimer;
    QString lastCommand;
};

#endif // MAINWINDOW_H
