#pragma once

#include <string>

// Where the program's libraries and plug-ins come from: its own folder, never the folder it
// happens to be started from (Downloads, a shared drive, an unpacked archive), which someone
// else may fill.

// The folder the executable is in, as UTF-8 without a trailing separator; empty when the system
// cannot tell.
std::string executableFolder();

// Takes the current directory out of the system's search for DLLs loaded by name. Windows only
// (elsewhere the dynamic loader never searches it); call first thing in main.
void keepWorkingDirectoryOutOfLibrarySearch();
