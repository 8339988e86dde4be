/*
 * Reading helpers for RawClient, built on readSome: each loops until a deadline passes, the server
 * closes the connection or, for readUntil, enough matches have arrived, and returns every byte
 * received. closedWithin discards those bytes and reports the ended flag that readSome sets.
 */
#include "rawclient.h"

namespace {

std::size_t occurrences(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

std::string RawClient::readUntilClosed(std::chrono::milliseconds limit)
{
    std::string received;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && readSome(&received)) {
    }
    return received;
}

std::string RawClient::readUntil(std::string_view text, int count, std::chrono::milliseconds limit)
{
    std::string received;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Matches are counted again over the whole buffer each round, so a text split across two reads
    // is still found.
    while (occurrences(received, text) < static_cast<std::size_t>(count) &&
           std::chrono::steady_clock::now() < end && readSome(&received)) {
    }
    return received;
}

bool RawClient::closedWithin(std::chrono::milliseconds limit)
{
    readUntilClosed(limit);
    return ended;
}
