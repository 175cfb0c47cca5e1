#pragma once

#include "verse_folder.h"
#include "win32/form1.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/unicode.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Helpers for testing the Win32 windows in the test's own process: the message loop as the
// program runs it, and a keyboard.

// Hands every queued message to the windows as the program's loop does, the windows' keys first.
// Returns false once WM_QUIT has come, with its exit status in `status`.
template <typename... Windows> bool pump(int& status, Windows&... windows)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            status = static_cast<int>(message.wParam);
            return false;
        }
        if ((windows.translatekeys(message) || ...))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// Pumps messages until `done` holds, for at most five seconds.
template <typename... Windows>
bool pumpuntil(const std::function<bool()>& done, Windows&... windows)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (!done()) {
        if (!pump(status, windows...) || std::chrono::steady_clock::now() > deadline)
            return done();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The keyboard, through the system's input queue like a person's: to the focused window.
inline void sendkeys(const std::vector<INPUT>& keys)
{
    SendInput(static_cast<UINT>(keys.size()), const_cast<INPUT*>(keys.data()), sizeof(INPUT));
}

inline INPUT keyinput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses `key` while holding `modifiers`.
inline void presskey(WORD key, std::initializer_list<WORD> modifiers = {})
{
    std::vector<INPUT> keys;
    for (const WORD modifier : modifiers)
        keys.push_back(keyinput(modifier, false));
    keys.push_back(keyinput(key, false));
    keys.push_back(keyinput(key, true));
    for (const WORD modifier : modifiers)
        keys.push_back(keyinput(modifier, true));
    sendkeys(keys);
}

// Types `text` character by character, as an input method delivers characters.
inline void typetext(std::wstring_view text)
{
    std::vector<INPUT> keys;
    for (const wchar_t c : text) {
        for (const bool up : {false, true}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c;
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            keys.push_back(input);
        }
    }
    sendkeys(keys);
}

// Clicks the left mouse button at `where` in the window's client area, through the system's
// input queue, so the click goes wherever the system sends it.
inline void clickat(HWND window, POINT where)
{
    ClientToScreen(window, &where);
    SetCursorPos(where.x, where.y);
    std::vector<INPUT> clicks(2);
    for (INPUT& click : clicks)
        click.type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks.data(), sizeof(INPUT));
}

inline std::string controltext(HWND window, int id)
{
    return win32::narrow(win32::windowtext(GetDlgItem(window, id)));
}

inline RECT childrect(HWND window, int id)
{
    RECT rect;
    GetWindowRect(GetDlgItem(window, id), &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline SIZE clientsize(HWND window)
{
    RECT rect;
    GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

inline LOGFONTW controlfont(HWND window, int id)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, id), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    return font;
}

// Chooses the entry of the main window's menu with this caption, as a click on it does.
inline bool choosemenu(HWND window, std::wstring_view caption)
{
    const HMENU bar = GetMenu(window);
    for (const HMENU menu : {bar, GetSubMenu(bar, 0)}) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64];
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            if (caption == text && !GetSubMenu(menu, i)) {
                PostMessageW(window, WM_COMMAND, GetMenuItemID(menu, i), 0);
                return true;
            }
        }
    }
    return false;
}

// A control's client area as it draws it, one 0x00RRGGBB value a pixel, row by row.
inline std::vector<std::uint32_t> clientimage(HWND control)
{
    const SIZE size = clientsize(control);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size.cx;
    format.bmiHeader.biHeight = -size.cy;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    const win32::ScopedDC dc(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    const win32::ScopedBitmap bitmap(
        CreateDIBSection(dc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> image(pixels, pixels + size.cx * size.cy);
    SelectObject(dc.get(), previous);
    return image;
}

// What the screen shows of the window's client area, one 0x00RRGGBB value a pixel.
inline std::vector<std::uint32_t> onscreen(HWND window)
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const SIZE size = clientsize(window);
    const win32::ScopedDC screen(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size.cx;
    format.bmiHeader.biHeight = -size.cy;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    const win32::ScopedDC dc(CreateCompatibleDC(screen.get()));
    void* bits = nullptr;
    const win32::ScopedBitmap bitmap(
        CreateDIBSection(dc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
    BitBlt(dc.get(), 0, 0, size.cx, size.cy, screen.get(), origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> image(pixels, pixels + size.cx * size.cy);
    SelectObject(dc.get(), previous);
    return image;
}

// Tells `window` that it is now on a monitor at `dpi` and moves it to `place`, as Windows does.
inline void changedpi(HWND window, UINT dpi, RECT place)
{
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&place));
}

// The same number of characters as `verse`, spaces where it has them, from the private use area,
// which no font has: drawn as the boxes of characters no font has.
inline std::wstring privateuse(std::wstring_view verse)
{
    std::wstring boxes;
    wchar_t next = 0xE000;
    for (const wchar_t c : verse)
        boxes += c == L' ' ? c : next++;
    return boxes;
}

// A verse in each of three scripts that "MS Sans Serif" lacks.
inline const std::pair<const char*, std::wstring> versesinscripts[] = {
    {"Hebrew", L"\u05e9\u05de\u05e2 \u05ea\u05e4\u05dc\u05ea\u05d9 \u05d9\u05d4\u05d5\u05d4"},
    {"Arabic", L"\u0627\u062f\u0639\u0648\u0646\u064a \u0623\u0633\u062a\u062c\u0628 "
               L"\u0644\u0643\u0645"},
    {"Chinese",
     L"\u4f60\u4eec\u7948\u6c42\uff0c\u5c31\u7ed9\u4f60\u4eec\uff1b\u5bfb\u627e\uff0c"
     L"\u5c31\u5bfb\u89c1\uff1b\u53e9\u95e8\uff0c\u5c31\u7ed9\u4f60\u4eec\u5f00\u95e8\u3002"
     L"\u56e0\u4e3a\u51e1\u7948\u6c42\u7684\uff0c\u5c31\u5f97\u7740"},
};

inline bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != 0;
}
