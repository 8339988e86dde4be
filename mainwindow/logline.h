#pragma once

#include <QString>

// The program's one diagnostic output: `text` and a line feed to the debugger output (standard
// error outside Windows), as one write. Received datagrams are logged too, and anyone on the
// network can send one, so control characters (C0 with line breaks and ESC, DEL, C1, and the
// Unicode line and paragraph separators) are written as \xHH or \uHHHH: one call is always one
// line, and nothing in it can drive a terminal. Everything else, a backslash included, is
// written as it is.
void logLine(const QString &text);
