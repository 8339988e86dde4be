#include "debugcapture.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The layout of the DBWIN_BUFFER section that OutputDebugString writes into when no debugger
// is attached: the writer's process id, then the text in the ANSI code page.
constexpr DWORD SectionSize = 4096;

std::string ansiToUtf8(const char *text)
{
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (wideLength <= 1)
        return {};
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), wideLength);
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length - 1));
    return utf8;
}

} // namespace

struct DebugCapture::Native
{
    HANDLE bufferReady = nullptr;
    HANDLE dataReady = nullptr; // manual-reset, so text() can look at it without taking it
    HANDLE section = nullptr;
    const char *view = nullptr;
    std::atomic<bool> stop{false};
    std::mutex lock; // held while a text is taken out of the section
    std::string captured;
    std::thread reader;

    void read()
    {
        while (!stop) {
            if (WaitForSingleObject(dataReady, 50) != WAIT_OBJECT_0)
                continue;
            std::lock_guard<std::mutex> guard(lock);
            ResetEvent(dataReady);
            DWORD pid = 0;
            memcpy(&pid, view, sizeof pid);
            if (pid == GetCurrentProcessId())
                captured += ansiToUtf8(view + sizeof pid);
            SetEvent(bufferReady);
        }
    }
};

DebugCapture::DebugCapture() : native(new Native)
{
    native->bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    native->dataReady = CreateEventW(nullptr, TRUE, FALSE, L"DBWIN_DATA_READY");
    native->section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         SectionSize, L"DBWIN_BUFFER");
    if (!native->bufferReady || !native->dataReady || !native->section)
        return;
    native->view =
        static_cast<const char *>(MapViewOfFile(native->section, FILE_MAP_READ, 0, 0, SectionSize));
    if (!native->view)
        return;
    native->reader = std::thread([this] { native->read(); });
    SetEvent(native->bufferReady);
}

DebugCapture::~DebugCapture()
{
    native->stop = true;
    if (native->reader.joinable())
        native->reader.join();
    if (native->view)
        UnmapViewOfFile(native->view);
    for (HANDLE handle : {native->section, native->dataReady, native->bufferReady}) {
        if (handle)
            CloseHandle(handle);
    }
}

std::string DebugCapture::text()
{
    // OutputDebugString has returned once the text is in the section: wait until it is out.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(native->lock);
            if (!native->dataReady || WaitForSingleObject(native->dataReady, 0) != WAIT_OBJECT_0)
                return native->captured;
        }
        Sleep(1);
    }
}
