// Holds the clipboard open, as a clipboard manager or a remote-desktop helper does for a moment,
// for the real-window tests. Run it under the same wine prefix as the program.
//
//   clipboard_holder RELEASE
//       Opens the clipboard, says "held", and keeps it open until the file RELEASE exists; fails
//       when the clipboard cannot be opened.

#include "win32_common/scoped_handles.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// How often the holder looks for the file that lets the clipboard go: soon enough that a hold
// let go at once ends well within the time a copy waits for the clipboard.
constexpr std::chrono::milliseconds lookagain{5};

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 2) {
        std::fputs("usage: clipboard_holder RELEASE\n", stderr);
        return 2;
    }
    const win32::OpenClipboard open(nullptr);
    if (!open) {
        std::fputs("clipboard_holder: the clipboard is open in another program\n", stderr);
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    while (GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES)
        std::this_thread::sleep_for(lookagain);
    return 0;
}
