#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// Text in every script, drawn as the labels show it. GDI draws a character the font lacks as an
// empty box, and the windows' "MS Sans Serif" lacks most of the world's scripts.
namespace win32 {

// Draws `text` in the device context's font and text colour, on a transparent background, each
// line centred in `box` and wrapped where the text may break between words (within a word too
// when one word is wider than the box, but never inside a character, a combining sequence or an
// emoji sequence), with a new line at each line or paragraph break. Tabs go to tab stops every
// eight average character widths from the line's start. Every character the font has is drawn in
// it; every one it lacks, in the first of the system's fonts that has it, at the same size, weight
// and slant. Each script is shaped and each line ordered as it reads.
void drawwrapped(HDC dc, std::wstring_view text, const RECT& box);

// A stretch of text drawn in one face: from `start` (in UTF-16 units) to the next stretch.
struct FaceRun
{
    std::size_t start;
    // Empty for the device context's own font.
    std::wstring face;
    // Whether its script is one the system shapes: the system's own controls then find a font
    // for it themselves, where the face they are given lacks it.
    bool complex;
};

// The faces drawwrapped draws `text` in, with the device context's font: each character the font
// has in that font, each one it lacks in the first of the system's fonts that has it. The same
// text gives the same faces throughout a run. Stretches never split a character or a cluster; a
// new one starts where the face changes or the script's being complex does.
std::vector<FaceRun> faceruns(HDC dc, std::wstring_view text);

} // namespace win32
