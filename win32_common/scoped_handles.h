#pragma once

#include "uniscribe.h"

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
using ScopedBitmap = Scoped<HBITMAP, DeleteObject>;
using ScopedDC = Scoped<HDC, DeleteDC>;
using ScopedModule = Scoped<HMODULE, FreeLibrary>;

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

// A window's painting, begun when this is made and ended when it goes.
class WindowPainting
{
public:
    explicit WindowPainting(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~WindowPainting() { EndPaint(window_, &paint_); }
    WindowPainting(const WindowPainting&) = delete;
    WindowPainting& operator=(const WindowPainting&) = delete;

    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// The screen's device context, released when this goes.
class ScreenDC
{
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;

    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// A device context's state, saved when this is made and restored when it goes.
class SavedDC
{
public:
    explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedDC() { RestoreDC(dc_, saved_); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC dc_;
    int saved_;
};

// What Uniscribe keeps of one font between calls, freed when this goes. Only Uniscribe fills it.
class ScriptCache
{
public:
    ScriptCache() = default;
    ~ScriptCache()
    {
        if (cache_)
            uniscribe()->ScriptFreeCache(&cache_);
    }
    ScriptCache(const ScriptCache&) = delete;
    ScriptCache& operator=(const ScriptCache&) = delete;

    SCRIPT_CACHE* get() { return &cache_; }

private:
    SCRIPT_CACHE cache_ = nullptr;
};

} // namespace win32
