/*
 * Replaces a control's window procedure with the program's own, keeping the old one in
 * GWLP_USERDATA for passon to call.
 */
#include "subclass.h"

namespace win32::subclass {

void take(HWND control, WNDPROC procedure)
{
    // Stored before the swap, so the very first message can already be handed on.
    SetWindowLongPtrW(control, GWLP_USERDATA, GetWindowLongPtrW(control, GWLP_WNDPROC));
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

LRESULT passon(HWND control, UINT message, WPARAM wparam, LPARAM lparam)
{
    return CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA)),
                           control, message, wparam, lparam);
}

} // namespace win32::subclass
