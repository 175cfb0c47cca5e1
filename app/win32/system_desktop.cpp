#include "system_desktop.h"

#include "notepad.h"
#include "win32_common/top_level_window.h"
#include "win32_common/unicode.h"

namespace win32 {

namespace {

// The caption of every message box: the program's name.
constexpr wchar_t messagecaption[] = L"Orlinde";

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

void reportfailure(HWND owner, const std::string& failure)
{
    MessageBoxW(owner, widen(failure + "\nOrlinde will now close.").c_str(), messagecaption,
                MB_OK | MB_ICONERROR);
}

// The window is asked for its handle only when a box is shown: it may not have one yet when its
// desktop is made.
Desktop systemdesktop(const TopLevelWindow& owner, std::shared_ptr<bool> failed)
{
    const TopLevelWindow* const window = &owner;
    return Desktop{
        .showmessage =
            [window](const std::string& text) {
                MessageBoxW(window->handle(), widen(text).c_str(), messagecaption, MB_OK);
            },
        .starteditor = startnotepad,
        .waitpainting = waitpainting,
        .fail =
            [window](const std::string& failure) {
                reportfailure(window->handle(), failure);
                PostQuitMessage(1);
            },
        .failed = std::move(failed),
    };
}

} // namespace win32
