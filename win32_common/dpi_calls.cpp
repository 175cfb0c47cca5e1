#include "dpi_calls.h"

#include "scoped_handles.h"

namespace win32 {

namespace {

template <typename Function>
void find(DpiCalls::Finder finder, const char* name, Function& function)
{
    // GetProcAddress gives every function one type; through void (*)() it converts to its own.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(finder(name)));
}

FARPROC inuser32(const char* name)
{
    // Loaded with the program, which imports from it.
    return GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
}

} // namespace

const DpiCalls& DpiCalls::system()
{
    static const DpiCalls calls(inuser32);
    return calls;
}

DpiCalls::DpiCalls(Finder finder)
{
    find(finder, "GetDpiForSystem", getdpiforsystem_);
    find(finder, "GetDpiForWindow", getdpiforwindow_);
    find(finder, "AdjustWindowRectExForDpi", adjustwindowrectexfordpi_);
    find(finder, "SystemParametersInfoForDpi", systemparametersinfofordpi_);
    find(finder, "EnableNonClientDpiScaling", enablenonclientdpiscaling_);
}

UINT DpiCalls::systemdpi() const
{
    if (getdpiforsystem_)
        return getdpiforsystem_();
    const ScreenDC screen;
    return static_cast<UINT>(GetDeviceCaps(screen.get(), LOGPIXELSX));
}

UINT DpiCalls::windowdpi(HWND window) const
{
    return getdpiforwindow_ ? getdpiforwindow_(window) : systemdpi();
}

// Without the call, at the system's DPI, whatever `dpi` is: Windows 7 knows no other, and Windows
// 8.1 leaves the frames of windows on a monitor of another at the system's.
void DpiCalls::addframe(RECT& client, DWORD style, bool menu, DWORD exstyle, UINT dpi) const
{
    if (adjustwindowrectexfordpi_)
        adjustwindowrectexfordpi_(&client, style, menu, exstyle, dpi);
    else
        AdjustWindowRectEx(&client, style, menu, exstyle);
}

LOGFONTW DpiCalls::messagefont(UINT dpi) const
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (systemparametersinfofordpi_) {
        systemparametersinfofordpi_(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        return metrics.lfMessageFont;
    }
    // Sized for the system's DPI, and scaled from it for a monitor of another on Windows 8.1.
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(systemdpi()));
    return font;
}

// Windows 10 before its version 1703 keeps the frames of windows at the system's DPI unless asked;
// later versions scale them by themselves, and Windows 8.1 cannot.
void DpiCalls::scaleframe(HWND window) const
{
    if (enablenonclientdpiscaling_)
        enablenonclientdpiscaling_(window);
}

} // namespace win32
