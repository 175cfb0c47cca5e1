/*
 * Converts text between UTF-8 and the UTF-16 the Windows calls take, and reads system error
 * messages and window text into these strings. Each conversion first asks the system for the
 * converted length, then converts into a string of that size.
 */
#include "unicode.h"

#include "scoped_handles.h"

namespace win32 {

std::wstring widen(std::string_view utf8)
{
    // Empty input returns at once, without asking the system to convert zero characters.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), static_cast<int>(utf8.size()),
                        nullptr, nullptr);
    return utf8;
}

std::string systemmessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Owns the buffer the system allocated, freeing it with LocalFree on every return, the error
    // one included.
    const Scoped<wchar_t*, LocalFree> owned(text);
    if (length == 0)
        return "Error " + std::to_string(code);
    std::wstring_view message(text, length);
    // The system ends its messages with a line end.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.remove_suffix(1);
    return narrow(message);
}

std::wstring windowtext(HWND window)
{
    // One more than the length leaves room for the terminator GetWindowTextW writes; the string is
    // then cut to the count it returns, so "Amen" fills a 5-wide buffer and ends as 4 characters.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace win32
