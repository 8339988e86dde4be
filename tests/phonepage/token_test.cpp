/*
 * Checks that newToken succeeds (a false error) and gives TokenLength lowercase hex characters,
 * fresh on each call. It also checks that sameToken matches only identical, case-sensitive text of
 * the same length, and that an empty token matches nothing.
 */
#include "phonepage/token.h"

#include <gtest/gtest.h>

#include <set>

using phonePage::sameToken;

TEST(Token, IsFreshHexOfTheFullLength)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string token;
        ASSERT_FALSE(phonePage::newToken(&token));
        ASSERT_EQ(token.size(), phonePage::TokenLength);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    // The set collapses duplicates, so a size of 100 means every draw differed.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Token, OnlyTheSameTextMatches)
{
    const std::string token = "00112233445566778899aabbccddeeff";
    struct Case
    {
        std::string candidate;
        bool matches;
    };
    const Case cases[] = {
        {token, true},
        {"10112233445566778899aabbccddeeff", false}, // first digit
        {"00112233445566778899aabbccddeefe", false}, // last digit
        {"00112233445566778899AABBCCDDEEFF", false}, // case counts
        {token.substr(0, 31), false},
        {token + "0", false},
        {"", false},
    };
    // Each candidate differs from the token in just one way: one digit, case, or length.
    for (const Case &c : cases)
        EXPECT_EQ(sameToken(c.candidate, token), c.matches) << c.candidate;
    // An empty token (none could be made) lets nothing in, not even an empty candidate.
    EXPECT_FALSE(sameToken("", ""));
}
