#pragma once

#include <string>

namespace win32 {

// Starts the system's own Notepad on `file`, in a normal window that takes the focus, and does
// not wait for it. Notepad is named by its full path in the system folder, so no program of that
// name in the current folder can stand in for it. Throws orlinde::VerseFileError, naming the
// file and the system's reason, when it cannot.
void startnotepad(const std::string& file);

} // namespace win32
