#pragma once

#include "code_page.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace orlinde {

// Turns the bytes of one record into UTF-8 text. A record of valid UTF-8, but for a character cut
// off at its end, stays as it is; any other is read in `codepage`, the one older editors saved
// the user's files in, a lead byte with the byte after it when that can be a trail byte. Where
// an old file's text in the code page happens to form valid UTF-8 bytes here and there, as Thai
// or Chinese text does, it still reads as its own. The result is cut, at a character boundary,
// to at most `maxbytes` bytes.
std::string decodetext(std::string bytes, std::size_t maxbytes, const LegacyCodePage& codepage);

// Whether `bytes`, lines of a verse file, are in a legacy code page as far as they tell: more of
// its lines with bytes outside ASCII are not valid UTF-8 than are. A verse that the code page
// could not hold, added in UTF-8, does not turn the file into a UTF-8 one.
bool mostlylegacy(std::string_view bytes);

} // namespace orlinde
