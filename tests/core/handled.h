#pragma once

#include "net/protocol.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

// A command as the processing thread hands it on, with its sender, for the tests to compare.
struct Handled
{
    remoteCommands::Command command;
    std::optional<std::uint32_t> sender;

    bool operator==(const Handled &other) const
    {
        return command == other.command && sender == other.sender;
    }

    friend void PrintTo(const Handled &handled, std::ostream *out)
    {
        *out << "{command " << static_cast<int>(handled.command) << ", sender "
             << (handled.sender ? std::to_string(*handled.sender) : std::string("none")) << "}";
    }
};
