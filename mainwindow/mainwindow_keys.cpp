#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "keys/keyoutput.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

using remoteCommands::Command;

namespace {

// The key each command presses, as a Windows virtual-key code; the other backends have their own
// tables from these codes to keysyms or key codes.
constexpr struct
{
    Command command;
    platform::VirtualKey virtualKey;
} CommandKeys[] = {
    {Command::Left, platform::VirtualKeyLeft},
    {Command::Right, platform::VirtualKeyRight},
    {Command::PrevTrack, platform::VirtualKeyMediaPrevTrack},
    {Command::NextTrack, platform::VirtualKeyMediaNextTrack},
    {Command::StartSlideshow, platform::VirtualKeyF5},
    {Command::BlackScreen, platform::VirtualKeyB},
    {Command::EndSlideshow, platform::VirtualKeyEscape},
};

// The foot of the free column right of the picture, below the phone page's address: where a key
// problem is shown, with its Retry button under it.
constexpr int ProblemLeft = 290;
constexpr int ProblemWidth = 200;
constexpr int ProblemHeight = 40;
constexpr int RetryWidth = 80;
constexpr int BottomMargin = 10;

} // namespace

void MainWindow::useKeyOutput(KeyOutput *output)
{
    keys = output;
    connect(keys, &KeyOutput::problemChanged, this, &MainWindow::showKeyProblem);
    connect(retryKeysAction, &QAction::triggered, keys, &KeyOutput::retry);
    showKeyProblem();
}

// The tray's tooltip, a line in the window and, when it can help, "Retry" in the tray menu and
// beside the line (GNOME has no tray unless an extension adds one): a person at the PC sees why
// the controller does nothing without reading the log.
void MainWindow::showKeyProblem()
{
    const QString problem = keys->problem();
    if (!problem.isEmpty() && !keyProblem) {
        keyRetryButton = new QPushButton(tr("Retry"), ui->centralWidget);
        keyRetryButton->setObjectName(QStringLiteral("keyRetryButton"));
        const int buttonHeight = keyRetryButton->sizeHint().height();
        // The window is never smaller than its minimum; the central widget gets its size only
        // once shown.
        const int buttonTop = minimumHeight() - BottomMargin - buttonHeight;
        keyRetryButton->setGeometry(ProblemLeft + ProblemWidth - RetryWidth, buttonTop, RetryWidth,
                                    buttonHeight);
        connect(keyRetryButton, &QPushButton::clicked, keys, &KeyOutput::retry);
        keyProblem = new QLabel(ui->centralWidget);
        keyProblem->setObjectName(QStringLiteral("keyProblem"));
        keyProblem->setWordWrap(true);
        keyProblem->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        keyProblem->setStyleSheet(QStringLiteral("color: rgb(255, 200, 80);"));
    }
    if (keyProblem) {
        keyProblem->setText(problem);
        // As tall as the text needs, growing upwards from the button.
        const int height = qMax(ProblemHeight, keyProblem->heightForWidth(ProblemWidth));
        keyProblem->setGeometry(ProblemLeft, keyRetryButton->y() - BottomMargin - height,
                                ProblemWidth, height);
        keyProblem->setVisible(!problem.isEmpty());
        keyRetryButton->setVisible(keys->canRetry());
    }
    retryKeysAction->setVisible(keys->canRetry());
    showTrayToolTip();
    if (!problem.isEmpty() && keys->canRetry())
        trayIcon->showMessage(QCoreApplication::applicationName(), problem,
                              QSystemTrayIcon::Warning);
}

// One key press: down, then up, as two separate inputs. A refused key-down still gets its
// key-up, so no key can be left pressed.
void MainWindow::pressKey(Command command)
{
    if (!keys)
        return;
    for (const auto &entry : CommandKeys) {
        if (entry.command == command) {
            keys->send(entry.virtualKey, false);
            keys->send(entry.virtualKey, true);
            return;
        }
    }
}

void MainWindow::onSendVKRightButtonClicked()
{
    pressKey(Command::Right);
}

void MainWindow::onSendVKLeftButtonClicked()
{
    pressKey(Command::Left);
}

void MainWindow::onSendVKNextTrackButtonClicked()
{
    pressKey(Command::NextTrack);
}

void MainWindow::onSendVKPrevTrackButtonClicked()
{
    pressKey(Command::PrevTrack);
}
