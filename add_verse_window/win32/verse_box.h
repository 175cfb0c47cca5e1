#pragma once

#include "win32_common/window_look.h"

#include <windows.h>

#include <string>

// The box a new verse is typed in: a multi-line text box with a vertical scroll bar. A double
// quote would end the verse's record in the verse file, so every double quote that reaches the
// box, typed, composed, pasted or dropped, becomes an apostrophe. Enter starts a new line; Tab
// and Escape are left to the window. It holds up to `limit` characters, far more than the
// longest verse the reader shows whole; when a paste would make more, it takes what fits, up to
// the last whole character, and tells the window with a `pastecut` notification.
namespace win32::versebox {

inline constexpr int limit = 1 << 17;

// The notification code of the box's WM_COMMAND when a paste was cut. The system's own
// EN_MAXTEXT also comes at a key typed into a full box, when nothing was left out.
inline constexpr WORD pastecut = 0x8001;

// The message the box sends its window just before a paste goes in, with the whole text the box
// is about to hold (a `const std::wstring*`) as its LPARAM: a font the text needs can then be
// taken before the box lays the paste out, rather than laying it out twice.
inline constexpr UINT willhold = WM_APP + 1;

HWND create(HWND parent, int id, const look::Twips& where, UINT dpi);

// Turns the double quotes that arrived some other way in `text`, the box's text, and in the box;
// the window calls it on EN_CHANGE.
void turnquotes(HWND box, std::wstring& text);

} // namespace win32::versebox
