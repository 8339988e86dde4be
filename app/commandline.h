#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the command line asks of the program.
struct CommandLine
{
    // Set when the phone page is to be served, to its TCP port.
    std::optional<std::uint16_t> phonePagePort;
    // Set when the phone page is also to show a picture of the screen.
    bool phonePagePreview = false;
    // Why the command line was refused; empty when it was read.
    QString error;
};

// Reads `--phone-page` (the default port), `--phone-page=PORT` and `--phone-page-preview` (which
// implies the phone page) from the application's arguments, the program's name first; other
// arguments are left alone, as before.
CommandLine parseCommandLine(QStringList arguments);
