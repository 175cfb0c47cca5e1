// Reads what the Windows program shows, from outside, as a screen reader would: the windows on
// the desktop and their controls. Run it under the same wine prefix as the program.
//
//   window_probe show
//       Prints every visible top-level window, and the program's own even when hidden, each
//       followed by its controls, one line each:
//         window PROGRAM CLASS visible=0|1 foreground=0|1 caption="..." x=X y=Y width=W height=H
//                client=WxH dpi=DPI xwindow=ID path="PATH" owner=CLASS minimised=0|1
//         control PROGRAM CLASS ID KIND focus=0|1 sel=START,END text="..." x=X y=Y width=W height=H
//       PROGRAM is the file name of the program the window belongs to, PATH its whole path, CLASS
//       that of the window that owns it ("-" for none).
//       Texts are quoted with \\, \" , \r and \n escaped; positions are on the screen. ID is the
//       X window wine shows the window in, for xdotool.
//   window_probe wait SECONDS CONDITION...
//       Waits until every condition holds, printing what is shown then; fails with what was last
//       shown when they do not within SECONDS. A condition is TEXT (some line holds it), !TEXT
//       (no line does) or N*TEXT (exactly N lines do).
//   window_probe hold FILE RELEASE
//       Opens FILE as another program might, letting others read it but not write to it, says
//       "held" and keeps it so until the file RELEASE exists.
//   window_probe holdalone FILE RELEASE
//       Opens FILE as a backup or sync program does, sharing it with nobody, says "held" and
//       keeps it so until the file RELEASE exists; fails with the system's reason when it cannot.
//   window_probe lock FILE RELEASE
//       Takes the lock every writer of the verse file takes on FILE, says "locked" and keeps it
//       until the file RELEASE exists.
//   window_probe clipboard
//       Prints the text on the clipboard, quoted as above; fails while another program has it
//       open.
//   window_probe close PROGRAM
//       Asks every window of the program whose file is named PROGRAM to close, its dialogs first,
//       until none is left.
//   window_probe activate PROGRAM CLASS
//       Brings the program's shown window of that class to the front, as a task bar would;
//       fails when it is not in front within 20 seconds.
//   window_probe taskbar PROGRAM CLASS minimise|close
//       Minimises or closes the program's shown window of that class, as its task bar button's
//       menu does.

#include "win32_common/dpi_calls.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/unicode.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using win32::narrow;

std::string quoted(std::wstring_view text)
{
    std::string out = "\"";
    for (const char c : narrow(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

std::wstring classname(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// The text of a window of another process: asked for, since the system keeps only captions.
std::wstring text(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length))
        return L"<no answer>";
    std::wstring buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()),
                        SMTO_ABORTIFHUNG, 1000, &copied);
    buffer.resize(copied);
    return buffer;
}

// The whole path of the program the window belongs to.
std::wstring programpath(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const win32::ScopedHandle handle(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle)
        return {};
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(handle.get(), 0, path, &size))
        size = 0;
    return std::wstring(path, size);
}

std::wstring programname(HWND window)
{
    const std::wstring path = programpath(window);
    return path.substr(path.find_last_of(L'\\') + 1);
}

void describecontrols(HWND window, const std::string& owner, HWND focus, std::string& out)
{
    for (HWND control = GetWindow(window, GW_CHILD); control;
         control = GetWindow(control, GW_HWNDNEXT)) {
        const std::wstring kind = classname(control);
        DWORD_PTR selection = 0;
        if (_wcsicmp(kind.c_str(), L"Edit") == 0)
            SendMessageTimeoutW(control, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 1000, &selection);
        RECT place;
        GetWindowRect(control, &place);
        out += "control " + owner + ' ' + std::to_string(GetDlgCtrlID(control)) + ' ' +
               narrow(kind) + " focus=" + (control == focus ? "1" : "0") +
               " sel=" + std::to_string(LOWORD(selection)) + ',' +
               std::to_string(HIWORD(selection)) + " text=" + quoted(text(control)) +
               " x=" + std::to_string(place.left) + " y=" + std::to_string(place.top) +
               " width=" + std::to_string(place.right - place.left) +
               " height=" + std::to_string(place.bottom - place.top) + '\n';
    }
}

// The class of the window that owns `window`, or "-" when none does.
std::string ownerclass(HWND window)
{
    const HWND owning = GetWindow(window, GW_OWNER);
    return owning ? narrow(classname(owning)) : "-";
}

std::vector<HWND> toplevelwindows();

std::string snapshot()
{
    const std::vector<HWND> windows = toplevelwindows();

    const HWND foreground = GetForegroundWindow();
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &thread);

    std::string out;
    for (const HWND window : windows) {
        const std::string kind = narrow(classname(window));
        const bool visible = IsWindowVisible(window);
        if (!visible && kind.rfind("Orlinde.", 0) != 0)
            continue;
        RECT place;
        GetWindowRect(window, &place);
        RECT client;
        GetClientRect(window, &client);
        const std::string owner = narrow(programname(window)) + ' ' + kind;
        out += "window " + owner + " visible=" + (visible ? "1" : "0") +
               " foreground=" + (window == foreground ? "1" : "0") +
               " caption=" + quoted(text(window)) + " x=" + std::to_string(place.left) +
               " y=" + std::to_string(place.top) +
               " width=" + std::to_string(place.right - place.left) +
               " height=" + std::to_string(place.bottom - place.top) +
               " client=" + std::to_string(client.right) + 'x' + std::to_string(client.bottom) +
               " dpi=" + std::to_string(win32::DpiCalls::system().windowdpi(window)) + " xwindow=" +
               std::to_string(
                   reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"))) +
               " path=" + quoted(programpath(window)) + " owner=" + ownerclass(window) +
               " minimised=" + (IsIconic(window) ? "1" : "0") + '\n';
        describecontrols(window, owner, thread.hwndFocus, out);
    }
    return out;
}

std::size_t linesholding(const std::string& lines, std::string_view text)
{
    std::size_t count = 0;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        if (std::string_view(lines).substr(start, end - start).find(text) != std::string_view::npos)
            ++count;
        start = end + 1;
    }
    return count;
}

bool holds(const std::string& lines, std::string_view condition)
{
    if (condition.starts_with('!'))
        return linesholding(lines, condition.substr(1)) == 0;
    if (const std::size_t star = condition.find('*');
        star != std::string_view::npos && star > 0 &&
        condition.substr(0, star).find_first_not_of("0123456789") == std::string_view::npos)
        return linesholding(lines, condition.substr(star + 1)) ==
               std::stoul(std::string(condition.substr(0, star)));
    return linesholding(lines, condition) > 0;
}

void print(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int wait(double seconds, const std::vector<std::string>& conditions)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string shown;
    for (;;) {
        shown = snapshot();
        bool all = true;
        for (const std::string& condition : conditions)
            all = all && holds(shown, condition);
        if (all) {
            print(stdout, shown);
            return 0;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    print(stderr, "window_probe: not shown within the time:\n");
    for (const std::string& condition : conditions)
        if (!holds(shown, condition))
            print(stderr, "  " + condition + '\n');
    print(stderr, "shown:\n" + shown);
    return 1;
}

// The high half of the offset of the byte every writer of the verse file locks.
constexpr DWORD writerslockhigh = 0x7FFFFFFF;

// Returns once `file` exists.
void waitforfile(const wchar_t* file)
{
    while (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Holds `file` open with `access`, sharing only `sharing` with others, says "held" and keeps it
// until the file `release` exists.
int holdopen(const wchar_t* file, DWORD access, DWORD sharing, const wchar_t* release)
{
    const HANDLE opened =
        CreateFileW(file, access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
        print(stderr, "window_probe: cannot open the file: " + error.message() + '\n');
        return 1;
    }
    const win32::ScopedHandle held(opened);
    print(stdout, "held\n");
    waitforfile(release);
    return 0;
}

int hold(const wchar_t* file, const wchar_t* release)
{
    return holdopen(file, GENERIC_READ, FILE_SHARE_READ, release);
}

int holdalone(const wchar_t* file, const wchar_t* release)
{
    return holdopen(file, GENERIC_READ | GENERIC_WRITE, 0, release);
}

int lock(const wchar_t* file, const wchar_t* release)
{
    const HANDLE opened = CreateFileW(file, GENERIC_READ | FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const win32::ScopedHandle locked(opened == INVALID_HANDLE_VALUE ? nullptr : opened);
    // The byte the program's writers lock, far beyond any verse file's end.
    OVERLAPPED where{};
    where.OffsetHigh = writerslockhigh;
    if (!locked || !LockFileEx(locked.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where)) {
        const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
        print(stderr, "window_probe: cannot lock the file: " + error.message() + '\n');
        return 1;
    }
    print(stdout, "locked\n");
    waitforfile(release);
    return 0;
}

// Fails while another program has the clipboard open: ask again.
int clipboard()
{
    std::wstring text;
    {
        const win32::OpenClipboard open(nullptr);
        if (!open) {
            print(stderr, "window_probe: the clipboard is open in another program\n");
            return 1;
        }
        if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            const win32::LockedGlobal locked(data);
            if (const auto* chars = static_cast<const wchar_t*>(locked.data()))
                // The text ends at its first zero, as every reader of the clipboard takes it.
                text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
        }
    }
    print(stdout, quoted(text) + '\n');
    return 0;
}

std::vector<HWND> toplevelwindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

int close(std::wstring_view name)
{
    for (int round = 0; round < 100; ++round) {
        bool left = false;
        for (const HWND window : toplevelwindows()) {
            if (!IsWindowVisible(window) || programname(window) != name)
                continue;
            left = true;
            // A window with a dialog in front of it is disabled: the dialog goes first.
            if (IsWindowEnabled(window))
                PostMessageW(window, WM_CLOSE, 0, 0);
        }
        if (!left)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 1;
}

int taskbar(std::wstring_view name, std::wstring_view kind, std::wstring_view command)
{
    const WPARAM syscommand = command == L"minimise" ? SC_MINIMIZE : SC_CLOSE;
    for (const HWND window : toplevelwindows())
        if (IsWindowVisible(window) && programname(window) == name && classname(window) == kind)
            return PostMessageW(window, WM_SYSCOMMAND, syscommand, 0) ? 0 : 1;
    return 1;
}

// A window just shown may not take the front at once, on a busy machine above all: asked again
// until it has it, for as long as `wait` waits at most.
int activate(std::wstring_view name, std::wstring_view kind)
{
    constexpr auto patience = std::chrono::seconds(20);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    do {
        for (const HWND window : toplevelwindows())
            if (IsWindowVisible(window) && programname(window) == name &&
                classname(window) == kind && SetForegroundWindow(window) &&
                GetForegroundWindow() == window)
                return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return 1;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    const std::wstring_view command = argc > 1 ? argv[1] : L"";
    if (command == L"show" && argc == 2) {
        print(stdout, snapshot());
        return 0;
    }
    if (command == L"wait" && argc >= 4) {
        std::vector<std::string> conditions;
        for (int i = 3; i < argc; ++i)
            conditions.push_back(narrow(argv[i]));
        return wait(std::stod(argv[2]), conditions);
    }
    if (command == L"hold" && argc == 4)
        return hold(argv[2], argv[3]);
    if (command == L"holdalone" && argc == 4)
        return holdalone(argv[2], argv[3]);
    if (command == L"lock" && argc == 4)
        return lock(argv[2], argv[3]);
    if (command == L"clipboard" && argc == 2)
        return clipboard();
    if (command == L"close" && argc == 3)
        return close(argv[2]);
    if (command == L"activate" && argc == 4)
        return activate(argv[2], argv[3]);
    if (command == L"taskbar" && argc == 5 &&
        (argv[4] == std::wstring_view(L"minimise") || argv[4] == std::wstring_view(L"close")))
        return taskbar(argv[2], argv[3], argv[4]);
    print(stderr, "usage: window_probe show | wait SECONDS CONDITION... | hold FILE RELEASE | "
                  "holdalone FILE RELEASE | lock FILE RELEASE | clipboard | close PROGRAM | "
                  "activate PROGRAM CLASS | taskbar PROGRAM CLASS minimise|close\n");
    return 2;
}
