#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "app/commandline.h"
#include "ports/ovrabaseport.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTextCharFormat>
#include <QTime>

namespace {

const QString programName = QStringLiteral("ovra Terminal");
const QString programVersion = QStringLiteral("2.2.0");
const char *const revision = OVRA_REVISION;
const QString publicationYears = QStringLiteral("2009-2026");
const QString webAddress = QStringLiteral("https://www.ovra-quellmark.example");
const QString supportAddress = QStringLiteral("support@ovra-quellmark.example");

const int answerTimeoutMs = 2000;
// Beyond this many entries the oldest leave the log, so a long script cannot exhaust memory.
const int maximumLogEntries = 100000;

enum TabIndex { SerialTab = 0, GpibTab = 1, EthernetTab = 2 };

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow)
    , factoryQueryPending(false)
    , activePort(nullptr)
{
    ui->setupUi(this);
    setWindowTitle(tr("ovra Terminal %2").arg(programVersion));

    ui->log->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->log->setMaximumBlockCount(maximumLogEntries);

    ui->command->setCompleter(nullptr);

    connect(ui->serialPort, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::on_interfaceTabs_currentChanged);
    connect(ui->gpibAddress, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::on_interfaceTabs_currentChanged);
    connect(ui->gpibAddress, &GpibPortComboBox::errorOccurred, this, &MainWindow::printError);

    timeoutTimer.setSingleShot(true);
    timeoutTimer.setInterval(answerTimeoutMs);

    setFocusToCommand();
    showMessage(tr("Ready"));
    on_interfaceTabs_currentChanged();

    applyCommandLine(QCoreApplication::arguments().mid(1));
}

MainWindow::~MainWindow()
{
    delete activePort;
    delete ui;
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
    ui->actionFirmwareUpdate->setEnabled(serviceEnabled);
    ui->actionFactorySettings->setEnabled(serviceEnabled);
    ui->actionFirmwareUpdate->setStatusTip(
        serviceEnabled ? QString() : tr("Select a serial port to enable firmware update."));
    ui->actionFactorySettings->setStatusTip(
        serviceEnabled ? QString() : tr("Select a serial port to enable factory settings."));

    ui->query->setEnabled(hasAddress);
    ui->runScript->setEnabled(hasAddress);
}

// --- Log and status line ---------------------------------------------------------------------

void MainWindow::appendToLog(QString text, QColor color)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    if (ui->actionShowLineEndings->isChecked()) {
        text.replace(QLatin1Char('\r'), QLatin1String("<CR>"));
        text.replace(QLatin1Char('\n'), QLatin1String("<LF>"));
    }
    text = text.trimmed();
    if (ui->actionAddTimeToLog->isChecked())
        text = time + QLatin1String(": ") + text;
    appendLogEntry(text, color);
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

void MainWindow::appendLogEntry(const QString &text, const QColor &color)
{
    // Always plain text: an answer that looks like markup is shown as written, never rendered.
    QTextCharFormat format;
    format.setForeground(color);
    ui->log->setCurrentCharFormat(format);
    ui->log->appendPlainText(text);
}

void MainWindow::showMessage(QString message)
{
    ui->status->showMessage(QTime::currentTime().toString(QStringLiteral("[hh:mm:ss] ")) + message);
}

void MainWindow::on_actionClearLog_triggered()
{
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
    QCoreApplication::quit();
}
