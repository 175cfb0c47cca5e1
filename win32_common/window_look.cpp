/*
 * Sizes, places, fonts and colours for the program's windows. Positions come in twips and become
 * pixels at the window's DPI. place and sizewindow call SetWindowPos only when the result would
 * differ. Labels are STATIC controls whose painting labelprocedure takes over. It asks the parent
 * for colours with WM_CTLCOLORSTATIC, which Paint::colourlabel answers, and draws the text with
 * drawwrapped. Paint holds the background brush and text colours, which become the system's
 * colours under high contrast, and the fonts for a DPI.
 */
#include "window_look.h"

#include "script_text.h"
#include "subclass.h"
#include "unicode.h"

#include <cmath>

namespace win32::look {

namespace {

// A label in its window's colours (WM_CTLCOLORSTATIC, as the system's labels ask for them) and its
// own font, its text in every script.
void paintlabel(HWND label, HDC dc)
{
    const SavedDC saved(dc);
    RECT box;
    GetClientRect(label, &box);
    // The label asks its parent as the system's label would; the parent sets the dc's text and
    // background colours and returns a brush, and with a null brush nothing is filled.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(label), WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(label)));
    if (brush)
        FillRect(dc, &box, brush);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    drawwrapped(dc, windowtext(label), box);
}

LRESULT CALLBACK labelprocedure(HWND label, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        const WindowPainting painting(label);
        paintlabel(label, painting.dc());
        return 0;
    }
    case WM_PRINTCLIENT:
        // WM_PRINTCLIENT brings the dc to draw into in wparam.
        paintlabel(label, reinterpret_cast<HDC>(wparam));
        return 0;
    case WM_SETTEXT: {
        // Kept as the system keeps any window's text; the system's label would draw it at once.
        const LRESULT set = DefWindowProcW(label, message, wparam, lparam);
        InvalidateRect(label, nullptr, FALSE);
        return set;
    }
    }
    // Every other message goes to the STATIC control's own procedure.
    return subclass::passon(label, message, wparam, lparam);
}

} // namespace

// A move costs the system a round of messages, even to where the window stands.
void place(HWND control, const Twips& where, UINT dpi)
{
    // Each edge is converted from its own twips value, so two controls that share an edge in twips
    // also share it in pixels.
    const RECT wanted{pixels(where.left, dpi), pixels(where.top, dpi),
                      pixels(where.left + where.width, dpi), pixels(where.top + where.height, dpi)};
    RECT now;
    GetWindowRect(control, &now);
    // SetWindowPos places a child in its parent's client coordinates, so the screen rectangle is
    // mapped there, as two points.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&now), 2);
    if (!EqualRect(&now, &wanted))
        SetWindowPos(control, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
                     wanted.bottom - wanted.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE framesize(DWORD style, DWORD exstyle, bool menu, int width, int height, UINT dpi,
               const DpiCalls& calls)
{
    // The client area in pixels, grown by addframe to the whole window.
    RECT frame{0, 0, pixels(width, dpi), pixels(height, dpi)};
    calls.addframe(frame, style, menu, exstyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void sizewindow(HWND window, int width, int height, UINT dpi, const DpiCalls& calls)
{
    const SIZE wanted = framesize(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                                  static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                                  GetMenu(window) != nullptr, width, height, dpi, calls);
    RECT now;
    GetWindowRect(window, &now);
    // Only the size is compared and set; SWP_NOMOVE leaves the position as it is.
    if (now.right - now.left != wanted.cx || now.bottom - now.top != wanted.cy)
        SetWindowPos(window, nullptr, 0, 0, wanted.cx, wanted.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void moveto(HWND window, const RECT& suggested)
{
    // Only the suggested position is used; the window's size comes from the layout for the new
    // DPI.
    SetWindowPos(window, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ScopedFont labelfont(double points, bool italic, UINT dpi)
{
    LOGFONTW font{};
    // A negative height asks for the character height in pixels: 22.5 points at 96 DPI is
    // lround(30), so -30; at 144 DPI it is -45.
    font.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72));
    font.lfWeight = FW_BOLD;
    font.lfItalic = italic;
    font.lfCharSet = DEFAULT_CHARSET;
    // A scalable face: the bitmap one comes in a few small sizes only.
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    // Steers the font mapper to a proportional sans serif face when the named one is not there.
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    return ScopedFont(CreateFontIndirectW(&font));
}

ScopedFont controlfont(UINT dpi, const DpiCalls& calls)
{
    const LOGFONTW font = calls.messagefont(dpi);
    return ScopedFont(CreateFontIndirectW(&font));
}

HWND createcontrol(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id,
                   const Twips& where, UINT dpi, DWORD exstyle)
{
    // A child window takes its id in the menu parameter.
    return CreateWindowExW(
        exstyle, kind, text, WS_CHILD | WS_VISIBLE | style, pixels(where.left, dpi),
        pixels(where.top, dpi), pixels(where.width, dpi), pixels(where.height, dpi), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

HWND createlabel(HWND parent, const wchar_t* text, int id, const Twips& where, UINT dpi)
{
    const HWND label =
        createcontrol(parent, L"STATIC", text, SS_CENTER | SS_NOPREFIX, id, where, dpi);
    // Subclassed only after creation, so the messages sent during creation reach the STATIC
    // control's own procedure alone.
    subclass::take(label, labelprocedure);
    return label;
}

void setfont(HWND control, HFONT font, bool redraw)
{
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

Paint::Paint(const DpiCalls& calls) : calls_(calls)
{
    setcolours();
}

void Paint::setdpi(UINT dpi)
{
    // The heading is 22.5 points, bold and italic, at this DPI.
    heading_ = labelfont(22.5, true, dpi);
    controls_ = controlfont(dpi, calls_);
}

void Paint::setcolours()
{
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    // High contrast counts as on only when the call succeeds and its flag is set.
    const bool high = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                      (contrast.dwFlags & HCF_HIGHCONTRASTON);
    background_ = high ? GetSysColor(COLOR_WINDOW) : background;
    headingtext_ = high ? GetSysColor(COLOR_WINDOWTEXT) : headingcolour;
    versetext_ = high ? GetSysColor(COLOR_WINDOWTEXT) : versecolour;
    // A new brush in the new background, for colourlabel and erase to use.
    brush_.reset(CreateSolidBrush(background_));
}

LRESULT Paint::colourlabel(HDC dc, COLORREF text) const
{
    SetTextColor(dc, text);
    SetBkColor(dc, background_);
    return reinterpret_cast<LRESULT>(brush_.get());
}

void Paint::erase(HWND window, HDC dc) const
{
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush_.get());
}

} // namespace win32::look
