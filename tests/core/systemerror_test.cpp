// The system's error codes and their text, as the program reports them: a taken port is the one
// it meets in practice.
#include "platform/systemerror.h"
#include "platform/udpsocket.h"
#include "udpfixture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A fixed port that the two sockets below contend for.
constexpr std::uint16_t ClashPort = 47011;

#ifdef _WIN32
constexpr int AddressInUse = 10048; // WSAEADDRINUSE
#else
constexpr int AddressInUse = EADDRINUSE;
#endif

// A default SystemError holds no error and tests false; a nonzero code tests true and keeps its
// value.
TEST(SystemError, NoErrorIsFalse)
{
    EXPECT_FALSE(platform::SystemError());
    EXPECT_TRUE(platform::SystemError(AddressInUse));
    EXPECT_EQ(platform::SystemError(AddressInUse).code(), AddressInUse);
}

TEST(SystemError, BindingATakenPortKeepsTheReason)
{
    TestSocket holder;
    TestSocket latecomer;
    // The holder binds first, so the latecomer's bind fails with the address in use.
    ASSERT_TRUE(holder.bind(ClashPort));

    const platform::SystemError error = platform::bindAnyAddress(latecomer.handle, ClashPort);
    EXPECT_EQ(error.code(), AddressInUse);

    const std::string text = error.message();
    ASSERT_FALSE(text.empty());
    // The text must be a single line, with no trailing line break.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
#ifndef _WIN32
    // The exact wording is checked only off Windows.
    EXPECT_EQ(text, "Address already in use");
#endif
}

TEST(SystemError, UnknownCodeStillHasAText)
{
    // An arbitrary large code must still give a nonempty, single-line text.
    const std::string text = platform::SystemError(0x7654321).message();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
}

} // namespace
