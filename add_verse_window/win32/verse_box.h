#pragma once

#include "win32_common/script_text.h"
#include "win32_common/window_look.h"

#include <windows.h>

#include <string>
#include <vector>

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
// taken before the box lays the paste out, rather than laying it out twice, and a box of the
// other kind put in the box's place, which the paste then goes into.
inline constexpr UINT willhold = WM_APP + 1;

// The message a rich box sends its window at each character typed into it (WM_CHAR or
// WM_IME_CHAR), before the box takes it or refuses it, with the UTF-16 unit as its WPARAM, a
// double quote already turned: the window may then give the place it goes the face it needs
// (setinsertionface), rather than a face afterwards, which would lay the box's whole paragraph out
// again. What an input method puts in the box itself comes with no such message.
inline constexpr UINT willtype = WM_APP + 2;

HWND create(HWND parent, int id, const look::Twips& where, UINT dpi);

// Turns the double quotes that arrived some other way in `text`, the box's text, and in the box;
// the window calls it on EN_CHANGE. True when there were any.
bool turnquotes(HWND box, std::wstring& text);

// The box draws its text in one font, as the system's plain text box does, and is fastest so. A
// text that needs two stand-in faces at once goes in a box of the rich kind instead, the system's
// rich edit box, which gives each stretch of text a face of its own; it looks and works as the
// plain box does, and tells its window of each change with EN_CHANGE too.

// Whether the rich kind can be had: the system's library for it is loaded the first time this
// is asked, so a program that never needs it never loads it.
bool richavailable();

bool isrich(HWND box);

// A box of the other kind in `box`'s place, as the window's child with its id, place, styles,
// font, text, selection and place in the tab order, the focus too when `box` had it; `box` is
// gone. Returns `box` when the box cannot be made.
HWND rebuild(HWND box, bool rich, HFONT font);

// Gives the stretch [from, to) of `text`, a rich box's text, the faces of `runs` (of that
// stretch), the box's own font where a run has none; the selection stays as it was.
void setfaces(HWND box, std::wstring_view text, std::size_t from, std::size_t to,
              const std::vector<FaceRun>& runs);

// Gives the next character typed at the caret of a rich box `run`'s face, where nothing is
// selected; a selection is left as it is.
void setinsertionface(HWND box, const FaceRun& run);

} // namespace win32::versebox
