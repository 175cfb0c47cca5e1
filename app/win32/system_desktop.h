#pragma once

#include "desktop.h"

#include <windows.h>

#include <memory>
#include <string>

namespace win32 {

class TopLevelWindow;

// The real desktop on Windows for the window `owner`: message boxes that belong to it, Notepad,
// and the end of the program. The desktops of all the program's windows share `failed`.
Desktop systemdesktop(const TopLevelWindow& owner, std::shared_ptr<bool> failed);

// Shows a failure nothing else handles, in a box belonging to `owner`. The one place that tells
// the user the program must end.
void reportfailure(HWND owner, const std::string& failure);

} // namespace win32
