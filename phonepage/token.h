#pragma once

#include "platform/systemerror.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace phonePage {

// The bytes of secret in an access token: 128 bits, written as 32 lowercase hex digits.
constexpr std::size_t TokenBytes = 16;
constexpr std::size_t TokenLength = 2 * TokenBytes;

// Puts a fresh token from the system's secure random source into `token`; on failure `token`
// is left empty.
platform::SystemError newToken(std::string *token);

// Whether `candidate` equals `token`. The time taken depends on the lengths only, never on
// where the first difference is, so a client cannot find the token digit by digit.
bool sameToken(std::string_view candidate, std::string_view token);

} // namespace phonePage
