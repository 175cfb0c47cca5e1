#pragma once

#include "dpi_calls.h"
#include "scoped_handles.h"

#include <windows.h>

// The look both windows share. Positions and sizes are kept in twips, as the windows were laid
// out, and turned into pixels for the window's own DPI here.
namespace win32::look {

// A twip is 1/20 of a point: 1440 make an inch, so 15 make one pixel at 96 dots per inch.
inline constexpr int twipsperinch = 1440;

inline int pixels(int twips, UINT dpi)
{
    return MulDiv(twips, static_cast<int>(dpi), twipsperinch);
}

struct Twips
{
    int left;
    int top;
    int width;
    int height;
};

// Nothing handles resizing: the windows keep the size they were laid out for.
inline constexpr DWORD windowstyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

inline constexpr COLORREF background = RGB(255, 192, 128);
inline constexpr COLORREF headingcolour = RGB(128, 128, 128);
// As the verse reads on the background whatever the system's colours, as the Qt windows draw it.
inline constexpr COLORREF versecolour = RGB(0, 0, 0);

// Moves and sizes a control to its place in twips, unless it stands there already.
void place(HWND control, const Twips& where, UINT dpi);

// The size of a top-level window of `style` and `exstyle` whose client area is `width` x `height`
// twips.
SIZE framesize(DWORD style, DWORD exstyle, bool menu, int width, int height, UINT dpi,
               const DpiCalls& calls);
// Sizes a top-level window so that its client area is `width` x `height` twips, unless it has
// that size already.
void sizewindow(HWND window, int width, int height, UINT dpi, const DpiCalls& calls);
// Moves a top-level window to where the system suggests after a change of DPI.
void moveto(HWND window, const RECT& suggested);

// "MS Sans Serif", bold, at `points` for `dpi`; Windows picks a scalable face for it.
ScopedFont labelfont(double points, bool italic, UINT dpi);
// The system's font for text boxes and buttons, at `dpi`.
ScopedFont controlfont(UINT dpi, const DpiCalls& calls);

// A child control of `parent`, visible, at its place for `dpi`.
HWND createcontrol(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id,
                   const Twips& where, UINT dpi, DWORD exstyle = 0);

// A label: centred, wrapping, its text never taken for access keys and drawn in every script (see
// drawwrapped), clicks passed on to the window.
HWND createlabel(HWND parent, const wchar_t* text, int id, const Twips& where, UINT dpi);

// Gives `control` `font`, drawn again with it at once when `redraw`: laying out needs no redraw,
// since a window is laid out hidden or drawn whole after.
void setfont(HWND control, HFONT font, bool redraw);

// What both windows draw with: their colours, and the fonts of the heading "Orlinde" and of the
// text box and buttons at the window's DPI. The colours are the design's, unless the user asked
// the system for high contrast: then they are the system's own window and text colours.
class Paint
{
public:
    // Makes its fonts with `calls`, which outlive it.
    explicit Paint(const DpiCalls& calls);
    // Makes the fonts again for a new DPI.
    void setdpi(UINT dpi);
    // Takes the colours again, after the user changed them or high contrast.
    void setcolours();

    HFONT heading() const { return heading_.get(); }
    HFONT controls() const { return controls_.get(); }

    // The text colours of the heading and of the verse.
    COLORREF headingtext() const { return headingtext_; }
    COLORREF versetext() const { return versetext_; }

    // The answer to WM_CTLCOLORSTATIC: the label's text colour on the window's background.
    LRESULT colourlabel(HDC dc, COLORREF text) const;
    // The answer to WM_ERASEBKGND.
    void erase(HWND window, HDC dc) const;

private:
    const DpiCalls& calls_;
    COLORREF background_ = background;
    COLORREF headingtext_ = headingcolour;
    COLORREF versetext_ = versecolour;
    ScopedBrush brush_;
    ScopedFont heading_;
    ScopedFont controls_;
};

} // namespace win32::look
