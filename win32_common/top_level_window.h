#pragma once

#include "dpi_calls.h"
#include "scoped_handles.h"
#include "window_look.h"

#include <windows.h>

namespace win32 {

// A top-level window of the program's: a class of its own, whose window procedure hands every
// message to the object's `handlemessage`, and the look both windows share, laid out again
// whenever the window's DPI changes.
class TopLevelWindow
{
public:
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    HWND handle() const { return window_.get(); }
    bool isvisible() const { return IsWindowVisible(handle()) != 0; }
    UINT dpi() const { return dpicalls_.windowdpi(handle()); }

    // Shows the window in front, restored when it was minimised: whenever the program shows a
    // window, it is there to be used.
    void bringtofront();

protected:
    // Laid out with `dpicalls`, kept by the window.
    explicit TopLevelWindow(const DpiCalls& dpicalls);
    // Messages sent while the window is destroyed no longer reach the object, which is gone.
    virtual ~TopLevelWindow();

    // Registers the class `classname` once and creates the window, hidden, with the program's icon,
    // its client area `width` x `height` twips at the system's DPI, which the window has unless
    // it starts on a screen of another.
    void create(const wchar_t* classname, const wchar_t* caption, DWORD style, HMENU menu,
                int width, int height);

    // Sizes and places the window and its controls, and sets their fonts, for `dpi`.
    virtual void layout(UINT dpi) = 0;
    // The colour of a label's text: the heading's, unless the window says otherwise.
    virtual COLORREF labelcolour(HWND label) const;

    // The background, the labels' colours, changes of colours and of DPI; the rest goes to the
    // system.
    virtual LRESULT handlemessage(UINT message, WPARAM wparam, LPARAM lparam);

    look::Paint& paint() { return paint_; }
    const look::Paint& paint() const { return paint_; }
    const DpiCalls& dpicalls() const { return dpicalls_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    ScopedWindow window_;
    const DpiCalls dpicalls_;
    look::Paint paint_;
};

} // namespace win32
