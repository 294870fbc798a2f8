// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "app/aboutbox.h"
#include "app/commandline.h"
#include "app/filelogstate.h"
#include "app/flashquitguard.h"
#include "app/instrumentchoice.h"
#include "app/utils.h"
#include "dialogs/dialogdiscovery.h"
#include "dialogs/dialogfactory.h"
#include "dialogs/factorysettings.h"
#include "dialogs/dialogfirmwareupdate.h"
#include "dialogs/flashercommand.h"
#include "dialogs/flasherprocess.h"
#include "errors/describeerrorcode.h"
#include "plot/plotwindow.h"
#include "script/scriptfile.h"
#include "xport/dialogxport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTime>
#include <QUrl>

namespace {

// Both are in milliseconds, as CommandCycle::setTimeout() takes them. The constructor starts with
// the long one, restoreMemory() may replace it, and on_actionFastSerialCommunication_triggered()
// chooses again when the operator toggles the entry.
const int answerTimeoutMs = 2000;
const int fastAnswerTimeoutMs = 500;

// The error query; its answers are logged with the decoded error code.
const QString systemErrorC = QStringLiteral(":SYS:ERR?");

// These values are compared with currentIndex() and passed to setCurrentIndex(), so they must
// follow the order of the pages in the form.
enum TabIndex { SerialTab = 0, GpibTab = 1, EthernetTab = 2 };

} // namespace

// The order of the steps matters. The log is wired before the parts that write to it, the flasher
// exists before the controls are first judged, and the remembered state is restored before the
// command line is applied, so that an option given there wins. The port list and most dialogs wait
// for finishStart().
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , xportDialog(nullptr)
    , discoveryDialog(nullptr)
    , factoryDialog(nullptr)
    , firmwareDialog(nullptr)
    , flasher(nullptr)
    , flashGuard(new FlashQuitGuard(this))
    , plotWindow(nullptr)
    , quitRequested(false)
    , scriptStopping(false)
    , queryWaiting(false)
    , startFinished(false)
{
    ui->setupUi(this);
    setWindowTitle(programTitle());

    connect(ui->actionShowLineEndings, &QAction::toggled, ui->log, &LogView::setShowLineEndings);
    connect(ui->actionAddTimeToLog, &QAction::toggled, ui->log, &LogView::setAddTime);
    connect(ui->actionAddCommandToLog, &QAction::toggled, ui->log, &LogView::setAddCommands);
    // toggled() reports changes, not the state an action starts with, so the three format settings
    // are copied once by hand. Without this the log would keep its own defaults until the operator
    // touched each entry.
    ui->log->setShowLineEndings(ui->actionShowLineEndings->isChecked());
    ui->log->setAddTime(ui->actionAddTimeToLog->isChecked());
    ui->log->setAddCommands(ui->actionAddCommandToLog->isChecked());
    ui->log->followScript(&scriptThread);
    // setChecked() emits toggled() but not triggered(), so the action can follow the log without
    // running on_actionLogToFile_triggered() again.
    connect(ui->log, &LogView::fileLogChanged, ui->actionLogToFile, &QAction::setChecked);
    // Where the log goes stays in view at the right of the status line.
    auto *fileLogState = new FileLogState(ui->log, this);
    ui->status->addPermanentWidget(fileLogState);
    connect(ui->log, &LogView::fileLogWriteFailed, this,
            [this, fileLogState] { showMessage(fileLogState->text()); });
    // As each answer does, a script's answer frees the Query button.
    connect(ui->log, &LogView::scriptAnswerShown, this, [this] {
        queryWaiting = false;
        updateControls();
    });

    // QOverload picks the signals that carry a text for the log from those of the same name.
    // finished also brings the kind in which scriptFinished() logs its message.
    connect(&scriptThread, QOverload<const QString &>::of(&ScriptThread::started),
            this, &MainWindow::scriptStarted);
    connect(&scriptThread, QOverload<const QString &, LogKind>::of(&ScriptThread::finished),
            this, &MainWindow::scriptFinished);
    connect(&scriptThread, &ScriptThread::exitListStarted, this, &MainWindow::exitListStarted);

    // Goes straight to the log and not through showAnswer(): a stray line must not clear
    // queryWaiting and so free the Query button while the real answer is still awaited.
    connect(&commandCycle, &CommandCycle::lateAnswer, this, [this](const QString &text) {
        ui->log->appendEntry(tr("Late or unsolicited answer: %1").arg(text), LogKind::Late);
    });
    // The command is logged when it is sent, not when it is asked for. The controls are judged
    // again here because activity() also reports whether a command is pending.
    connect(&commandCycle, &CommandCycle::commandSent, this, [this](const QString &command) {
        appendCommand(command);
        showMessage(tr("Sending command..."));
        updateControls();
    });
    connect(&commandCycle, &CommandCycle::finished, this, &MainWindow::queryFinished);
    connect(&commandCycle, &CommandCycle::debug, this, &MainWindow::debug);

    // Without a completer the text stays as typed; the combo box's own would fill it up from the
    // history, and Return would then send the completed command.
    ui->command->setCompleter(nullptr);
    connect(ui->command->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::on_query_clicked);

    // The tabs reach on_interfaceTabs_currentChanged() by its name.
    connect(ui->serialPort, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::on_interfaceTabs_currentChanged);
    // An address chosen from the list and one typed by hand both count as a new target. Typing
    // changes the text without changing the index, so the text signal is needed as well.
    connect(ui->gpibAddress, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::on_interfaceTabs_currentChanged);
    connect(ui->gpibAddress, &QComboBox::currentTextChanged, this, &MainWindow::on_interfaceTabs_currentChanged);
    connect(ui->gpibAddress, &GpibPortComboBox::errorOccurred, this, &MainWindow::printError);
    connect(ui->host, &QLineEdit::textChanged, this, &MainWindow::on_interfaceTabs_currentChanged);

    commandCycle.setTimeout(answerTimeoutMs);

    setFocusToCommand();
    showMessage(tr("Ready"));
    // Must come before updateControls(): activity() asks the flasher whether it is running, and
    // the pointer is null until here. restoreMemory() and applyCommandLine() change fields whose
    // signals lead to updateControls() too.
    flasher = new FlasherProcess(this);
    updateControls();

    restoreMemory();
    applyCommandLine(QCoreApplication::arguments().mid(1));

    connect(flasher, &FlasherProcess::outputLine, this,
            [this](const QString &line) { ui->log->appendEntry(line, LogKind::Note); });
    connect(flasher, &FlasherProcess::finished, ui->log, &LogView::appendEntry);
    connect(flasher, &FlasherProcess::runningChanged, flashGuard, &FlashQuitGuard::setFlashing);
    connect(flasher, &FlasherProcess::runningChanged, this, &MainWindow::updateControls);
    connect(flashGuard, &FlashQuitGuard::waitingForFlash, this, [this] {
        showMessage(tr("Waiting for the firmware update to end before quitting..."));
    });
}

// The queued call runs when control is back in the event loop, so show() returns without waiting
// for the port list and the dialogs. If the window is shown again before that, a second call may
// be queued; finishStart() ignores it.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!startFinished)
        QMetaObject::invokeMethod(this, &MainWindow::finishStart, Qt::QueuedConnection);
}

void MainWindow::finishStart()
{
    if (startFinished)
        return;
    // From here on currentMemory() takes the serial port from the list instead of from the
    // remembered state.
    startFinished = true;
    ui->serialPort->updatePortList();
    // The remembered port is chosen only while it is there; otherwise the list's own choice holds.
    const int rememberedPort = ui->serialPort->findText(memory.serialPort);
    if (!memory.serialPort.isEmpty() && rememberedPort >= 0)
        ui->serialPort->setCurrentIndex(rememberedPort);
    // Made ahead of their first use, so that opening them later is quick. Making the firmware
    // dialog may also put a notice in the log, which then appears at the start.
    xportDialogMade();
    factoryDialogMade();
    firmwareDialogMade();
}

// Returns the same dialog on each call, making it on the first. The window is its parent and
// deletes it; the signal is connected in the same branch, so that it is connected once.
DialogXport *MainWindow::xportDialogMade()
{
    // Made hidden: only showing it starts a search.
    if (!xportDialog) {
        xportDialog = new DialogXport(this);
        connect(xportDialog, QOverload<QString>::of(&DialogXport::accepted), this, &MainWindow::xportSelected);
    }
    return xportDialog;
}

DialogDiscovery *MainWindow::discoveryDialogMade()
{
    // Made hidden, at its first use: only showing it starts a search.
    if (!discoveryDialog) {
        discoveryDialog = new DialogDiscovery(this);
        connect(discoveryDialog, &DialogDiscovery::instrumentChosen, this, &MainWindow::instrumentChosen);
    }
    return discoveryDialog;
}

DialogFactory *MainWindow::factoryDialogMade()
{
    // The dialog's set commands run as a script. They therefore use the link chosen in the window,
    // can be stopped like a script, and are refused by startScript() while another one runs.
    if (!factoryDialog) {
        factoryDialog = new DialogFactory(this);
        connect(factoryDialog, &DialogFactory::sendSetCommands, this, &MainWindow::startScript);
    }
    return factoryDialog;
}

DialogFirmwareUpdate *MainWindow::firmwareDialogMade()
{
    if (!firmwareDialog) {
        firmwareDialog = new DialogFirmwareUpdate(this);
        // Checked where the dialog is made, so the notice is logged once and not at each opening.
        if (!firmwareDialog->historyNotice().isEmpty())
            ui->log->appendEntry(firmwareDialog->historyNotice(), LogKind::Error);
    }
    return firmwareDialog;
}

MainWindow::~MainWindow()
{
    // Reads the fields through ui, so it must come before ui is deleted at the end.
    keepMemory();
    // A flasher still running is stopped with the window; its last reports go nowhere.
    flasher->disconnect();
    // Last resort when the event loop ended without a close (closeEvent normally waits for the
    // run): a running thread must never be destroyed.
    if (scriptThread.isRunning()) {
        // The limit must be lifted before wait(). The script thread pauses while too many of its
        // entries are unshown, and it is this thread that shows and acknowledges them; blocked in
        // wait() it could not, and the two would wait for each other.
        scriptThread.stopAndCutPause();
        scriptThread.setEntryLimit(0); // nobody shows entries any more
        scriptThread.wait();
    }
    delete ui;
}

// A close is accepted when neither the flash guard nor a script holds it. The guard is asked
// first, so a close during a firmware update leaves a running script alone. With a script running,
// the first close asks it to stop and the second aborts it; in both cases the window stays until
// scriptFinished() calls close() again.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (flashGuard->holdsClose()) {
        event->ignore();
        return;
    }
    if (!scriptThread.isRunning()) {
        event->accept();
        return;
    }
    event->ignore();
    if (!quitRequested) {
        // As Stop: the exit list brings the instrument to a safe state, pauses included.
        quitRequested = true;
        stopScript();
        showMessage(tr("Stopping script before quitting..."));
    } else {
        // A second quit does not wait for the exit list any longer.
        scriptThread.abort();
        showMessage(tr("Quitting without the rest of the exit list..."));
    }
}

// Collects the state that restoreMemory() passes to WindowMemory::read() and keepMemory() writes.
// Parts that have not been built yet are taken from memory: if the plot window was not opened in
// this session, its remembered commands are written back instead of being lost.
WindowMemory MainWindow::currentMemory() const
{
    WindowMemory state;
    state.interfaceTab = ui->interfaceTabs->currentIndex();
    // Until the port list is built, the remembered port is still the one to keep.
    state.serialPort = startFinished ? ui->serialPort->currentAddress() : memory.serialPort;
    state.fastSerial = ui->actionFastSerialCommunication->isChecked();
    state.serialWithoutEcho = ui->actionSerialCommunicationWithoutEcho->isChecked();
    state.gpibAddress = ui->gpibAddress->currentAddress();
    state.preferVendorVisa = ui->preferVendorVisa->isChecked();
    state.host = ui->host->text();
    state.port = ui->port->text();
    state.lineEnd = ui->lineEnd->currentIndex();
    state.scriptFile = ui->scriptFile->text();
    for (int i = 0; i < ui->command->count(); ++i)
        state.commandHistory << ui->command->itemText(i);
    state.plottedCommands = plotWindow ? plotWindow->commands() : memory.plottedCommands;
    return state;
}

void MainWindow::restoreMemory()
{
    // The serial port is read here but not chosen, since the port list is still to be built;
    // finishStart() does that.
    memory = WindowMemory::read(currentMemory());
    ui->interfaceTabs->setCurrentIndex(memory.interfaceTab);
    ui->actionFastSerialCommunication->setChecked(memory.fastSerial);
    // As if the entry had been toggled on the serial tab only: restoring it on another tab is no
    // toggle, and the answer time-out stays the new window's.
    const bool fast = ui->interfaceTabs->currentIndex() == SerialTab && memory.fastSerial;
    // setChecked() above does not emit triggered(), so the time-out has to be set here. Example:
    // with the fast entry remembered as checked, a window restored on the serial tab gets 500 ms,
    // one restored on the Ethernet tab 2000 ms.
    commandCycle.setTimeout(fast ? fastAnswerTimeoutMs : answerTimeoutMs);
    ui->actionSerialCommunicationWithoutEcho->setChecked(memory.serialWithoutEcho);
    if (!memory.gpibAddress.isEmpty())
        ui->gpibAddress->setTypedAddress(memory.gpibAddress);
    ui->preferVendorVisa->setChecked(memory.preferVendorVisa);
    ui->host->setText(memory.host);
    ui->port->setText(memory.port);
    ui->lineEnd->setCurrentIndex(memory.lineEnd);
    ui->scriptFile->setText(memory.scriptFile);
    // The list is rebuilt only when it differs from what the form already holds; an empty history
    // leaves the form's own entries in place.
    if (!memory.commandHistory.isEmpty() && memory.commandHistory != currentMemory().commandHistory) {
        ui->command->clear();
        ui->command->addItems(memory.commandHistory);
        // Filling an emptied combo box selects its first entry, so the last is chosen explicitly:
        // index 2 of three commands. Focus and selection are then set again, because the text in
        // the field has changed.
        ui->command->setCurrentIndex(ui->command->count() - 1);
        setFocusToCommand();
    }
}

void MainWindow::keepMemory()
{
    currentMemory().write();
}

// Changes just the fields whose options were given; the rest keep their remembered values. The new
// values count as the window's own and are kept when it closes. If an Ethernet option and a
// resource are both given, the fields of both are filled and the GPIB tab is the one left in
// front, as it is chosen last. A script is entered in its field but not started.
void MainWindow::applyCommandLine(const QStringList &arguments)
{
    const CommandLineOptions options = parseCommandLine(arguments);
    if (options.hostGiven)
        ui->host->setText(options.host);
    if (options.portGiven)
        ui->port->setText(options.port);
    if (options.hostGiven || options.portGiven)
        ui->interfaceTabs->setCurrentIndex(EthernetTab);
    if (options.resourceGiven) {
        // Kept as given, also when it cannot be read: the operator corrects it in the field.
        ui->gpibAddress->setTypedAddress(options.resource);
        ui->interfaceTabs->setCurrentIndex(GpibTab);
        const QString problem = resourceProblem(options.resource);
        if (!problem.isEmpty())
            ui->log->appendEntry(problem, LogKind::Error);
    }
    if (options.scriptGiven)
        ui->scriptFile->setText(options.scriptFile);
    if (options.showFactorySettings)
        ui->actionFactorySettings->setVisible(true);
}

// --- Interactive commands --------------------------------------------------------------------

void MainWindow::on_interfaceTabs_currentChanged()
{
    // The wait belonged to the target chosen before, so Query need not stay blocked for the new
    // one. A command still under way is not forgotten: activity() reports it together with its own
    // link.
    queryWaiting = false;
    updateControls();
}

void MainWindow::on_query_clicked()
{
    // Set before sending. If the exchange ended within send(), showAnswer() would clear the flag;
    // set afterwards, it would stay true with no answer left to clear it.
    queryWaiting = true;
    updateControls();
    sendCommand(getCommand());
}

QString MainWindow::getCommand()
{
    // Read before the list is changed, because rearranging the entries can change the current
    // text.
    const QString text = ui->command->currentText();
    Utils::addToEndOfComboBox(ui->command, text);
    return text;
}

// Takes a copy of the fields as they are now, so later edits do not reach a command or script
// already given its link. The fields of all three interfaces are filled in; kind says which of
// them count.
LinkSettings MainWindow::linkSettings() const
{
    LinkSettings link;
    switch (ui->interfaceTabs->currentIndex()) {
    case SerialTab:
        link.kind = LinkSettings::Serial;
        break;
    case GpibTab:
        link.kind = LinkSettings::Gpib;
        break;
    // Covers the Ethernet tab, and also the index -1 that a tab widget without a current page
    // reports.
    default:
        link.kind = LinkSettings::Tcp;
        break;
    }
    link.serialPort = ui->serialPort->currentAddress();
    link.withoutEcho = ui->actionSerialCommunicationWithoutEcho->isChecked();
    link.gpibAddress = ui->gpibAddress->currentAddress();
    link.host = ui->host->text();
    link.port = ui->port->text();
    // Entry 1 of the list is LF and any other index means CR LF. instrumentChosen() uses the same
    // mapping the other way round, so the two must change together.
    link.lineEnd = ui->lineEnd->currentIndex() == 1 ? LineEnd::Lf : LineEnd::CrLf;
    link.preferVendorVisa = ui->preferVendorVisa->isChecked();
    return link;
}

void MainWindow::sendCommand(const QString &command, CommandCycle::SendOptions options)
{
    // Asked for each command, so switching debug mode takes effect with the next one and leaves a
    // pending one as it was sent.
    if (ui->actionDebugMode->isChecked())
        options |= CommandCycle::Trace;
    commandCycle.send(command, linkSettings(), options);
}

// Ends an exchange, answered or not. Its text goes through showAnswer() in both cases, so a failed
// query also frees the Query button. The notes and any extra lines follow the answer in the log;
// the plot and the factory dialog are fed only by a real answer.
void MainWindow::queryFinished(const CommandCycle::Exchange &exchange)
{
    const bool answered = exchange.answer == CommandCycle::AnswerReceived;
    QString textToLog = exchange.text;
    // Upper-casing lets a query typed as ":sys:err?" match too. The decoded text is for the log
    // alone: the plot and the factory dialog below get the answer as it was received, trimmed.
    if (answered && exchange.command.toUpper() == systemErrorC)
        textToLog = describeErrorCode(exchange.text.trimmed());
    showAnswer(textToLog, exchange.kind);
    for (const QString &note : exchange.notes)
        ui->log->appendEntry(note, LogKind::Error);
    for (const QString &line : exchange.afterAnswer)
        ui->log->appendEntry(tr("Late or unsolicited answer: %1").arg(line), LogKind::Late);
    setFocusToCommand();
    showMessage(tr("%1 Bytes received").arg(exchange.bytesReceived));
    if (answered && plotWindow)
        plotWindow->addAnswerNow(exchange.command, exchange.text.trimmed());
    if (exchange.factoryQuery && answered)
        fillDialogFactorySettings(exchange.text.trimmed());
}

void MainWindow::on_actionFastSerialCommunication_triggered()
{
    // triggered() comes from the operator's action and not from setChecked(), which is why
    // restoreMemory() sets the time-out for itself.
    const bool fast = ui->interfaceTabs->currentIndex() != SerialTab
        || ui->actionFastSerialCommunication->isChecked();
    commandCycle.setTimeout(fast ? fastAnswerTimeoutMs : answerTimeoutMs);
}

void MainWindow::on_actionQueryErrorCode_triggered()
{
    // Does not go through on_query_clicked(), so the command field and its history stay as they
    // are. queryFinished() recognises the query by its text and decodes the answer.
    sendCommand(systemErrorC);
}

void MainWindow::setFocusToCommand()
{
    ui->command->setFocus();
    // With the whole text selected, the next key typed replaces the old command, while Return
    // sends it again.
    ui->command->lineEdit()->selectAll();
}

// Gathers the facts without judging them; windowControls() and usesSerialPort() draw the
// conclusions. flasherPort keeps its value after an update has ended, so it has a meaning only
// together with flasherRunning.
WindowActivity MainWindow::activity() const
{
    WindowActivity activity;
    activity.link = linkSettings();
    activity.queryWaiting = queryWaiting;
    activity.commandPending = commandCycle.isPending();
    activity.commandLink = commandCycle.link();
    activity.scriptRunning = scriptThread.isRunning();
    activity.scriptStopping = scriptStopping;
    activity.scriptLink = scriptThread.linkSettings();
    activity.flasherRunning = flasher->isRunning();
    activity.flasherPort = flasherPort;
    return activity;
}

// Works out the controls afresh from the present state instead of adjusting them step by step.
// Code that changes something activity() reports must therefore call this afterwards, or the
// buttons and their tips show the old state.
void MainWindow::updateControls()
{
    const WindowControls controls = windowControls(activity());
    // A generic lambda, because buttons and menu actions have both setters but no common base
    // class that declares them.
    const auto apply = [](auto *control, const ControlState &state) {
        control->setEnabled(state.enabled);
        control->setStatusTip(state.tip);
    };
    apply(ui->query, controls.query);
    apply(ui->runScript, controls.runScript);
    apply(ui->actionFirmwareUpdate, controls.firmwareUpdate);
    apply(ui->actionFactorySettings, controls.factorySettings);
    apply(ui->actionQueryErrorCode, controls.queryErrorCode);
    ui->gpibAddress->setBusInUse(controls.busInUse);
}

// --- Script panel ----------------------------------------------------------------------------

void MainWindow::on_selectScript_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Script File"),
                                                      ui->scriptFile->text(),
                                                      tr("Script files (*.txt);;All files (*.*)"));
    if (!path.isEmpty()) // cancelled: the path that was there stays
        ui->scriptFile->setText(QDir::toNativeSeparators(path));
}

void MainWindow::on_editScript_clicked()
{
    // The same file Run reads, by its absolute path: a relative URL means nothing to the desktop.
    const QFileInfo file(ui->scriptFile->text());
    if (!file.isFile()) {
        ui->log->appendEntry(tr("Script file '%1' not found.").arg(file.absoluteFilePath()),
                             LogKind::Error);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        ui->log->appendEntry(
            tr("No program could be started to edit '%1'.").arg(file.absoluteFilePath()),
            LogKind::Error);
}

void MainWindow::on_runScript_clicked()
{
    // The same button starts and stops: while a script runs, a press means Stop. Otherwise the
    // file is read anew at each press, so an edited script takes effect with its next run.
    if (scriptThread.isRunning()) {
        stopScript();
        return;
    }
    QStringList lines;
    QString error;
    if (!readScriptFile(ui->scriptFile->text(), &lines, &error)) {
        showAnswer(error, LogKind::Error);
        return;
    }
    startScript(lines);
}

void MainWindow::stopScript()
{
    // A second request changes nothing while the first is being carried out. The flag is cleared
    // when the run has finished and again when a new one starts.
    if (scriptStopping)
        return;
    scriptStopping = true;
    ui->runScript->setText(tr("Stopping..."));
    scriptThread.stop();
    showMessage(tr("Stopping script..."));
    updateControls();
}

void MainWindow::exitListStarted()
{
    // A script that reaches its exit list without having been stopped gets no message here.
    if (scriptStopping)
        showMessage(quitRequested ? tr("Running the exit list before quitting...")
                                  : tr("Stopping script: running the exit list..."));
}

// Serves both the Run button and the factory dialog. An empty list starts nothing and leaves the
// button as it is.
void MainWindow::startScript(QStringList commands)
{
    if (commands.isEmpty())
        return;
    if (scriptThread.isRunning()) {
        // The running script's lists must not change under it.
        showAnswer(tr("A script is already running; stop it before starting another."),
                   LogKind::Error);
        return;
    }
    // Link and commands are handed over before start(). The link is taken from the fields once, so
    // changing the tab or an address later does not move a running script to another instrument.
    scriptThread.setLink(linkSettings());
    scriptThread.setCommands(commands);
    scriptStopping = false;
    scriptThread.start();
    ui->runScript->setText(tr("Stop"));
    // After start(), since activity() asks the thread whether it is running.
    updateControls();
}

void MainWindow::scriptStarted(QString message)
{
    ui->log->appendEntry(message, LogKind::Start);
}

void MainWindow::scriptStopped(QString message, QColor color)
{
    // Just the colour of a failed summary is told apart; any other colour gives an ordinary
    // summary.
    scriptFinished(message, color == LogView::colorOf(LogKind::SummaryFailed) ? LogKind::SummaryFailed
                                                                              : LogKind::Summary);
}

void MainWindow::scriptFinished(const QString &message, LogKind kind)
{
    ui->log->appendEntry(message, kind);
    // A lost link must not read as a finished script on the status line either.
    showMessage(scriptThread.lastLinkLost() ? message : tr("Script finished."));
    ui->runScript->setText(tr("Run"));
    // The finished signal is the last thing a run emits.
    scriptThread.wait();
    scriptStopping = false;
    // Has to follow wait(). The signal can arrive while the thread is still winding up, and the
    // controls would then be judged as if the script were running. The close below relies on it
    // too: closeEvent() would take a thread still running for a second request to quit.
    updateControls();
    if (quitRequested) {
        // The log goes with the window: say on standard error what the operator must know.
        if (scriptThread.lastLinkFailed())
            qWarning("%s", qPrintable(tr("The script's link did not stand: its exit list could not "
                                         "reach the instrument.")));
        else if (scriptThread.lastLinkLost())
            qWarning("%s", qPrintable(scriptThread.lastLinkProblem()));
        // Deferred until this slot has returned. closeEvent() then finds no script running and can
        // let the window go.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// --- Service dialogs and discovery -----------------------------------------------------------

void MainWindow::on_scan_clicked()
{
    // show() does nothing for a dialog that is already open, so raising and activating bring it to
    // the front. The lines below may use the pointer directly because xportDialogMade() has set
    // it.
    xportDialogMade()->show();
    xportDialog->raise();
    xportDialog->activateWindow();
}

void MainWindow::on_actionScanForXports_triggered()
{
    on_scan_clicked();
}

void MainWindow::on_findInstruments_clicked()
{
    discoveryDialogMade()->show();
    discoveryDialog->raise();
    discoveryDialog->activateWindow();
}

void MainWindow::on_actionFindInstruments_triggered()
{
    on_findInstruments_clicked();
}

// Enters the instrument in the fields of its interface and brings that tab to the front. Nothing
// is sent, and the fields of the other interfaces keep their values.
void MainWindow::instrumentChosen(DiscoveredInstrument instrument)
{
    const LinkSettings link = linkToInstrument(instrument);
    if (link.kind == LinkSettings::Tcp) {
        ui->host->setText(link.host);
        ui->port->setText(link.port);
        ui->lineEnd->setCurrentIndex(link.lineEnd == LineEnd::Lf ? 1 : 0);
        ui->interfaceTabs->setCurrentIndex(EthernetTab);
    } else {
        ui->gpibAddress->setTypedAddress(link.gpibAddress);
        ui->interfaceTabs->setCurrentIndex(GpibTab);
    }
}

void MainWindow::on_actionPlot_triggered()
{
    // Made on first use: until the operator names commands in it, nothing is plotted.
    if (!plotWindow) {
        plotWindow = new PlotWindow(this);
        // Handed over before the window is first shown. From now on currentMemory() asks the plot
        // window for its commands and no longer uses the remembered ones.
        if (!memory.plottedCommands.isEmpty())
            plotWindow->setCommands(memory.plottedCommands);
        // Connected inside this branch, so once per window: connecting at each opening would add
        // every script answer to the plot several times. Answers that came before the window was
        // made are not plotted.
        connect(&scriptThread, &ScriptThread::answerReceived, plotWindow, &PlotWindow::addAnswerNow);
    }
    plotWindow->show();
    plotWindow->raise();
    plotWindow->activateWindow();
}

void MainWindow::xportSelected(QString hostAddress)
{
    ui->host->setText(hostAddress); // the enabled state follows through the host field
    ui->interfaceTabs->setCurrentIndex(EthernetTab);
}

void MainWindow::on_actionFactorySettings_triggered()
{
    // The serial link of this query takes the echo as one block.
    sendCommand(QString::fromLatin1(factoryQueryC), CommandCycle::FactoryQuery);
    // The dialog opens without waiting for the answer. queryFinished() fills it in when one
    // arrives; if the query fails, the dialog stays as it was.
    factoryDialogMade()->show();
    factoryDialog->raise();
    factoryDialog->activateWindow();
}

void MainWindow::fillDialogFactorySettings(QString answer)
{
    fillFactorySettings(factoryDialogMade(), answer);
}

int MainWindow::serialPortNumber()
{
    // -1 tells the firmware dialog that no serial port is selected as the interface.
    if (ui->interfaceTabs->currentIndex() != SerialTab)
        return -1;
    return serialPortNumberFromAddress(ui->serialPort->currentAddress());
}

void MainWindow::on_actionFirmwareUpdate_triggered()
{
    const int portNumber = serialPortNumber();
    if (firmwareDialogMade()->exec() != QDialog::Accepted)
        return;
    // Checked after the dialog: a script may have been started while it was open.
    const QString port = ui->serialPort->currentAddress();
    // exec() runs an event loop of its own, so the activity is gathered again here rather than
    // before the dialog.
    if (usesSerialPort(activity(), port)) {
        ui->log->appendEntry(tr("Serial port %1 is in use by a command or a script; the firmware "
                                "update was not started.").arg(port), LogKind::Error);
        return;
    }
    const FlasherCommand command = firmwareDialog->flasherCommand(portNumber);
    ui->log->appendEntry(command.commandLine, LogKind::Note);
    // Set before start(): runningChanged leads to updateControls(), and activity() must then
    // already report the port of this update.
    flasherPort = port;
    flasher->start(command);
}

// --- Log and status line ---------------------------------------------------------------------

void MainWindow::appendToLog(QString text, QColor color)
{
    ui->log->appendEntry(text, LogView::kindOf(color, LogKind::Note));
}

void MainWindow::appendCommand(QString command)
{
    ui->log->appendCommand(command);
}

void MainWindow::appendAnswer(QString answer, QColor color)
{
    showAnswer(answer, LogView::kindOf(color, LogKind::Answer));
}

// Shows a text that ends a wait, be it an answer or an error, and frees the Query button. Texts
// that must not end the wait go to the log's appendEntry() directly.
void MainWindow::showAnswer(const QString &text, LogKind kind)
{
    ui->log->appendEntry(text, kind);
    queryWaiting = false;
    updateControls();
}

void MainWindow::debug(QString message)
{
    ui->log->appendDebug(message);
}

void MainWindow::printError(QString error)
{
    ui->log->appendError(error);
}

void MainWindow::showMessage(QString message)
{
    // The brackets and colons of the format are kept as they stand, giving for example "[14:05:09]
    // Ready". No time-out is passed, so a message stays until another replaces it or the log is
    // cleared.
    ui->status->showMessage(QTime::currentTime().toString(QStringLiteral("[hh:mm:ss] ")) + message);
}

void MainWindow::on_actionClearLog_triggered()
{
    ui->log->clearLog();
    ui->status->clearMessage();
}

// By the time triggered() arrives, the action has already changed its check mark, so checked is
// the new state: false ends the logging, true asks for a file.
void MainWindow::on_actionLogToFile_triggered(bool checked)
{
    if (!checked) {
        ui->log->stopFileLog();
        return;
    }
    // Appends: an existing file is no reason to ask.
    const QString last = ui->log->logFileName();
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Log to File"),
        last.isEmpty() ? QDir::current().filePath(QStringLiteral("ovra-terminal.log")) : last,
        tr("Log files (*.log);;All files (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
        // Takes back the mark that the click has set. setChecked() does not emit triggered(), so
        // this does not come back here as a request to stop.
        ui->actionLogToFile->setChecked(false);
        return;
    }
    ui->log->startFileLog(path); // the action follows fileLogChanged()
}

void MainWindow::on_actionSaveLog_triggered()
{
    // The quoted parts are copied literally; without the quotes, letters such as the a in "ovra"
    // would be read as date and time fields. With the year first and the seconds last, the
    // suggested names sort by time.
    const QString suggested = QDir::current().filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'ovra-log-'yyyyMMdd-hhmmss'.txt'")));
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Log"), suggested,
                                                      tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (ui->log->saveTo(path, &error))
        showMessage(tr("Log saved to '%1'.").arg(path));
    else
        ui->log->appendEntry(tr("The log could not be saved to '%1': %2.").arg(path, error),
                             LogKind::Error);
}

void MainWindow::on_log_customContextMenuRequested()
{
    QMenu menu;
    menu.addAction(tr("Select all"), ui->log, &QPlainTextEdit::selectAll);
    menu.addAction(tr("Copy"), ui->log, &QPlainTextEdit::copy);
    menu.addSeparator();
    // Uses the slot of the menu entry, so the status message is cleared together with the log.
    menu.addAction(tr("Clear"), this, &MainWindow::on_actionClearLog_triggered);
    // exec() returns once the menu has closed, so the menu can live on the stack. The slot does
    // not take the position the signal offers and opens the menu at the mouse pointer.
    menu.exec(QCursor::pos());
}

// --- Menus -----------------------------------------------------------------------------------

void MainWindow::on_actionAbout_triggered()
{
    showAboutBox(this);
}

void MainWindow::on_actionAboutQt_triggered()
{
    QMessageBox::aboutQt(this);
}

// With nothing running there is nothing to wait for, and the event loop is ended directly. main()
// then destroys the window, whose destructor stores the remembered state, so this way out keeps it
// as well.
void MainWindow::on_actionQuit_triggered()
{
    // Through close(), so that a running script or firmware update is seen to first.
    if (scriptThread.isRunning() || flasher->isRunning())
        close();
    else
        QCoreApplication::quit();
}
