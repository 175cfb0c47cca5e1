#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The code points of UTF-16 text, as the windows' text layout takes them.
namespace win32 {

inline constexpr char32_t firstsupplementary = 0x10000;

// Where a paragraph ends: the line ends of every system, and the line and paragraph separators.
inline constexpr std::wstring_view paragraphends = L"\r\n\u2028\u2029";

inline bool ishighsurrogate(wchar_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

inline bool islowsurrogate(wchar_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// The code point that starts at `at`; a surrogate without its other half stands for itself.
inline char32_t codepointat(std::wstring_view text, std::size_t at)
{
    if (ishighsurrogate(text[at]) && at + 1 < text.size() && islowsurrogate(text[at + 1]))
        return firstsupplementary + ((static_cast<char32_t>(text[at]) - 0xD800) << 10) +
               (static_cast<char32_t>(text[at + 1]) - 0xDC00);
    return text[at];
}

inline std::size_t unitsof(char32_t c)
{
    return c >= firstsupplementary ? 2 : 1;
}

inline void append(std::wstring& text, char32_t c)
{
    if (c < firstsupplementary) {
        text += static_cast<wchar_t>(c);
        return;
    }
    text += static_cast<wchar_t>(0xD800 + ((c - firstsupplementary) >> 10));
    text += static_cast<wchar_t>(0xDC00 + ((c - firstsupplementary) & 0x3FF));
}

// Code points that draw nothing of their own: controls, joiners, marks of direction, variation
// selectors and tags. No font needs to have them.
inline bool drawsnothing(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

} // namespace win32
