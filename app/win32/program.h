#pragma once

#include <functional>

namespace win32 {

class Form1;

// The whole program: the verse source, both windows and the real desktop, the start-up and the
// message loop. `show` is how the main window is first shown; `started`, when given, is called
// once it is, before the loop runs. Returns the exit status.
int runprogram(int show, const std::function<void(Form1&)>& started = {});

} // namespace win32
