/*
 * Tests the text protocol: how a received buffer becomes text, how texts map to commands, which
 * keys only the phone page may send, and the beacon payload. Matching is exact, with no trimming
 * or case folding, and any text not in the tables gives Command::None. The Commands and
 * PageOnlyCommands tables are checked to share no command or word, so a datagram cannot trigger a
 * page-only key.
 */
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace remoteCommands;

namespace {

// Copies the bytes into a zeroed buffer and cuts them off at its size, so every byte past the
// copied ones stays zero.
DatagramBuffer bufferWith(const std::string &bytes)
{
    DatagramBuffer buffer{};
    std::memcpy(buffer.data(), bytes.data(), std::min(bytes.size(), buffer.size()));
    return buffer;
}

} // namespace

TEST(Protocol, TextEndsAtTheFirstZeroByte)
{
    using namespace std::string_literals;
    EXPECT_EQ(commandText(bufferWith("RemoteCommand-SendKey-VK_LEFT\0junk"s)),
              "RemoteCommand-SendKey-VK_LEFT");
    EXPECT_EQ(commandText(bufferWith("")), "");
    // A zero in the first byte makes the text empty, whatever follows it.
    EXPECT_EQ(commandText(bufferWith("\0RemoteCommand-SendKey-VK_LEFT"s)), "");

    // With no zero byte anywhere, the text runs to the buffer's end and stops there.
    const std::string full(DatagramCapacity, 'x');
    EXPECT_EQ(commandText(bufferWith(full)), full) << "a full buffer is all text";
}

TEST(Protocol, OnlyExactCommandTextsMatch)
{
    const struct
    {
        std::string text;
        Command expected;
    } cases[] = {
        {"RemoteCommand-SendKey-VK_LEFT", Command::Left},
        {"RemoteCommand-SendKey-VK_RIGHT", Command::Right},
        {"RemoteCommand-SendKey-VK_PREV_TRACK", Command::PrevTrack},
        {"RemoteCommand-SendKey-VK_NEXT_TRACK", Command::NextTrack},
        {"RemoteCommand-SendKey-VK_LEFT\n", Command::None},
        {"RemoteCommand-SendKey-VK_LEFT\r\n", Command::None},
        {" RemoteCommand-SendKey-VK_LEFT", Command::None},
        {"remotecommand-sendkey-vk_left", Command::None},
        {"RemoteCommand-SendKey-VK_LEF", Command::None},
        {"RemoteCommand-SendKey-VK_LEFTX", Command::None},
        {"", Command::None},
    };
    for (const auto &each : cases)
        EXPECT_EQ(matchCommand(each.text), each.expected) << '"' << each.text << '"';
}

TEST(Protocol, ThePageOwnKeysAreNeverADatagramCommand)
{
    const struct
    {
        std::string text;
        Command fromPage;
    } cases[] = {
        {"PhonePage-SendKey-VK_F5", Command::StartSlideshow},
        {"PhonePage-SendKey-B", Command::BlackScreen},
        {"PhonePage-SendKey-VK_ESCAPE", Command::EndSlideshow},
        {"RemoteCommand-SendKey-VK_LEFT", Command::Left},
        {"RemoteCommand-SendKey-VK_NEXT_TRACK", Command::NextTrack},
        {"RemoteCommand-SendKey-VK_F5", Command::None},
        {"RemoteCommand-SendKey-VK_ESCAPE", Command::None},
        {"PhonePage-SendKey-b", Command::None},
        {"start", Command::None},
        {"", Command::None},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(matchPageCommand(each.text), each.fromPage) << '"' << each.text << '"';
        // Every value ordered at or after StartSlideshow is treated as page-only here, so
        // matchCommand must refuse it.
        if (each.fromPage >= Command::StartSlideshow) {
            EXPECT_EQ(matchCommand(each.text), Command::None) << '"' << each.text << '"';
        }
    }
    for (const CommandName &name : PageOnlyCommands) {
        for (const CommandName &datagram : Commands) {
            EXPECT_NE(name.command, datagram.command);
            EXPECT_NE(name.word, datagram.word);
        }
    }
}

TEST(Protocol, BeaconIsPrefixAndAddressWithoutTerminator)
{
    const std::string beacon = beaconPayload("192.0.2.10");
    EXPECT_EQ(beacon, "VezoruRovorir-Receiver-192.0.2.10");
    // The 23-character prefix plus the 10-character address gives 33, with no terminator or
    // padding.
    EXPECT_EQ(beacon.size(), 33u);
    EXPECT_EQ(beacon.find('\0'), std::string::npos);

    EXPECT_EQ(beaconAddress(beacon), "192.0.2.10");
    // A bare prefix gives an empty address, and so does any other prefix.
    EXPECT_EQ(beaconAddress("VezoruRovorir-Receiver-"), "");
    EXPECT_EQ(beaconAddress("SomethingElse-192.0.2.10"), "");
}

TEST(Protocol, EachCommandHasItsOwnTextAndWord)
{
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        EXPECT_NE(Commands[i].command, Command::None);
        // Each entry's text must round-trip through matchCommand, and the inner loop checks every
        // pair once for a distinct command, text and word.
        EXPECT_EQ(matchCommand(Commands[i].text), Commands[i].command) << Commands[i].word;
        for (std::size_t j = i + 1; j < Commands.size(); ++j) {
            EXPECT_NE(Commands[i].command, Commands[j].command);
            EXPECT_NE(Commands[i].text, Commands[j].text);
            EXPECT_NE(Commands[i].word, Commands[j].word);
        }
    }
}
