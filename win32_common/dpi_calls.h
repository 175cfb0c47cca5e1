#pragma once

#include <windows.h>

namespace win32 {

// The calls that lay a window out for the DPI of its own monitor. Only Windows 10 has them, so they
// are looked up in user32 as the program runs, and the program starts on Windows 7 and 8.1 too.
// Where one is missing, what Windows 7 has stands in for it, at the system's DPI: the one DPI
// there is on Windows 7, and the one the frames of the windows keep on Windows 8.1.
class DpiCalls
{
public:
    // Finds a function of user32 by name: nullptr where this Windows has none of that name.
    using Finder = FARPROC (*)(const char* name);

    // This Windows' own, looked up the first time they are asked for.
    static const DpiCalls& system();

    explicit DpiCalls(Finder find);

    // The system's DPI: that of the main monitor when the user logged on.
    UINT systemdpi() const;
    // The DPI `window` is shown at.
    UINT windowdpi(HWND window) const;
    // Grows `client`, a top-level window's client area, to the whole window: frame, caption and
    // menu bar at `dpi`.
    void addframe(RECT& client, DWORD style, bool menu, DWORD exstyle, UINT dpi) const;
    // The system's font for messages, text boxes and buttons, at `dpi`.
    LOGFONTW messagefont(UINT dpi) const;
    // Has the system scale the frame, caption and menu bar of `window`, which is being created,
    // with the window's DPI, where it does not by itself.
    void scaleframe(HWND window) const;

private:
    UINT(WINAPI* getdpiforsystem_)();
    UINT(WINAPI* getdpiforwindow_)(HWND);
    BOOL(WINAPI* adjustwindowrectexfordpi_)(RECT*, DWORD, BOOL, DWORD, UINT);
    BOOL(WINAPI* systemparametersinfofordpi_)(UINT, UINT, void*, UINT, UINT);
    BOOL(WINAPI* enablenonclientdpiscaling_)(HWND);
};

} // namespace win32
