#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 only where it meets the system.
namespace win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A control's whole text.
std::wstring windowtext(HWND window);

} // namespace win32
