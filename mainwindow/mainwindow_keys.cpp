#include "mainwindow.h"

#include "platform/keyboardinput.h"

using remoteCommands::Command;

namespace {

// The key each command presses, as a Windows virtual-key code; the X11 backend has its own
// table from these codes to keysyms.
constexpr struct
{
    Command command;
    std::uint16_t virtualKey;
} CommandKeys[] = {
    {Command::Left, platform::VirtualKeyLeft},
    {Command::Right, platform::VirtualKeyRight},
    {Command::PrevTrack, platform::VirtualKeyMediaPrevTrack},
    {Command::NextTrack, platform::VirtualKeyMediaNextTrack},
};

// One key press: down, then up, as two separate inputs. A refused key-down still gets its
// key-up, so no key can be left pressed.
void pressKey(Command command)
{
    for (const auto &entry : CommandKeys) {
        if (entry.command == command) {
            platform::sendKeyboardInput({entry.virtualKey, false});
            platform::sendKeyboardInput({entry.virtualKey, true});
            return;
        }
    }
}

} // namespace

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
