#include "graphicsintegration.h"

#include <cstdlib>

// Qt's xcb platform loads a GLX integration at start whether or not anything draws with OpenGL,
// and with it libGL, a DRI driver and, for a software driver, libLLVM: over half the program's
// resident memory. "none" leaves all of it out; the widgets still paint through the raster
// backing store.
void leaveOpenGlUnloaded()
{
    setenv("QT_XCB_GL_INTEGRATION", "none", /*overwrite=*/0);
}

void preferNativeWayland()
{
    const char *const waylandDisplay = getenv("WAYLAND_DISPLAY");
    if (waylandDisplay && *waylandDisplay)
        setenv("QT_QPA_PLATFORM", "wayland;xcb", /*overwrite=*/0);
}
