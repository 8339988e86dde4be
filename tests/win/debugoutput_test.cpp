// Reads what outputDebugString writes the way a debug-output viewer does, through the DBWIN
// shared buffer that OutputDebugString fills when no debugger is attached: the viewer signals
// DBWIN_BUFFER_READY, the writer copies its process id and ANSI text into DBWIN_BUFFER and
// signals DBWIN_DATA_READY.
#include "platform/debugoutput.h"
#include "win_handle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr DWORD BufferSize = 4096;

struct DbwinBuffer
{
    DWORD processId;
    char text[BufferSize - sizeof(DWORD)];
};

class DebugOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(IsDebuggerPresent()) << "a debugger takes the output before DBWIN does";
        bufferReady.reset(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY"));
        ASSERT_TRUE(bufferReady);
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS))
            << "another debug-output viewer is listening";
        dataReady.reset(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY"));
        ASSERT_TRUE(dataReady);
        mapping.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         BufferSize, L"DBWIN_BUFFER"));
        ASSERT_TRUE(mapping);
        view.reset(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, BufferSize));
        ASSERT_TRUE(view);
    }

    // Writes `text` and returns what reached the buffer; fails the test when nothing did.
    void capture(const char16_t *text, std::string *captured, DWORD *processId)
    {
        ASSERT_TRUE(SetEvent(bufferReady.get()));
        platform::outputDebugString(text);
        ASSERT_EQ(WaitForSingleObject(dataReady.get(), 20000), WAIT_OBJECT_0)
            << "nothing arrived in DBWIN_BUFFER";
        const auto *buffer = static_cast<const DbwinBuffer *>(view.get());
        *processId = buffer->processId;
        captured->assign(buffer->text, strnlen(buffer->text, sizeof buffer->text));
    }

    UniqueHandle bufferReady;
    UniqueHandle dataReady;
    UniqueHandle mapping;
    UniqueView view;
};

TEST_F(DebugOutputTest, WholeTextArrivesUnchangedFromThisProcess)
{
    const struct
    {
        const char16_t *text;
        const char *expected;
    } cases[] = {
        {u"Receiver initialized\n", "Receiver initialized\n"},
        {u"RemoteCommand-SendKey-VK_RIGHT\n", "RemoteCommand-SendKey-VK_RIGHT\n"},
        {u"\n", "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        std::string captured;
        DWORD processId = 0;
        capture(c.text, &captured, &processId);
        EXPECT_EQ(captured, c.expected);
        EXPECT_EQ(processId, GetCurrentProcessId());
    }
}

} // namespace
