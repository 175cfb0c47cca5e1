#pragma once

#include <windows.h>

// Controls of the system's with some of their messages handled by the program first. The control's
// own procedure is kept in its GWLP_USERDATA, which the system's controls leave to the program:
// comctl32's SetWindowSubclass looks its list up in a window property at every message, under
// wine a round trip to the window server each time.
namespace win32::subclass {

// Sends every message of `control` to `procedure` first.
void take(HWND control, WNDPROC procedure);

// Hands a message on to the control's own procedure.
LRESULT passon(HWND control, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace win32::subclass
