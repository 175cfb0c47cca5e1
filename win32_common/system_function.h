#pragma once

#include <windows.h>

namespace win32 {

// Finds a function of a system library as the program runs, for calls that not every Windows has
// or that only some uses of the program need. False where `library` has none of that name.
template <typename Function>
bool findfunction(HMODULE library, const char* name, Function& function)
{
    // GetProcAddress gives every function one type; through void (*)() it converts to its own.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    return function != nullptr;
}

} // namespace win32
