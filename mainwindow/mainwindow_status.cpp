#include "commandstatus.h"
#include "keys/keyoutput.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QLabel>

namespace {

// The free column below the host name, which the phone page's code takes when it is shown.
constexpr int ColumnLeft = 290;
constexpr int ColumnWidth = 200;
constexpr int StatusTop = 170;

} // namespace

void MainWindow::setUpCommandStatus()
{
    commandStatus = new CommandStatus(this);
    commandStatusLabel = new QLabel(ui->centralWidget);
    commandStatusLabel->setObjectName(QStringLiteral("commandStatus"));
    commandStatusLabel->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    commandStatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    commandStatusLabel->setWordWrap(true);
    commandStatusLabel->move(ColumnLeft, StatusTop);
    connect(commandStatus, &CommandStatus::changed, this, &MainWindow::showCommandStatus);
    showCommandStatus();
}

void MainWindow::showCommandStatus()
{
    commandStatusLabel->setText(commandStatus->lines());
    commandStatusLabel->resize(ColumnWidth, commandStatusLabel->heightForWidth(ColumnWidth));
    showTrayToolTip();
}

// What keeps the keys from working comes first, then the last command.
void MainWindow::showTrayToolTip()
{
    const QString problem = keys ? keys->problem() : QString();
    const QString status = commandStatus->line();
    trayIcon->setToolTip(problem.isEmpty() ? status : problem + QLatin1Char('\n') + status);
}

void MainWindow::noteCommand(remoteCommands::Command command, std::optional<std::uint32_t> sender)
{
    commandStatus->post(command, sender, QTime::currentTime());
}
