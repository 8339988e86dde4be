#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// Owns a kernel handle (events, mutexes, file mappings) and closes it.
struct HandleCloser
{
    void operator()(HANDLE handle) const
    {
        if (handle)
            CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// Owns a mapped view of a file mapping.
struct ViewUnmapper
{
    void operator()(void *view) const
    {
        if (view)
            UnmapViewOfFile(view);
    }
};
using UniqueView = std::unique_ptr<void, ViewUnmapper>;
