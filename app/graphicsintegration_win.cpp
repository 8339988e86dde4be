#include "graphicsintegration.h"

// Qt on Windows loads OpenGL only when a window asks for it, which the program never does.
void leaveOpenGlUnloaded() {}

void preferNativeWayland() {}
