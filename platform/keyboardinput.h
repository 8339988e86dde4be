#pragma once

#include <cstdint>

namespace platform {

// Windows virtual-key codes of the keys the program presses.
enum VirtualKey : std::uint16_t {
    VirtualKeyEscape = 0x1B,
    VirtualKeyLeft = 0x25,
    VirtualKeyRight = 0x27,
    VirtualKeyB = 0x42,
    VirtualKeyF5 = 0x74,
    VirtualKeyMediaNextTrack = 0xB0,
    VirtualKeyMediaPrevTrack = 0xB1,
};

// One keyboard event: the key goes down, or up when `keyUp` is set.
struct KeyboardInput
{
    std::uint16_t virtualKey = 0;
    bool keyUp = false;
};

// Prepares key injection once at start-up (on X11: opens the program's own display connection
// and checks for XTest). Returns false, after writing one line through outputDebugString, when
// no key can be injected; the program keeps running and later inputs are ignored.
bool initKeyboardInput();

// Injects one keyboard event into whatever window has the keyboard focus, like SendInput with
// one INPUT record. Returns the number of events inserted, 0 or 1.
unsigned sendKeyboardInput(const KeyboardInput &input);

} // namespace platform
