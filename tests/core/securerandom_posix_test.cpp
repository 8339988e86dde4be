#include "platform/securerandom.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>

TEST(SecureRandom, FillsTheBuffer)
{
    std::array<unsigned char, 64> bytes{};
    ASSERT_FALSE(platform::fillSecureRandom(bytes.data(), bytes.size()));
    // 64 zero bytes from a working source: about one chance in 2^512.
    EXPECT_NE(bytes, (std::array<unsigned char, 64>{}));
}

TEST(SecureRandom, AFailureKeepsTheSystemsReason)
{
    // A page the process may read but not write: the kernel refuses to fill it.
    const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void *page = ::mmap(nullptr, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    const platform::SystemError error = platform::fillSecureRandom(page, 16);
    ::munmap(page, pageSize);
    EXPECT_EQ(error.code(), EFAULT);
    EXPECT_EQ(error.message(), "Bad address");
}
