#include "keyoutput.h"

#include "log/logline.h"
#include "platformkeyoutput.h"
#include "portalkeyoutput.h"

#include <QGuiApplication>

// A program on Wayland reaches other native Wayland programs only through the desktop's
// RemoteDesktop portal. XTest is for X11 sessions, and for XWayland when the program itself was
// started there on purpose.
std::unique_ptr<KeyOutput> KeyOutput::open()
{
    const bool waylandPlatform = QGuiApplication::platformName() == QLatin1String("wayland");
    if (!waylandPlatform) {
        const bool xTest = platform::initKeyboardInput();
        if (xTest || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return std::make_unique<PlatformKeyOutput>(xTest);
    }
    logLine(QStringLiteral("Wayland session: keys go through the desktop's RemoteDesktop portal"));
    return std::make_unique<PortalKeyOutput>();
}
