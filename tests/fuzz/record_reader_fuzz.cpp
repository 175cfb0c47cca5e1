// Feeds the record reader arbitrary bytes in arbitrary pieces, through the same text source as the
// verse file. Every text it returns must be valid UTF-8 within the cap, and it must always come to
// the end of the input. The same text saved as UTF-16, in either byte order, must give the same
// records as saved as UTF-8. And an Add to a file of those bytes appends a record that reads as
// itself, and leaves every record before it reading as it did, unless the file ended inside a verse
// whose closing quote never came, which the Add closes. Bytes that are not UTF-8 are read in a code
// page of one byte or of two, and the verse added is in its script, so that it may be written in
// it.

#include "code_page.h"
#include "file_end.h"
#include "memory_source.h"
#include "record_reader.h"
#include "text_decoding.h"
#include "text_source.h"
#include "utf8_check.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct FuzzedCodePage
{
    unsigned number;
    const char* verse; // in UTF-8, all of it in the code page
};
constexpr FuzzedCodePage codepages[] = {
    {1252, "nouveau n\xC3\xA9"},
    {1251, "\xD0\xBD\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9"},
    {932, "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84"},
};

std::vector<std::string> readall(const std::string& bytes, std::uint32_t pieces,
                                 const orlinde::LegacyCodePage& codepage, bool* leftopen = nullptr)
{
    MemorySource source(bytes, 1 + pieces % 97);
    orlinde::TextSource text(source);
    orlinde::RecordReader reader(text, codepage);
    std::vector<std::string> records;
    while (!reader.atend()) {
        records.push_back(reader.readnext());
        check(records.back().size() <= orlinde::RecordReader::maxtextbytes);
        check(validutf8(records.back()));
        // Each record takes at least one byte of the input: more records than bytes is a loop.
        check(records.size() <= bytes.size());
        pieces = pieces * 1103515245u + 12345u;
        source.setchunk(1 + (pieces >> 16) % 4099);
    }
    check(source.atend());
    if (leftopen)
        *leftopen = reader.leftopen();
    return records;
}

// What an Add of `verse` appends to a file holding `bytes`.
std::string addedto(const std::string& bytes, const std::string& verse,
                    const orlinde::LegacyCodePage& codepage)
{
    static const std::string path = "/tmp/orlinde-fuzz-" + std::to_string(orlinde::processid());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::error_code error;
    orlinde::SystemFile file(path, orlinde::SystemFile::Mode::append, error);
    check(!error);
    const std::string added = orlinde::appendbytes(file, bytes.size(), verse, codepage, error);
    check(!error);
    return added;
}

void checkadd(const std::string& bytes, std::uint32_t pieces, const FuzzedCodePage& fuzzed)
{
    const orlinde::LegacyCodePage codepage(fuzzed.number);
    bool leftopen = false;
    std::vector<std::string> records = readall(bytes, pieces, codepage, &leftopen);
    const std::vector<std::string> after =
        readall(bytes + addedto(bytes, fuzzed.verse, codepage), pieces, codepage);
    check(!after.empty() && after.back() == fuzzed.verse);
    // Half a UTF-16 character at the end is made whole, and may read as another character.
    const orlinde::TextLayout layout = orlinde::textlayout(bytes);
    if (leftopen || (layout.utf16 && (bytes.size() - layout.textstart) % 2 != 0))
        return;
    records.push_back(fuzzed.verse);
    check(after == records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // The first two bytes choose the pieces the bytes arrive in: from 1 byte to a whole buffer.
    const std::uint32_t pieces = data[0] | (data[1] << 8);
    // The third chooses whether the rest is read as it is, or as the text of a UTF-16 twin, and
    // the code page.
    const std::uint8_t form = data[2];
    const FuzzedCodePage& fuzzed = codepages[(form >> 2) % std::size(codepages)];
    const orlinde::LegacyCodePage codepage(fuzzed.number);
    const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (form % 2 == 0) {
        checkadd(bytes, pieces, fuzzed);
        return 0;
    }
    const std::string utf8 =
        orlinde::decodetext(bytes, std::numeric_limits<std::size_t>::max(), codepage);
    // A text that starts with a quote and a NUL reads as UTF-16 itself: it has no UTF-8 twin.
    if (orlinde::textlayout(utf8).utf16) {
        readall(utf8, pieces, codepage);
        return 0;
    }
    const orlinde::ByteOrder order =
        form % 4 == 1 ? orlinde::ByteOrder::little : orlinde::ByteOrder::big;
    const std::string mark = order == orlinde::ByteOrder::little ? "\xFF\xFE" : "\xFE\xFF";
    check(readall(mark + orlinde::toutf16(utf8, order), pieces, codepage) ==
          readall(utf8, pieces, codepage));
    return 0;
}
