#pragma once

// Keeps the windowing system's OpenGL support unloaded: the program draws its window and tray
// icon with Qt's raster engine only. Call before the QApplication exists. A setting the user
// made in the environment wins.
void leaveOpenGlUnloaded();

// Under a Wayland session the program runs as a native Wayland client (Qt 5 would pick XWayland
// on some desktops), so that its keys go through the desktop's portal to native programs. Call
// before the QApplication exists. A platform the user chose in the environment wins.
void preferNativeWayland();
