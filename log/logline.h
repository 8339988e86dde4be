#pragma once

#include <QString>

// The program's one diagnostic output: `text` and a line feed to the debugger output (standard
// error outside Windows), as one write. Received datagrams are logged too, and anyone on the
// network can send one, so every code point that could break the line, drive a terminal or make
// the line read differently from what came in is written as an escape: control characters (C0
// with line breaks and ESC, DEL, C1) as \xHH; the Unicode line and paragraph separators, the
// invisible format characters (bidirectional controls, zero-width characters, the byte order
// mark, the soft hyphen, tags) and surrogates without their partner as \uHHHH, or \UHHHHHHHH
// above U+FFFF. Everything else, a backslash included, is written as it is.
void logLine(const QString &text);

// `text` with those escapes, as logLine writes it (without the line feed).
QString escapedForLog(const QString &text);
