#include "mainwindow.h"

#include "platform/keyboardinput.h"

namespace {

// One key press: down, then up, as two separate inputs. A refused key-down still gets its
// key-up, so no key can be left pressed.
void pressKey(std::uint16_t virtualKey)
{
    platform::sendKeyboardInput({virtualKey, false});
    platform::sendKeyboardInput({virtualKey, true});
}

} // namespace

void MainWindow::onSendVKRightButtonClicked()
{
    pressKey(platform::VirtualKeyRight);
}

void MainWindow::onSendVKLeftButtonClicked()
{
    pressKey(platform::VirtualKeyLeft);
}

void MainWindow::onSendVKNextTrackButtonClicked()
{
    pressKey(platform::VirtualKeyMediaNextTrack);
}

void MainWindow::onSendVKPrevTrackButtonClicked()
{
    pressKey(platform::VirtualKeyMediaPrevTrack);
}
