#include "system_desktop.h"

#include "notepad.h"
#include "win32/unicode.h"

#include <windows.h>

namespace win32 {

namespace {

// The caption of every message box: the program's name.
constexpr wchar_t messagecaption[] = L"Orlinde";

void showmessage(const std::string& text)
{
    MessageBoxW(GetActiveWindow(), widen(text).c_str(), messagecaption, MB_OK);
}

// Lets the windows paint, and nothing else, while an Add waits for the verse file.
void waitpainting(std::chrono::milliseconds time)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(time.count());
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_PAINT);
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

} // namespace

void reportfailure(const std::string& failure)
{
    MessageBoxW(GetActiveWindow(), widen(failure + "\nOrlinde will now close.").c_str(),
                messagecaption, MB_OK | MB_ICONERROR);
}

Desktop systemdesktop()
{
    return Desktop{
        .showmessage = showmessage,
        .starteditor = startnotepad,
        .waitpainting = waitpainting,
        .fail =
            [](const std::string& failure) {
                reportfailure(failure);
                PostQuitMessage(1);
            },
    };
}

} // namespace win32
