#pragma once

#include "win32_common/window_look.h"

#include <windows.h>

// The box a new verse is typed in: a multi-line text box with a vertical scroll bar. A double
// quote would end the verse's record in the verse file, so every double quote that reaches the
// box, typed, composed, pasted or dropped, becomes an apostrophe. Enter starts a new line; Tab
// and Escape are left to the window. It holds up to `limit` characters, far more than the
// longest verse the reader shows whole; when a paste would make more, it takes what fits and
// tells the window with EN_MAXTEXT.
namespace win32::versebox {

inline constexpr int limit = 1 << 17;

HWND create(HWND parent, int id, const look::Twips& where, UINT dpi);

// Turns the double quotes that arrived some other way; the window calls it on EN_CHANGE.
void turnquotes(HWND box);

} // namespace win32::versebox
