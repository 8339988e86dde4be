#pragma once

// Keeps the windowing system's OpenGL support unloaded: the program draws its window and tray
// icon with Qt's raster engine only. Call before the QApplication exists. A setting the user
// made in the environment wins.
void leaveOpenGlUnloaded();
