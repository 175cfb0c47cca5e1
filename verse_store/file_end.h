#pragma once

#include "code_page.h"
#include "file_io.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace orlinde {

// How far back from the end of the verse file an Add looks to tell which encoding the file is in.
inline constexpr std::uint64_t lookback = 64 * 1024;

// The bytes an Add writes at the end of `file`, `size` bytes long, so that the new record reads
// as itself and no byte already there is cut, moved or written over. In the file's own encoding:
// UTF-16 with its byte order when it starts as one; `codepage` when the verse is not all ASCII,
// most lines in the last `lookback` bytes (from their first line on, unless they are the whole
// file) with bytes outside ASCII are not UTF-8, and the record reads back as the same text from
// the bytes the code page gives it (under canonical equivalence: a letter may come back as its base
// and marks), which no look-alike stands in for; else UTF-8.
// - a UTF-16 file that ends in half a character gets the other half first: where the byte order
//   allows, one that keeps it reading as U+FFFD, else a character that is no NUL, quote or line
//   end;
// - a last verse whose closing quote never came, and which a quote at the end still reaches, is
//   closed at the end of the file, and the lines after its opening quote read as part of it, as
//   that quote asked;
// - a last line without a line end gets one.
// Where a verse begins and ends is the record reader's to say: it reads the end of the file from
// the last line after which it is sure to be at the start of a record, which is the last line in
// almost every file. Only a file whose last `RecordReader::quotereach` bytes hold no such line
// (every line with a quote opens a verse) is read from its start.
// A file found to end elsewhere than at `size` gives nothing, with versefile_errc::changed: a
// program that takes no lock wrote to it, or cut it, since `size` was taken.
std::string appendbytes(SystemFile& file, std::uint64_t size, std::string_view text,
                        const LegacyCodePage& codepage, std::error_code& error);

} // namespace orlinde
