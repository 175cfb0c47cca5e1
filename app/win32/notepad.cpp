#include "notepad.h"

#include "verse_file.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/unicode.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace win32 {

namespace {

[[noreturn]] void cannotstart(const std::string& file, DWORD code)
{
    throw orlinde::VerseFileError("start Notepad on", file,
                                  std::error_code(static_cast<int>(code), std::system_category()));
}

// Notepad in Windows' own folder, never one found along a search path.
std::wstring notepadpath(const std::string& file)
{
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) {
        // Too small: `length` is the size it needs, with the terminating zero.
        folder.resize(length);
        length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0) {
        const DWORD code = GetLastError();
        cannotstart(file, code);
    }
    if (length >= folder.size())
        cannotstart(file, ERROR_INSUFFICIENT_BUFFER);
    folder.resize(length);
    return folder + L"\\notepad.exe";
}

// One argument of a command line, quoted so that the program receives it exactly as it stands.
std::wstring commandlineargument(std::wstring_view argument)
{
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a double quote.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        text += c;
        backslashes = 0;
    }
    text.append(backslashes * 2, L'\\');
    text += L'"';
    return text;
}

} // namespace

void startnotepad(const std::string& file)
{
    const std::wstring program = notepadpath(file);
    std::wstring commandline =
        commandlineargument(program) + L' ' + commandlineargument(widen(file));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandline.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
        const DWORD code = GetLastError();
        cannotstart(file, code);
    }
    // Nothing waits for it or keeps anything of it.
    const ScopedHandle process(started.hProcess);
    const ScopedHandle thread(started.hThread);
}

} // namespace win32
