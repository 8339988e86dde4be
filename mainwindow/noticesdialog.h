#pragma once

#include <Qt>

// Shows the notices of the third-party software the program is built with (the file the build
// writes and compiles in) in a window of their own; raises that window when it is open already.
// `modality` is the main window's: a window opened while an application-modal one is shown must
// be application-modal as well, or it gets no input.
void showThirdPartyNotices(Qt::WindowModality modality);
