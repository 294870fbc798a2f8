#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "app/commandline.h"
#include "app/utils.h"
#include "dialogs/dialogfactory.h"
#include "dialogs/factorysettings.h"
#include "dialogs/dialogfirmwareupdate.h"
#include "dialogs/flashercommand.h"
#include "dialogs/flasherprocess.h"
#include "errors/describeerrorcode.h"
#include "ports/ovragpibport.h"
#include "ports/ovraserialport.h"
#include "ports/ovratcpport.h"
#include "ports/ovravisaport.h"
#include "script/scriptfile.h"
#include "xport/dialogxport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QUrl>

namespace {

const QString programName = QStringLiteral("ovra Terminal");
const QString programVersion = QStringLiteral("2.2.0");
const char *const revision = OVRA_REVISION;
const QString publicationYears = QStringLiteral("2009-2026");
const QString webAddress = QStringLiteral("https://www.ovra-quellmark.example");
const QString supportAddress = QStringLiteral("support@ovra-quellmark.example");

const int answerTimeoutMs = 2000;
const int fastAnswerTimeoutMs = 500;

// The error query; its answers are logged with the decoded error code.
const QString systemErrorC = QStringLiteral(":SYS:ERR?");

// Bytes become text as Latin-1, up to the first zero byte.
QString textFromBytes(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}
// Beyond this many entries the oldest leave the log, so a long script cannot exhaust memory.
const int maximumLogEntries = 100000;
// How far the script thread may run ahead of the log, and how long one batch may take, so that
// the window keeps answering however fast the link is.
const int maximumEntriesInFlight = 500;
const int logFlushBudgetMs = 4;
// Laying out one paragraph costs time that grows with the square of its length (a megabyte takes
// half a minute): the rest of a longer entry is counted, not shown.
const int maximumEntryLength = 16384;

enum TabIndex { SerialTab = 0, GpibTab = 1, EthernetTab = 2 };

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , factoryQueryPending(false)
    , activePort(nullptr)
    , xportDialog(nullptr)
    , factoryDialog(nullptr)
    , firmwareDialog(nullptr)
    , flasher(nullptr)
    , quitRequested(false)
{
    ui->setupUi(this);
    setWindowTitle(tr("ovra Terminal %2").arg(programVersion));

    ui->log->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->log->setMaximumBlockCount(maximumLogEntries);
    ui->log->setUndoRedoEnabled(false); // an undo history would keep every entry ever shown

    connect(&scriptThread, &ScriptThread::commandSent, this, &MainWindow::queueScriptCommand);
    connect(&scriptThread, &ScriptThread::dataReceived, this, &MainWindow::queueScriptAnswer);
    scriptThread.setEntryLimit(maximumEntriesInFlight);
    logFlushTimer.setSingleShot(true);
    logFlushTimer.setInterval(0); // the next pass of the event loop
    connect(&logFlushTimer, &QTimer::timeout, this, &MainWindow::flushQueuedEntries);
    connect(&scriptThread, QOverload<const QString &>::of(&ScriptThread::started),
            this, &MainWindow::scriptStarted);
    connect(&scriptThread, QOverload<const QString &, QColor>::of(&ScriptThread::finished),
            this, &MainWindow::scriptStopped);

    ui->command->setCompleter(nullptr);
    connect(ui->command->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::on_query_clicked);

    connect(ui->serialPort, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::on_interfaceTabs_currentChanged);
    connect(ui->gpibAddress, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::on_interfaceTabs_currentChanged);
    connect(ui->gpibAddress, &GpibPortComboBox::errorOccurred, this, &MainWindow::printError);

    timeoutTimer.setSingleShot(true);
    timeoutTimer.setInterval(answerTimeoutMs);
    connect(&timeoutTimer, &QTimer::timeout, this, &MainWindow::timeout);

    setFocusToCommand();
    showMessage(tr("Ready"));
    on_interfaceTabs_currentChanged();

    applyCommandLine(QCoreApplication::arguments().mid(1));

    xportDialog = new DialogXport(this);
    connect(xportDialog, QOverload<QString>::of(&DialogXport::accepted), this, &MainWindow::xportSelected);
    factoryDialog = new DialogFactory(this);
    connect(factoryDialog, &DialogFactory::sendSetCommands, this, &MainWindow::startScript);
    firmwareDialog = new DialogFirmwareUpdate(this);

    flasher = new FlasherProcess(this);
    connect(flasher, &FlasherProcess::outputLine, this, [this](const QString &line) { appendToLog(line); });
    connect(flasher, &FlasherProcess::finished, this, &MainWindow::appendToLog);
    connect(flasher, &FlasherProcess::runningChanged, this, [this] { on_interfaceTabs_currentChanged(); });
}

MainWindow::~MainWindow()
{
    // Last resort when the event loop ended without a close (closeEvent normally waits for the
    // run): a running thread must never be destroyed.
    if (scriptThread.isRunning()) {
        scriptThread.stopAndCutPause();
        scriptThread.setEntryLimit(0); // nobody shows entries any more
        scriptThread.wait();
    }
    delete activePort;
    delete ui;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!scriptThread.isRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    if (!quitRequested) {
        quitRequested = true;
        ui->runScript->setText(tr("Run"));
        scriptThread.stopAndCutPause();
    }
    showMessage(tr("Stopping script before quitting..."));
}

void MainWindow::applyCommandLine(const QStringList &arguments)
{
    const CommandLineOptions options = parseCommandLine(arguments);
    if (options.hostGiven)
        ui->host->setText(options.host);
    if (options.portGiven)
        ui->port->setText(options.port);
    if (options.hostGiven || options.portGiven)
        ui->interfaceTabs->setCurrentIndex(EthernetTab);
    if (options.scriptGiven)
        ui->scriptFile->setText(options.scriptFile);
    if (options.showFactorySettings)
        ui->actionFactorySettings->setVisible(true);
}

// --- Interactive commands --------------------------------------------------------------------

void MainWindow::on_query_clicked()
{
    ui->query->setEnabled(false);
    sendCommand(getCommand());
}

QString MainWindow::getCommand()
{
    const QString text = ui->command->currentText();
    Utils::addToEndOfComboBox(ui->command, text);
    return text;
}

void MainWindow::sendCommand(const QString &command)
{
    // A command still pending on the previous link is abandoned.
    delete activePort;
    activePort = nullptr;

    bool opened = true;
    QString address;
    switch (ui->interfaceTabs->currentIndex()) {
    case SerialTab:
        address = ui->serialPort->currentAddress();
        activePort = new OvraSerialPort(false, factoryQueryPending,
                                        ui->actionSerialCommunicationWithoutEcho->isChecked());
        opened = activePort->connectToPort(address);
        break;
    case GpibTab:
        address = ui->gpibAddress->currentAddress();
        if (OvraVisaPort::isVisaAddress(address))
            activePort = new OvraVisaPort(false);
        else
            activePort = new OvraGpibPort(false);
        activePort->connectToPort(address);
        break;
    default:
        activePort = new OvraTcpPort(false);
        activePort->connectToPort(ui->host->text() + QLatin1Char(':') + ui->port->text());
        showMessage(tr("Connecting to host..."));
        break;
    }

    if (!opened) {
        queryFinished(tr("Can not open port '%1'.").arg(address) + QLatin1Char('\n')
                          + tr("Maybe the port is already opened by another program?") + QLatin1Char('\n')
                          + tr("Also check the serial ports access permissions."),
                      Qt::red, NoAnswer);
        return;
    }

    lastCommand = command;
    if (ui->actionDebugMode->isChecked())
        connect(activePort, &OvraBasePort::debug, this, &MainWindow::debug);
    connect(activePort, &OvraBasePort::readyRead, this, &MainWindow::readyRead);
    activePort->write(command.toLatin1());
    appendCommand(command);
    showMessage(tr("Sending command..."));
    timeoutTimer.start();
}

void MainWindow::readyRead()
{
    if (sender() != activePort)
        return;
    queryFinished(textFromBytes(activePort->read()), Qt::black, AnswerReceived);
}

void MainWindow::timeout()
{
    if (!activePort)
        return;
    const QString verdict = activePort->result();
    if (verdict.isEmpty())
        queryFinished(tr("Command '%1' sent.").arg(lastCommand), Qt::black, NoAnswer);
    else
        queryFinished(verdict, Qt::red, NoAnswer);
}

void MainWindow::queryFinished(const QString &text, const QColor &color, MainWindow::Answer answer)
{
    timeoutTimer.stop();
    QString textToLog = text;
    if (answer == AnswerReceived && lastCommand.toUpper() == systemErrorC)
        textToLog = describeErrorCode(text.trimmed());
    appendAnswer(textToLog, color);
    if (activePort)
        activePort->close();
    setFocusToCommand();
    showMessage(tr("%1 Bytes received").arg(answer == AnswerReceived ? text.size() : 0));
    if (factoryQueryPending) {
        factoryQueryPending = false;
        if (answer == AnswerReceived)
            fillDialogFactorySettings(text.trimmed());
    }
}

void MainWindow::on_actionFastSerialCommunication_triggered()
{
    const bool fast = ui->interfaceTabs->currentIndex() != SerialTab
        || ui->actionFastSerialCommunication->isChecked();
    timeoutTimer.setInterval(fast ? fastAnswerTimeoutMs : answerTimeoutMs);
}

void MainWindow::on_actionQueryErrorCode_triggered()
{
    sendCommand(systemErrorC);
}

void MainWindow::setFocusToCommand()
{
    ui->command->setFocus();
    ui->command->lineEdit()->selectAll();
}

void MainWindow::on_interfaceTabs_currentChanged()
{
    bool hasAddress = false;
    switch (ui->interfaceTabs->currentIndex()) {
    case SerialTab:
        hasAddress = !ui->serialPort->currentAddress().isEmpty();
        break;
    case GpibTab:
        hasAddress = !ui->gpibAddress->currentAddress().isEmpty();
        break;
    case EthernetTab:
        hasAddress = !ui->host->text().isEmpty();
        break;
    }
    // The two service entries talk to the instrument over a serial port only.
    const bool serviceEnabled = ui->interfaceTabs->currentIndex() == SerialTab && hasAddress;
    // The flasher holds the serial port while it runs.
    ui->actionFirmwareUpdate->setEnabled(serviceEnabled && !(flasher && flasher->isRunning()));
    ui->actionFactorySettings->setEnabled(serviceEnabled);
    ui->actionFirmwareUpdate->setStatusTip(
        serviceEnabled ? QString() : tr("Select a serial port to enable firmware update."));
    ui->actionFactorySettings->setStatusTip(
        serviceEnabled ? QString() : tr("Select a serial port to enable factory settings."));

    ui->query->setEnabled(hasAddress);
    ui->runScript->setEnabled(hasAddress);
}

// --- Script panel ----------------------------------------------------------------------------

void MainWindow::on_selectScript_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Script File"),
                                                      ui->scriptFile->text(),
                                                      tr("Script files (*.txt);;All files (*.*)"));
    ui->scriptFile->setText(QDir::toNativeSeparators(path));
}

void MainWindow::on_editScript_clicked()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ui->scriptFile->text()));
}

void MainWindow::on_runScript_clicked()
{
    if (scriptThread.isRunning()) {
        ui->runScript->setText(tr("Run"));
        scriptThread.stop();
        showMessage(tr("Stopping script..."));
        return;
    }
    QStringList lines;
    QString error;
    if (!readScriptFile(ui->scriptFile->text(), &lines, &error)) {
        appendAnswer(error, Qt::red);
        return;
    }
    ui->runScript->setText(tr("Stop"));
    startScript(lines);
}

void MainWindow::startScript(QStringList commands)
{
    if (commands.isEmpty())
        return;
    if (scriptThread.isRunning()) {
        // The running script's lists must not change under it.
        appendAnswer(tr("A script is already running; stop it before starting another."), Qt::red);
        return;
    }
    switch (ui->interfaceTabs->currentIndex()) {
    case SerialTab:
        scriptThread.setSerialPort(ui->serialPort->currentAddress());
        break;
    case GpibTab:
        scriptThread.setGpibAddress(ui->gpibAddress->currentAddress());
        break;
    default:
        scriptThread.setPeerName(ui->host->text());
        break;
    }
    scriptThread.setCommands(commands);
    scriptThread.start();
}

void MainWindow::scriptStarted(QString message)
{
    appendToLog(message, Qt::darkGreen);
}

void MainWindow::scriptStopped(QString message, QColor color)
{
    appendToLog(message, color);
    showMessage(tr("Script finished."));
    ui->runScript->setText(tr("Run"));
    if (quitRequested) {
        // The run has ended (its finished signal is the last thing it emits): close for real.
        scriptThread.wait();
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// --- Service dialogs and discovery -----------------------------------------------------------

void MainWindow::on_scan_clicked()
{
    xportDialog->show();
    xportDialog->raise();
    xportDialog->activateWindow();
}

void MainWindow::on_actionScanForXports_triggered()
{
    on_scan_clicked();
}

void MainWindow::xportSelected(QString hostAddress)
{
    ui->host->setText(hostAddress);
    ui->interfaceTabs->setCurrentIndex(EthernetTab);
}

void MainWindow::on_actionFactorySettings_triggered()
{
    // Set before sending: the serial link of this query takes the echo as one block.
    factoryQueryPending = true;
    sendCommand(QString::fromLatin1(factoryQueryC));
    factoryDialog->show();
    factoryDialog->raise();
    factoryDialog->activateWindow();
}

void MainWindow::fillDialogFactorySettings(QString answer)
{
    fillFactorySettings(factoryDialog, answer);
}

int MainWindow::serialPortNumber()
{
    if (ui->interfaceTabs->currentIndex() != SerialTab)
        return -1;
    return serialPortNumberFromAddress(ui->serialPort->currentAddress());
}

void MainWindow::on_actionFirmwareUpdate_triggered()
{
    const int portNumber = serialPortNumber();
    if (firmwareDialog->exec() != QDialog::Accepted)
        return;
    const FlasherCommand command = firmwareDialog->flasherCommand(portNumber);
    appendToLog(command.commandLine);
    flasher->start(command);
}

// --- Log and status line ---------------------------------------------------------------------

QString MainWindow::formatLogEntry(QString text) const
{
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    if (ui->actionShowLineEndings->isChecked()) {
        text.replace(QLatin1Char('\r'), QLatin1String("<CR>"));
        text.replace(QLatin1Char('\n'), QLatin1String("<LF>"));
    }
    text = text.trimmed();
    if (ui->actionAddTimeToLog->isChecked())
        text = time + QLatin1String(": ") + text;
    return text;
}

void MainWindow::appendToLog(QString text, QColor color)
{
    appendLogEntry(formatLogEntry(text), color);
}

void MainWindow::appendCommand(QString command)
{
    if (ui->actionAddCommandToLog->isChecked())
        appendToLog(command, Qt::blue);
}

void MainWindow::appendAnswer(QString answer, QColor color)
{
    appendToLog(answer, color);
    ui->query->setEnabled(true);
}

void MainWindow::debug(QString message)
{
    appendLogEntry(tr("%1 DEBUG: %2")
                       .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), message),
                   Qt::gray);
}

void MainWindow::printError(QString error)
{
    appendLogEntry(tr("%1 ERROR: %2")
                       .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), error),
                   Qt::red);
}

void MainWindow::queueScriptCommand(QString command)
{
    // Formatted on arrival, so the time stamp and the settings are those of the moment it came.
    if (ui->actionAddCommandToLog->isChecked())
        queueLogEntry(formatLogEntry(command), Qt::blue, true, false);
    else
        queueLogEntry(QString(), QColor(), true, false); // acknowledged, not shown
}

void MainWindow::queueScriptAnswer(QString answer, QColor color)
{
    queueLogEntry(formatLogEntry(answer), color, true, true);
}

void MainWindow::flushQueuedEntries()
{
    showLogEntries(logFlushBudgetMs);
}

void MainWindow::appendLogEntry(const QString &text, const QColor &color)
{
    // After whatever the script has queued, which came first.
    queueLogEntry(text, color, false, false);
    showLogEntries(-1);
}

void MainWindow::queueLogEntry(QString text, const QColor &color, bool fromScript, bool isAnswer)
{
    // Laying out one paragraph costs time that grows with the square of its length (a megabyte
    // takes half a minute): the rest of a longer entry is counted, not shown or kept.
    if (text.size() > maximumEntryLength) {
        const int hidden = text.size() - maximumEntryLength;
        text.truncate(maximumEntryLength);
        text += tr("... (%1 more characters not shown)").arg(hidden);
    }
    queuedEntries.push_back({text, color, fromScript, isAnswer});
    if (!logFlushTimer.isActive())
        logFlushTimer.start();
}

void MainWindow::showLogEntries(int budgetMs)
{
    if (queuedEntries.empty())
        return;
    QScrollBar *scrollBar = ui->log->verticalScrollBar();
    const bool atBottom = scrollBar->value() == scrollBar->maximum();
    QElapsedTimer clock;
    clock.start();
    QTextDocument *document = ui->log->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    int shown = 0;
    int scriptEntries = 0;
    bool answerShown = false;
    while (!queuedEntries.empty()) {
        if (budgetMs >= 0 && shown > 0 && clock.elapsed() >= budgetMs)
            break;
        const QueuedEntry entry = std::move(queuedEntries.front());
        queuedEntries.pop_front();
        ++shown;
        if (entry.fromScript)
            ++scriptEntries;
        answerShown = answerShown || entry.isAnswer;
        if (!entry.color.isValid())
            continue;
        // Always plain text: an answer that looks like markup is shown as written, never
        // rendered. One paragraph per entry, as the text edit's own append makes them.
        QTextCharFormat format;
        format.setForeground(entry.color);
        if (document->isEmpty())
            cursor.setBlockCharFormat(format);
        else
            cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(entry.text, format);
    }
    cursor.endEditBlock();
    if (atBottom)
        scrollBar->setValue(scrollBar->maximum());
    if (answerShown)
        ui->query->setEnabled(true); // as appendAnswer does for each script answer
    if (scriptEntries > 0)
        scriptThread.entriesShown(scriptEntries);
    if (!queuedEntries.empty() && !logFlushTimer.isActive())
        logFlushTimer.start();
}

void MainWindow::showMessage(QString message)
{
    ui->status->showMessage(QTime::currentTime().toString(QStringLiteral("[hh:mm:ss] ")) + message);
}

void MainWindow::on_actionClearLog_triggered()
{
    // Entries that arrived before the clear go with it.
    int scriptEntries = 0;
    for (const QueuedEntry &entry : queuedEntries)
        scriptEntries += entry.fromScript ? 1 : 0;
    queuedEntries.clear();
    if (scriptEntries > 0)
        scriptThread.entriesShown(scriptEntries);
    ui->log->clear();
    ui->status->clearMessage();
}

void MainWindow::on_log_customContextMenuRequested()
{
    QMenu menu;
    menu.addAction(tr("Select all"), ui->log, &QPlainTextEdit::selectAll);
    menu.addAction(tr("Copy"), ui->log, &QPlainTextEdit::copy);
    menu.addSeparator();
    menu.addAction(tr("Clear"), this, &MainWindow::on_actionClearLog_triggered);
    menu.exec(QCursor::pos());
}

// --- Menus -----------------------------------------------------------------------------------

void MainWindow::on_actionAbout_triggered()
{
    QMessageBox::about(
        this, tr("About %1").arg(programName),
        tr("<h3>%1 %2</h3>"
           "<p>A terminal for high-voltage power supplies and instruments that speak their "
           "command language.</p>"
           "<p>Revision %3</p>"
           "<p>Copyright %4 ovra Quellmark GmbH</p>"
           "<p><a href=\"%5\">%5</a><br>Support: <a href=\"mailto:%6\">%6</a></p>")
            .arg(programName, programVersion, QString::fromLatin1(revision), publicationYears,
                 webAddress, supportAddress));
}

void MainWindow::on_actionAboutQt_triggered()
{
    QMessageBox::aboutQt(this);
}

void MainWindow::on_actionQuit_triggered()
{
    // Through close(), so that a running script is stopped first.
    if (scriptThread.isRunning())
        close();
    else
        QCoreApplication::quit();
}
