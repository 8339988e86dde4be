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

constexpr std::string_view CommandLeft = "RemoteCommand-SendKey-VK_LEFT";
constexpr std::string_view CommandRight = "RemoteCommand-SendKey-VK_RIGHT";
constexpr std::string_view CommandPrevTrack = "RemoteCommand-SendKey-VK_PREV_TRACK";
constexpr std::string_view CommandNextTrack = "RemoteCommand-SendKey-VK_NEXT_TRACK";

constexpr std::string_view BeaconPrefix = "VezoruRovorir-Receiver-";

enum class Command { None, Left, Right, PrevTrack, NextTrack };

// The text of a buffer: its bytes up to the first zero byte, all of them if there is none.
std::string_view commandText(const DatagramBuffer &buffer);

// Exact, case-sensitive match of a whole text against the four commands.
Command matchCommand(std::string_view text);

// The beacon payload announcing `address`, without a terminating zero.
std::string beaconPayload(std::string_view address);

// The address a beacon announces, or an empty view when `payload` is no beacon.
std::string_view beaconAddress(std::string_view payload);

} // namespace remoteCommands
