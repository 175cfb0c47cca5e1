#pragma once

#include "desktop.h"

#include <string>

namespace win32 {

// The real desktop on Windows: message boxes, Notepad, and the end of the program.
Desktop systemdesktop();

// Shows a failure nothing else handles. The one place that tells the user the program must end.
void reportfailure(const std::string& failure);

} // namespace win32
