#include "phonepage/server.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

constexpr std::uint16_t PrivilegedPort = 80;
constexpr uid_t Nobody = 65534;

// What a start on `port` gives as a user without the right to bind ports below 1024: the step
// that failed and the system's words, as "<step> <message>"; "" when it started, "skip:" when
// the user could not be changed (in a user namespace that maps only the caller).
std::string startAsNobody(std::uint16_t port)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string outcome;
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            outcome = "skip:";
        } else {
            phonePage::Server server({},
                                     [](std::string_view, phonePage::Server::Clock::time_point) {});
            auto step = phonePage::Server::StartStep::MakeToken;
            if (const platform::SystemError error = server.start(port, &step))
                outcome = std::to_string(static_cast<int>(step)) + " " + error.message();
        }
        [[maybe_unused]] const ssize_t written =
            ::write(pipeEnds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string outcome;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        outcome.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return outcome;
}

} // namespace

TEST(PhonePageServerRights, APortBelow1024GivesTheSystemsWordsNotAPortInUse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to start the server as another user";
    const std::string outcome = startAsNobody(PrivilegedPort);
    if (outcome == "skip:")
        GTEST_SKIP() << "no other user to be in this namespace";
    EXPECT_EQ(outcome, std::to_string(static_cast<int>(phonePage::Server::StartStep::Listen)) +
                           " Permission denied");
}
