/*
 * Tests parseRequest, which reads one request from the front of a byte buffer and reports it as
 * Incomplete, Complete with the bytes it used, or Refused with an HTTP status. It also tests
 * routeRequest, which sorts a parsed request into a Route kind by method, target and credentials.
 * Limit cases are built from the fields of a default RequestLimits, so they follow the limits as
 * they change.
 */
#include "phonepage/request.h"
#include "phonepage/route.h"

#include <gtest/gtest.h>

using phonePage::ParsedRequest;
using phonePage::parseRequest;
using phonePage::RequestLimits;

namespace {

// Default limits. The full-size test pairs a declared Content-Length of 1024 with bodyBytes bytes,
// and the 413 case uses 1025, so both expect bodyBytes to be 1024.
const RequestLimits Limits;

// One header line of valueLength + 12 bytes ("X-Filler: " is 10, CRLF is 2); header(1000) is 1012
// bytes.
std::string header(std::size_t valueLength)
{
    return "X-Filler: " + std::string(valueLength, 'a') + "\r\n";
}

} // namespace

TEST(RequestParser, TakesOneWholeRequestAtATime)
{
    // Content-Length 2 covers "ok", so the first request ends right after it and the GET behind it
    // is left for the next parse.
    const std::string tap = "POST /t/key/next HTTP/1.1\r\nHost: pc\r\nContent-Length: 2\r\n\r\nok";
    const std::string bytes = tap + "GET / HTTP/1.0\r\n\r\n";
    const ParsedRequest first = parseRequest(bytes, Limits);
    ASSERT_EQ(first.status, ParsedRequest::Complete);
    // length is what the caller cuts from its buffer before parsing again, as the second parse
    // here does.
    EXPECT_EQ(first.length, tap.size());
    EXPECT_EQ(first.request.method, "POST");
    EXPECT_EQ(first.request.target, "/t/key/next");
    // HTTP/1.1 with no Connection header keeps the connection open.
    EXPECT_TRUE(first.request.keepAlive);

    const ParsedRequest second = parseRequest(std::string_view(bytes).substr(tap.size()), Limits);
    ASSERT_EQ(second.status, ParsedRequest::Complete);
    EXPECT_EQ(second.request.method, "GET");
    EXPECT_FALSE(second.request.keepAlive) << "HTTP/1.0 closes after the answer";

    // Every cut short of the whole is incomplete, never a refusal or a request.
    for (std::size_t cut = 0; cut < tap.size(); ++cut)
        EXPECT_EQ(parseRequest(tap.substr(0, cut), Limits).status, ParsedRequest::Incomplete)
            << cut;
}

TEST(RequestParser, RefusesWhatBreaksALimitBeforeItIsWhole)
{
    const std::string get = "GET / HTTP/1.1\r\n";
    std::string manyHeaders = get;
    // <= adds headerLines + 1 header lines, one past the limit.
    for (std::size_t i = 0; i <= Limits.headerLines; ++i)
        manyHeaders += "a: b\r\n";
    std::string largeHead = get;
    // Grows the head in 1012-byte lines until it just passes headBytes, with no blank line, so the
    // refusal has to come before the head ends.
    while (largeHead.size() <= Limits.headBytes)
        largeHead += header(1000);

    // Each entry pairs input bytes with the status the refusal must carry.
    const std::pair<std::string, int> cases[] = {
        // Unterminated lines: refused once they pass their limit, not when they end.
        {"GET /" + std::string(Limits.requestLineBytes, 'a'), 414},
        {get + "X: " + std::string(Limits.headerLineBytes, 'a'), 400},
        // Too many lines or too many bytes in all, each line short enough.
        {manyHeaders, 431},
        {largeHead, 431},
        // Bodies: declared too large, or in a form the server does not take.
        {get + "Content-Length: 1025\r\n\r\n", 413},
        {get + "Content-Length: 99999999999999999999\r\n\r\n", 400},
        {get + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {get + "Content-Length: -1\r\n\r\n", 400},
        {get + "Transfer-Encoding: chunked\r\n\r\n", 411},
        {get + "Transfer-Encoding: gzip, chunked\r\n\r\n", 411},
        {get + "Transfer-Encoding: gzip\r\n\r\n", 501},
        // Not HTTP/1.x as the server speaks it.
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / HTTP/1.1 extra\r\n\r\n", 400},
        {"GET http://pc/ HTTP/1.1\r\n\r\n", 400},
        {"GET  / HTTP/1.1\r\n\r\n", 400},
        {"G\x01T / HTTP/1.1\r\n\r\n", 400},
        {"GET /\x7f HTTP/1.1\r\n\r\n", 400},
        {get + " folded: line\r\n\r\n", 400},
        {get + "no colon\r\n\r\n", 400},
        {get + "X: a\x01b\r\n\r\n", 400},
    };
    // Only the first 60 bytes go into the failure message, because some inputs run to thousands of
    // bytes.
    for (const auto &[bytes, status] : cases) {
        const ParsedRequest parsed = parseRequest(bytes, Limits);
        EXPECT_EQ(parsed.status, ParsedRequest::Refused) << bytes.substr(0, 60);
        EXPECT_EQ(parsed.refusal, status) << bytes.substr(0, 60);
    }
}

TEST(RequestParser, TakesEverythingUpToItsLimits)
{
    // "GET /" is 5 bytes and " HTTP/1.1" is 9, so with the padding the request line is exactly
    // requestLineBytes long, not counting CRLF.
    std::string head = "GET /" + std::string(Limits.requestLineBytes - 14, 'a') + " HTTP/1.1\r\n";
    // "X: " is 3 bytes, so this header reaches headerLineBytes without its CRLF.
    head += "X: " + std::string(Limits.headerLineBytes - 3, 'b') + "\r\n";
    const std::string end = "Content-Length: 1024\r\n\r\n";
    // Lines as long as they may be, the last one what is left ("X-Filler: " and CRLF: 12).
    while (head.size() + end.size() < Limits.headBytes)
        head += header(
            std::min(Limits.headerLineBytes, Limits.headBytes - head.size() - end.size()) - 12);
    // Each filler line takes min(headerLineBytes, what remains) bytes with its CRLF, so the head
    // reaches headBytes exactly once end is added.
    head += end;
    const std::string bytes = head + std::string(Limits.bodyBytes, 'x');
    ASSERT_EQ(head.size(), Limits.headBytes);
    // The whole request at every limit must still fit in largestRequest, the most bytes the server
    // buffers for one request.
    ASSERT_LE(bytes.size(), phonePage::largestRequest(Limits));
    const ParsedRequest parsed = parseRequest(bytes, Limits);
    // refusal is streamed so that a wrong refusal shows its status.
    EXPECT_EQ(parsed.status, ParsedRequest::Complete) << parsed.refusal;
    EXPECT_EQ(parsed.length, bytes.size());
}

TEST(RequestParser, IgnoresRangesAndClosesOnRequest)
{
    // A Range header is taken without refusal, and "Close" in mixed case still ends keep-alive.
    const ParsedRequest parsed = parseRequest(
        "GET / HTTP/1.1\r\nRange: bytes=0-,0-,0-\r\nConnection: Close\r\n\r\n", Limits);
    ASSERT_EQ(parsed.status, ParsedRequest::Complete);
    EXPECT_FALSE(parsed.request.keepAlive);
}

// Before pairing, the token opens only the page and pair, and the secret opens nothing. After
// pairing, the roles move: the token gives NoToken and the secret opens page, pair, taps and the
// screen picture.
TEST(RequestRoute, TheTokenOpensThePageUntilABrowserPairsThenOnlyItsSecretDoes)
{
    const std::string token = "0123456789abcdef0123456789abcdef";
    const std::string secret = "fedcba9876543210fedcba9876543210";
    const std::map<std::string, phonePage::Asset> assets{{"", {"text/html", "page"}},
                                                         {"icon.png", {"image/png", "png"}}};
    using phonePage::Route;
    // An empty secret stands for no browser having paired yet.
    const phonePage::Credentials unpaired{token, {}};
    const phonePage::Credentials paired{token, secret};
    const struct
    {
        const char *method;
        std::string target;
        Route::Kind beforePairing;
        Route::Kind afterPairing;
    } cases[] = {
        {"GET", "/" + token + "/", Route::Page, Route::NoToken},
        {"HEAD", "/" + token + "/icon.png", Route::Page, Route::NoToken},
        {"GET", "/" + token + "/?from=qr", Route::Page, Route::NoToken},
        {"POST", "/" + token + "/pair", Route::Pair, Route::NoToken},
        {"POST", "/" + token + "/key/left", Route::NotFound, Route::NoToken},
        {"GET", "/" + secret + "/", Route::NoToken, Route::Page},
        {"POST", "/" + secret + "/pair", Route::NoToken, Route::Pair},
        {"POST", "/" + secret + "/key/left", Route::NoToken, Route::Tap},
        {"POST", "/" + secret + "/key/up", Route::NoToken, Route::NotFound},
        {"GET", "/" + secret + "/key/left", Route::NoToken, Route::NotFound},
        {"GET", "/" + secret + "/pair", Route::NoToken, Route::NotFound},
        {"POST", "/" + secret + "/pair/", Route::NoToken, Route::NotFound},
        {"GET", "/" + token + "/" + secret + "/", Route::NotFound, Route::NoToken},
        {"GET", "/" + token + "/screen.jpg", Route::NotFound, Route::NoToken},
        {"GET", "/" + secret + "/screen.jpg", Route::NoToken, Route::Screen},
        {"HEAD", "/" + secret + "/screen.jpg", Route::NoToken, Route::NotFound},
        {"POST", "/" + secret + "/screen.jpg", Route::NoToken, Route::NotFound},
    };
    for (const auto &c : cases) {
        // keepAlive is true here; it plays no part in routing.
        const phonePage::Request request{c.method, c.target, true};
        EXPECT_EQ(phonePage::routeRequest(request, unpaired, assets).kind, c.beforePairing)
            << c.method << " " << c.target;
        EXPECT_EQ(phonePage::routeRequest(request, paired, assets).kind, c.afterPairing)
            << c.method << " " << c.target;
    }
}

TEST(RequestRoute, OnlyTheKeyOpensAnything)
{
    // Once paired, as every tap is.
    const std::string token = "0123456789abcdef0123456789abcdef";
    // The first field is a token that no target here carries, so every route below is decided by
    // the second, the secret.
    const phonePage::Credentials keys{"ffffffffffffffffffffffffffffffff", token};
    const std::map<std::string, phonePage::Asset> assets{{"", {"text/html", "page"}},
                                                         {"icon.png", {"image/png", "png"}}};
    using phonePage::Route;
    const struct
    {
        const char *method;
        std::string target;
        Route::Kind kind;
    } cases[] = {
        {"GET", "/" + token + "/", Route::Page},
        {"HEAD", "/" + token + "/icon.png", Route::Page},
        {"GET", "/" + token + "/?from=qr", Route::Page},
        {"POST", "/" + token + "/key/left", Route::Tap},
        {"POST", "/" + token + "/pair", Route::Pair},
        {"POST", "/" + token + "/key/up", Route::NotFound},
        {"GET", "/" + token + "/key/left", Route::NotFound},
        {"PUT", "/" + token + "/", Route::NotFound},
        {"GET", "/" + token + "/x/icon.png", Route::NotFound},
        {"GET", "/" + token, Route::NoToken},
        {"GET", "/" + token + "0/", Route::NoToken},
        {"GET", "/" + token.substr(1) + "/", Route::NoToken},
        {"GET", "//" + token + "/", Route::NoToken},
        {"GET", "/", Route::NoToken},
    };
    for (const auto &c : cases) {
        const Route route = phonePage::routeRequest({c.method, c.target, true}, keys, assets);
        EXPECT_EQ(route.kind, c.kind) << c.method << " " << c.target;
    }
    // The command is the text handed to the tap handler: key "next" becomes VK_NEXT_TRACK.
    const Route tap =
        phonePage::routeRequest({"POST", "/" + token + "/key/next", true}, keys, assets);
    EXPECT_EQ(tap.command, "RemoteCommand-SendKey-VK_NEXT_TRACK");
}
