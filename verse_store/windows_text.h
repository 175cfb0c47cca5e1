#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 only where it meets Windows: the one conversion
// each way, for the verse store's calls and the windows' alike. What is not valid becomes U+FFFD.
namespace orlinde {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace orlinde
