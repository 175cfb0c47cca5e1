#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// Every handle and GDI object the program makes is owned by one of these, so no path leaks one.
namespace win32 {

template <auto release> struct Releaser
{
    template <typename Handle> void operator()(Handle handle) const { release(handle); }
};

template <typename Handle, auto release>
using Scoped = std::unique_ptr<std::remove_pointer_t<Handle>, Releaser<release>>;

using ScopedWindow = Scoped<HWND, DestroyWindow>;
using ScopedFont = Scoped<HFONT, DeleteObject>;
using ScopedBrush = Scoped<HBRUSH, DeleteObject>;
using ScopedAccelerators = Scoped<HACCEL, DestroyAcceleratorTable>;
using ScopedHandle = Scoped<HANDLE, CloseHandle>;
using ScopedGlobal = Scoped<HGLOBAL, GlobalFree>;

// The clipboard, open while this lives.
class OpenClipboard
{
public:
    explicit OpenClipboard(HWND owner) : open_(::OpenClipboard(owner) != 0) {}
    ~OpenClipboard()
    {
        if (open_)
            CloseClipboard();
    }
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;

    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// Memory of a global handle, locked while this lives.
class LockedGlobal
{
public:
    explicit LockedGlobal(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
    ~LockedGlobal()
    {
        if (data_)
            GlobalUnlock(memory_);
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;

    void* data() const { return data_; }

private:
    HGLOBAL memory_;
    void* data_;
};

} // namespace win32
