#pragma once

// The end of the desktop session (signing out, shutting down, an installer asking running
// programs to close) is never delayed or refused and shows nothing: the program ends with it,
// with exit code 0, whether its window is shown or hidden in the tray.

// Before the QApplication exists. Qt 5 would otherwise ask every shown window to close when the
// session is about to end, and the main window turns a close into hiding to the tray behind a
// notice, which counts as refusing to end.
void leaveSessionEndToTheSystem();

// Once the QApplication exists, on the GUI thread. A request to quit the application (the
// session manager's Die on X11, WM_ENDSESSION on Windows, a termination signal) ends the event
// loop with 0 at once, where Qt would first ask each window to close and give up when the main
// window refuses. The session manager is also told not to start the program again with the next
// session: it keeps nothing to restore, and starting at login is the user's own choice.
void endWithTheSession();
