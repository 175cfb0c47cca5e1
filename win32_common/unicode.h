#pragma once

#include "windows_text.h"

#include <windows.h>

#include <string>

// Text is UTF-8 inside the program and UTF-16 only where it meets the system.
namespace win32 {

using orlinde::narrow;
using orlinde::widen;

// A control's whole text.
std::wstring windowtext(HWND window);

} // namespace win32
