#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What travels between the controller and the PC: command datagrams to the PC, beacons from it.
namespace remoteCommands {

constexpr std::uint16_t ReceivePort = 19617;
constexpr std::uint16_t BeaconPort = 19618;
constexpr const char *BroadcastAddress = "255.255.255.255";

constexpr int DatagramCapacity = 512;
// One received datagram, zero-filled after its payload.
using DatagramBuffer = std::array<char, DatagramCapacity>;

constexpr std::string_view BeaconPrefix = "VezoruRovorir-Receiver-";

enum class Command {
    None,
    Left,
    Right,
    PrevTrack,
    NextTrack,
    // Pressed for the paired phone page only; no datagram ever names them.
    StartSlideshow,
    BlackScreen,
    EndSlideshow
};

// A command as the controller sends it (`text`, the whole datagram) and as tamblex-remote's
// command line names it (`word`).
struct CommandName
{
    Command command;
    std::string_view text;
    std::string_view word;
};

// Every command the program acts on. A new command starts here; the window then gives it a
// signal and a key.
inline constexpr std::array<CommandName, 4> Commands = {{
    {Command::Left, "RemoteCommand-SendKey-VK_LEFT", "left"},
    {Command::Right, "RemoteCommand-SendKey-VK_RIGHT", "right"},
    {Command::PrevTrack, "RemoteCommand-SendKey-VK_PREV_TRACK", "prev"},
    {Command::NextTrack, "RemoteCommand-SendKey-VK_NEXT_TRACK", "next"},
}};

// The keys only the paired phone page presses, beyond the four: a presenter's clicker has them.
// Their texts are what the log shows for them; a datagram carrying one is matched as nothing.
inline constexpr std::array<CommandName, 3> PageOnlyCommands = {{
    {Command::StartSlideshow, "PhonePage-SendKey-VK_F5", "start"},
    {Command::BlackScreen, "PhonePage-SendKey-B", "black"},
    {Command::EndSlideshow, "PhonePage-SendKey-VK_ESCAPE", "end"},
}};

// The text of a buffer: its bytes up to the first zero byte, all of them if there is none.
std::string_view commandText(const DatagramBuffer &buffer);

// Exact, case-sensitive match of a whole text against the four commands.
Command matchCommand(std::string_view text);
// The same against the four and the page's own commands: for what the paired page sends.
Command matchPageCommand(std::string_view text);

// The beacon payload announcing `address`, without a terminating zero.
std::string beaconPayload(std::string_view address);

// The address a beacon announces, or an empty view when `payload` is no beacon.
std::string_view beaconAddress(std::string_view payload);

} // namespace remoteCommands
