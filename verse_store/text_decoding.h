#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlinde {

// Turns bytes read from the verse file into UTF-8 text. Valid UTF-8 is kept as it is; every byte
// that is not part of a valid sequence is read as Windows-1252, the code page older Windows
// editors saved in, so no character is lost. The result is cut, at a character boundary, to at
// most `maxbytes` bytes.
std::string decodetext(std::string bytes, std::size_t maxbytes);

} // namespace orlinde
