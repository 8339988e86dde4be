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

struct DebugCapture::Private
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

DebugCapture::DebugCapture() : d(new Private)
{
    d->bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    d->dataReady = CreateEventW(nullptr, TRUE, FALSE, L"DBWIN_DATA_READY");
    d->section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SectionSize,
                                    L"DBWIN_BUFFER");
    if (!d->bufferReady || !d->dataReady || !d->section)
        return;
    d->view =
        static_cast<const char *>(MapViewOfFile(d->section, FILE_MAP_READ, 0, 0, SectionSize));
    if (!d->view)
        return;
    d->reader = std::thread([this] { d->read(); });
    SetEvent(d->bufferReady);
}

DebugCapture::~DebugCapture()
{
    d->stop = true;
    if (d->reader.joinable())
        d->reader.join();
    if (d->view)
        UnmapViewOfFile(d->view);
    for (HANDLE handle : {d->section, d->dataReady, d->bufferReady}) {
        if (handle)
            CloseHandle(handle);
    }
}

std::string DebugCapture::text()
{
    // OutputDebugString has returned once the text is in the section: wait until it is out.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(d->lock);
            if (!d->dataReady || WaitForSingleObject(d->dataReady, 0) != WAIT_OBJECT_0)
                return d->captured;
        }
        Sleep(1);
    }
}
