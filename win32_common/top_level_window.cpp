/*
 * Ties each window to its TopLevelWindow object. create passes the object as the creation
 * parameter. procedure stores it in GWLP_USERDATA at WM_NCCREATE and hands it every later message
 * through handlemessage. The link is cleared at WM_NCDESTROY or by the destructor, whichever comes
 * first. handlemessage paints the background and labels from paint_, takes up new system colours,
 * and lays the window out again when its DPI changes.
 */
#include "top_level_window.h"

namespace win32 {

namespace {

// The program file's icon, which every window shows too.
constexpr wchar_t programicon[] = L"IDI_ICON1";

} // namespace

// paint_ is built from the member dpicalls_, which is declared before it and so already made.
TopLevelWindow::TopLevelWindow(const DpiCalls& dpicalls) : dpicalls_(dpicalls), paint_(dpicalls_) {}

TopLevelWindow::~TopLevelWindow()
{
    // The window can outlive the object; with the pointer cleared, procedure hands its remaining
    // messages to DefWindowProcW.
    if (window_)
        SetWindowLongPtrW(handle(), GWLP_USERDATA, 0);
}

void TopLevelWindow::create(const wchar_t* classname, const wchar_t* caption, DWORD style,
                            HMENU menu, int width, int height)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowclass{};
    // Registered only when no class of that name exists yet; later windows of the class reuse it.
    if (!GetClassInfoExW(instance, classname, &windowclass)) {
        windowclass.cbSize = sizeof windowclass;
        windowclass.lpfnWndProc = procedure;
        windowclass.hInstance = instance;
        windowclass.hIcon = LoadIconW(instance, programicon);
        windowclass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowclass.lpszClassName = classname;
        RegisterClassExW(&windowclass);
    }
    // The outer size that gives a client area of width x height twips at the system's DPI, menu
    // bar included.
    const SIZE frame =
        look::framesize(style, 0, menu != nullptr, width, height, dpicalls_.systemdpi(), dpicalls_);
    // `this` travels as lpCreateParams and reaches procedure with WM_NCCREATE.
    CreateWindowExW(0, classname, caption, style, CW_USEDEFAULT, CW_USEDEFAULT, frame.cx, frame.cy,
                    nullptr, menu, instance, this);
}

void TopLevelWindow::bringtofront()
{
    // SW_SHOW alone would leave a minimised window minimised.
    ShowWindow(handle(), IsIconic(handle()) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(handle());
}

COLORREF TopLevelWindow::labelcolour(HWND) const
{
    return paint_.headingtext();
}

LRESULT TopLevelWindow::handlemessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CTLCOLORSTATIC:
        // The brush returned here fills the label's background.
        return paint_.colourlabel(reinterpret_cast<HDC>(wparam),
                                  labelcolour(reinterpret_cast<HWND>(lparam)));
    case WM_ERASEBKGND:
        paint_.erase(handle(), reinterpret_cast<HDC>(wparam));
        // Nonzero tells the system the background is erased.
        return 1;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        // High contrast turned on or off, or other colours for it.
        paint_.setcolours();
        RedrawWindow(handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
        break;
    case WM_DPICHANGED:
        look::moveto(handle(), *reinterpret_cast<const RECT*>(lparam));
        // The high word of wparam is the new DPI; only the suggested position was taken, and
        // layout sets the size for that DPI.
        layout(HIWORD(wparam));
        // Nothing of the old layout may stay on the screen.
        RedrawWindow(handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
        return 0;
    }
    return DefWindowProcW(handle(), message, wparam, lparam);
}

LRESULT CALLBACK TopLevelWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages that come before WM_NCCREATE find no object yet and go to DefWindowProcW below.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TopLevelWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_.reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->dpicalls_.scaleframe(window);
    }
    auto* self = reinterpret_cast<TopLevelWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // Released, not reset, because the window is already being destroyed and must not be
        // destroyed a second time.
        static_cast<void>(self->window_.release());
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handlemessage(message, wparam, lparam);
}

} // namespace win32
