/*
 * Makes tokens from the system's secure random source, written as lowercase hex. It also compares
 * a presented key with a token in a time that depends only on their lengths.
 */
#include "token.h"

#include "platform/securerandom.h"

#include <array>

namespace phonePage {

platform::SystemError newToken(std::string *token)
{
    // Cleared first, so every failure return leaves the token empty.
    token->clear();
    std::array<unsigned char, TokenBytes> secret{};
    if (const platform::SystemError error =
            platform::fillSecureRandom(secret.data(), secret.size()))
        return error;
    constexpr char digits[] = "0123456789abcdef";
    token->reserve(TokenLength);
    // High nibble first: the byte 0xa7 becomes "a7", so 16 bytes give 32 digits.
    for (const unsigned char byte : secret) {
        *token += digits[byte >> 4];
        *token += digits[byte & 0x0f];
    }
    return {};
}

bool sameToken(std::string_view candidate, std::string_view token)
{
    // A length mismatch returns at once, which tells only the length. An empty token matches
    // nothing, so an empty secret never opens the page.
    if (candidate.size() != token.size() || token.empty())
        return false;
    unsigned char difference = 0;
    // Every byte is compared and the differences are OR-ed together, so no single byte decides how
    // long the loop runs.
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ token[i]);
    // volatile: the compiler may not turn the loop back into an early-out comparison.
    volatile unsigned char result = difference;
    return result == 0;
}

} // namespace phonePage
