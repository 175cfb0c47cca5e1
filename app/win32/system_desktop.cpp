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
        .fail =
            [](const std::string& failure) {
                reportfailure(failure);
                PostQuitMessage(1);
            },
    };
}

} // namespace win32
