#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Text in every script, drawn as the labels show it. GDI draws a character the font lacks as an
// empty box, and the windows' "MS Sans Serif" lacks most of the world's scripts.
namespace win32 {

// How drawwrapped goes about it: text the font draws as it stands by GDI alone and the rest
// through Uniscribe (`fastest`), or all of it through Uniscribe (`shaped`). Both draw alike.
enum class Drawing { fastest, shaped };

// Draws `text` in the device context's font and text colour, on a transparent background, each
// line centred in `box` and wrapped where the text may break between words (within a word too
// when one word is wider than the box), with a new line at each line break. Every character the
// font has is drawn in it; every one it lacks, in the first of the system's fonts found to have
// it, at the same size, weight and slant. Each script is shaped and each line ordered as it reads.
void drawwrapped(HDC dc, std::wstring_view text, const RECT& box,
                 Drawing drawing = Drawing::fastest);

// For a control the system draws in one font, the device context's: the name of one of the
// system's fonts that has the characters of `text` that font lacks, or an empty name when it has
// them all or no font has them.
std::wstring standinface(HDC dc, std::wstring_view text);

} // namespace win32
