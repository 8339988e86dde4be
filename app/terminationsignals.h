#pragma once

#include <memory>

// While it lives, a request to terminate the process (SIGTERM, SIGINT, SIGHUP, SIGQUIT) ends the
// application's event loop the way Quit does: main then tears the window down in order, which
// undoes the program's changes to the X keymap, and returns 0. A SIGHUP that was ignored when the
// program started (nohup) stays ignored.
// Create it after the QApplication, on the GUI thread. Windows sends a GUI process no such
// signal, so there it does nothing.
class TerminationSignals
{
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    struct Native; // the self-pipe and the replaced signal actions; nothing on Windows
    std::unique_ptr<Native> native;
};
