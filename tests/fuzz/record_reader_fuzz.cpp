// Feeds the record reader arbitrary bytes in arbitrary pieces. Every text it returns must be valid
// UTF-8 within the cap, and it must always come to the end of the input.

#include "memory_source.h"
#include "record_reader.h"
#include "utf8_check.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the pieces the bytes arrive in: from 1 byte to a whole buffer.
    std::uint32_t pieces = data[0] | (data[1] << 8);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    MemorySource source(bytes, 1 + pieces % 97);
    orlinde::RecordReader reader(source);

    std::size_t records = 0;
    while (!reader.atend()) {
        const std::string text = reader.readnext();
        check(text.size() <= orlinde::RecordReader::maxtextbytes);
        check(validutf8(text));
        // Each record takes at least one byte of the input: more records than bytes is a loop.
        check(++records <= bytes.size());
        pieces = pieces * 1103515245u + 12345u;
        source.setchunk(1 + (pieces >> 16) % 4099);
    }
    check(source.atend());
    return 0;
}
