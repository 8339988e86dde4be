#include "keyboardinput.h"

#include <windows.h>

namespace platform {

bool initKeyboardInput()
{
    return true;
}

unsigned sendKeyboardInput(const KeyboardInput &input)
{
    // Only the virtual-key code and the key-up flag are set: no scan code, and no extended-key
    // flag even for the arrow keys.
    INPUT record;
    ZeroMemory(&record, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = input.virtualKey;
    record.ki.dwFlags = input.keyUp ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &record, sizeof(INPUT));
}

} // namespace platform
