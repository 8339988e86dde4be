#include "keyboardinput.h"

#include "debugoutput.h"

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <map>
#include <memory>

namespace platform {
namespace {

KeySym keySymFor(std::uint16_t virtualKey)
{
    switch (virtualKey) {
    case VirtualKeyLeft:
        return XK_Left;
    case VirtualKeyRight:
        return XK_Right;
    case VirtualKeyMediaPrevTrack:
        return XF86XK_AudioPrev;
    case VirtualKeyMediaNextTrack:
        return XF86XK_AudioNext;
    case VirtualKeyF5:
        return XK_F5;
    case VirtualKeyB:
        return XK_b;
    case VirtualKeyEscape:
        return XK_Escape;
    default:
        return NoSymbol;
    }
}

// The program's own connection to the X server, used only to inject keys through XTest.
// A keysym that the keymap lacks (media keys often are, on a bare server) is bound to a spare
// keycode for as long as the injector lives. Undoing the binding right after the key-up would
// race with the focused client, which looks the keycode up only when the event reaches it.
class KeyInjector
{
public:
    explicit KeyInjector(Display *display) : display(display) {}
    ~KeyInjector()
    {
        for (const auto &binding : spareBindings) {
            KeySym none[] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, binding.second, 2, none, 1);
        }
        XSync(display, False);
        XCloseDisplay(display);
    }
    KeyInjector(const KeyInjector &) = delete;
    KeyInjector &operator=(const KeyInjector &) = delete;

    bool inject(KeySym keySym, bool keyUp)
    {
        const KeyCode keyCode = keyCodeFor(keySym);
        if (keyCode == 0)
            return false;
        const Status status =
            XTestFakeKeyEvent(display, keyCode, keyUp ? False : True, CurrentTime);
        XFlush(display);
        return status != 0;
    }

private:
    KeyCode keyCodeFor(KeySym keySym)
    {
        const auto bound = spareBindings.find(keySym);
        if (bound != spareBindings.end())
            return bound->second;
        if (const KeyCode mapped = XKeysymToKeycode(display, keySym))
            return mapped;
        const KeyCode spare = findSpareKeyCode();
        if (spare == 0)
            return 0;
        KeySym symbols[] = {keySym, keySym};
        XChangeKeyboardMapping(display, spare, 2, symbols, 1);
        XSync(display, False);
        spareBindings.emplace(keySym, spare);
        return spare;
    }

    // A keycode that the keymap leaves without any keysym.
    KeyCode findSpareKeyCode()
    {
        int minKeyCode = 0;
        int maxKeyCode = 0;
        XDisplayKeycodes(display, &minKeyCode, &maxKeyCode);
        int symbolsPerKeyCode = 0;
        KeySym *const map = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeyCode),
                                                maxKeyCode - minKeyCode + 1, &symbolsPerKeyCode);
        if (!map)
            return 0;
        const std::unique_ptr<KeySym, int (*)(void *)> owner(map, XFree);
        // From the top down: the high keycodes are the ones no keyboard uses.
        for (int keyCode = maxKeyCode; keyCode >= minKeyCode; --keyCode) {
            const KeySym *symbols = map + (keyCode - minKeyCode) * symbolsPerKeyCode;
            bool empty = true;
            for (int i = 0; i < symbolsPerKeyCode && empty; ++i)
                empty = symbols[i] == NoSymbol;
            if (empty && !isBound(static_cast<KeyCode>(keyCode)))
                return static_cast<KeyCode>(keyCode);
        }
        return 0;
    }

    bool isBound(KeyCode keyCode) const
    {
        for (const auto &binding : spareBindings) {
            if (binding.second == keyCode)
                return true;
        }
        return false;
    }

    Display *const display;
    std::map<KeySym, KeyCode> spareBindings;
};

// Set up once on the GUI thread, torn down at exit, when the spare bindings are undone.
std::unique_ptr<KeyInjector> injector;

} // namespace

bool initKeyboardInput()
{
    if (injector)
        return true;
    Display *const display = XOpenDisplay(nullptr);
    if (!display) {
        outputDebugString(u"Key injection unavailable: cannot open the X display\n");
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        outputDebugString(u"Key injection unavailable: the X server has no XTest extension\n");
        return false;
    }
    injector.reset(new KeyInjector(display));
    return true;
}

unsigned sendKeyboardInput(const KeyboardInput &input)
{
    const KeySym keySym = keySymFor(input.virtualKey);
    if (!injector || keySym == NoSymbol)
        return 0;
    return injector->inject(keySym, input.keyUp) ? 1 : 0;
}

} // namespace platform
