// Standard error as the diagnostics write it: a reader that stops reading or goes away never
// holds up or ends the writer.
#include "platform/debugoutput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// fd 2 replaced by a one-page pipe for the length of a test; the test holds the read end.
class StandardErrorPipe
{
public:
    StandardErrorPipe()
    {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
        ::fcntl(writeEnd, F_SETPIPE_SZ, 4096);
        savedStderr = ::dup(STDERR_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
    }
    ~StandardErrorPipe()
    {
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
        ::close(writeEnd);
        closeReader();
    }

    // Fills the pipe through a non-blocking description of the test's own.
    void fill()
    {
        const int filler = ::open(("/proc/self/fd/" + std::to_string(writeEnd)).c_str(),
                                  O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, EAGAIN);
        ::close(filler);
    }

    std::string drain()
    {
        std::string all;
        const int flags = ::fcntl(readEnd, F_GETFL);
        ::fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
        char chunk[4096];
        ssize_t count;
        while ((count = ::read(readEnd, chunk, sizeof chunk)) > 0)
            all.append(chunk, static_cast<std::size_t>(count));
        ::fcntl(readEnd, F_SETFL, flags);
        return all;
    }

    void closeReader()
    {
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = -1;
    }

private:
    int readEnd = -1;
    int writeEnd = -1;
    int savedStderr = -1;
};

// Runs the write on a thread of its own, so a write that blocks shows as a failure here rather
// than a hung test. Leaves the thread behind in that case; the pipe's drain then frees it.
bool returnsWhileNobodyReads(const char16_t *text)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([text, done] {
        platform::outputDebugString(text);
        done->set_value();
    }).detach();
    return returned.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(DebugOutputPosix, FullPipeDropsLinesAndTheNextLineCountsThem)
{
    StandardErrorPipe pipe;
    platform::outputDebugString(u"first\n");
    EXPECT_EQ(pipe.drain(), "first\n");

    pipe.fill();
    EXPECT_TRUE(returnsWhileNobodyReads(u"dropped one\n"));
    EXPECT_TRUE(returnsWhileNobodyReads(u"dropped two\n"));
    const std::string filled = pipe.drain();
    EXPECT_EQ(filled.find("dropped"), std::string::npos) << "a line went into a full pipe";

    platform::outputDebugString(u"after\n");
    EXPECT_EQ(pipe.drain(), "2 log lines lost: standard error did not take them in time\nafter\n");
    platform::outputDebugString(u"next\n");
    EXPECT_EQ(pipe.drain(), "next\n");
}

TEST(DebugOutputPosix, ReaderGoneIsNoSignalAndNoError)
{
    StandardErrorPipe pipe;
    platform::outputDebugString(u"while read\n");
    EXPECT_EQ(pipe.drain(), "while read\n");
    pipe.closeReader();

    // With SIGPIPE at its default action, a write that raised it would end this test program.
    ASSERT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    platform::outputDebugString(u"nobody reads this\n");
    platform::outputDebugString(u"nor this\n");
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
}

TEST(DebugOutputPosix, PipeWithoutReaderFromTheStart)
{
    StandardErrorPipe pipe;
    pipe.closeReader();
    EXPECT_TRUE(returnsWhileNobodyReads(u"nobody reads this\n"));
}

} // namespace
