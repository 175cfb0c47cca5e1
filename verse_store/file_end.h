#pragma once

#include "file_io.h"
#include "text_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orlinde {

// What an Add writes to the end of a verse file so that the new record reads as itself and every
// record before it reads as it did, whatever an editor left there.
struct AppendPlan
{
    std::uint64_t keep = 0; // the file is cut to this length first
    std::string cut;        // the bytes that cut takes away, written back if the Add fails
    std::string bytes;      // then this is written, in one write
};

// Plans the Add of a record holding `text` to `file`, `size` bytes long, in the file's own
// encoding (UTF-16 with its byte order when it starts with that mark, else UTF-8):
// - a last line without a line end gets one first, or the new record would run on from it;
// - a last verse whose closing quote is missing gets it first, or the new record's opening quote
//   would close it and the two would read as one;
// - a UTF-16 file that ends in half a character, which reads as U+FFFD, has it written whole as
//   U+FFFD, so the new record starts on a character boundary and nothing before it reads
//   otherwise.
// Reads only as far back from the end as the last verse reaches.
AppendPlan planappend(SystemFile& file, std::uint64_t size, std::string_view text,
                      std::error_code& error);

} // namespace orlinde
