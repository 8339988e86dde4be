#pragma once

// Shows the notices of the third-party software the program is built with (the file the build
// writes and compiles in) in a window of their own; raises that window when it is open already.
void showThirdPartyNotices();
