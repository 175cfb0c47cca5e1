// Files that Notepad saved as "Unicode": UTF-16 with a byte-order mark, in either byte order. They
// read record for record as their UTF-8 twins, and a verse added to one is written in its own
// encoding.

#include "memory_source.h"
#include "reading_cases.h"
#include "record_reader.h"
#include "text_source.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using orlinde::ByteOrder;
using orlinde::RecordReader;
using orlinde::TextSource;
using orlinde::toutf16;

// The two bytes a UTF-16 file starts with to give its byte order; the order chosen decides which
// of the two comes first.
std::string bom(ByteOrder order)
{
    return order == ByteOrder::little ? "\xFF\xFE" : "\xFE\xFF";
}

// The file Notepad would save for the UTF-8 `bytes`.
std::string utf16file(std::string bytes, ByteOrder order)
{
    // A UTF-8 twin may begin with its own three-byte mark, which is dropped so the UTF-16 file
    // carries only one mark, the one from bom, before the converted text.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    return bom(order) + toutf16(bytes, order);
}

// Reads every record from bytes served chunk at a time through the same MemorySource, TextSource
// and RecordReader stack, until the reader reports its end. A chunk of 1 makes every two-byte unit
// and the mark itself straddle reads.
std::vector<std::string> readall(const std::string& bytes, std::size_t chunk)
{
    MemorySource source(bytes, chunk);
    TextSource text(source);
    RecordReader reader(text);
    std::vector<std::string> records;
    while (!reader.atend())
        records.push_back(reader.readnext());
    return records;
}

// Every reading case except the one named windows_1252 is taken to be valid UTF-8, so only those
// can be turned into UTF-16.
bool validutf8file(const ReadingCase& c)
{
    return std::string_view(c.name) != "windows_1252";
}

class Utf16Reading : public testing::TestWithParam<std::tuple<ReadingCase, ByteOrder, std::size_t>>
{
};

TEST_P(Utf16Reading, YieldsTheRecordsOfItsUtf8Twin)
{
    const auto& [c, order, chunk] = GetParam();
    if (!validutf8file(c))
        GTEST_SKIP() << "a Windows-1252 file has no UTF-16 twin";
    EXPECT_EQ(readall(utf16file(c.bytes, order), chunk), c.records);
}

// Each case is read in both byte orders and with chunks of 1, 2, 3, 5 and 1 << 20, so that units
// and surrogate pairs are split across reads at every offset. Names look like case_le_chunk3.
INSTANTIATE_TEST_SUITE_P(HandEdited, Utf16Reading,
                         testing::Combine(testing::ValuesIn(readingcases),
                                          testing::Values(ByteOrder::little, ByteOrder::big),
                                          testing::Values(1, 2, 3, 5, 1 << 20)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == ByteOrder::little ? "_le" : "_be") +
                                    "_chunk" + std::to_string(std::get<2>(info.param));
                         });

struct Broken
{
    const char* name;
    std::u16string units; // little-endian when written out
    std::string tail;     // raw bytes after them
    std::vector<std::string> records;
};

// Low byte first for each unit, so 0xD83D becomes the bytes 3D then D8.
std::string littleendian(const std::u16string& units)
{
    std::string bytes;
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

class BrokenUtf16 : public testing::TestWithParam<Broken>
{
};

TEST_P(BrokenUtf16, BecomesTheReplacementCharacter)
{
    // Only the little-endian mark goes in front. The tail follows the units raw, so a case such as
    // odd_last_byte can end the file in the middle of a unit.
    const std::string bytes = "\xFF\xFE" + littleendian(GetParam().units) + GetParam().tail;
    for (const std::size_t chunk : {1, 3, 1 << 20})
        EXPECT_EQ(readall(bytes, chunk), GetParam().records) << "chunk " << chunk;
}

const std::string fffd = "\xEF\xBF\xBD";

// pair_kept checks that a high surrogate followed by its low one is joined into one four-byte
// character, not two replacements.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenUtf16,
    testing::Values(Broken{"lone_high_surrogate", u"\"a\xD83D b\"\r\n", "", {"a" + fffd + " b"}},
                    Broken{"lone_low_surrogate", u"\"a\xDE4F\"\r\n", "", {"a" + fffd}},
                    Broken{"high_surrogate_at_the_end", u"\"a\"\r\nb\xD83D", "", {"a", "b" + fffd}},
                    Broken{"odd_last_byte", u"\"a\"\r\nb", "\x41", {"a", "b" + fffd}},
                    Broken{"pair_kept", u"\"\xD83D\xDE4F\"", "", {"\xF0\x9F\x99\x8F"}}),
    [](const auto& info) { return std::string(info.param.name); });

class LongUtf16Records : public testing::TestWithParam<std::tuple<const char*, ByteOrder>>
{
};

TEST_P(LongUtf16Records, AreCutToTheCapAndReadingGoesOnAfterThem)
{
    // Far more than the reader's buffer: an unclosed quote sends it back a long way.
    const auto& [opening, order] = GetParam();
    // Three caps' worth of 'x' follow the optional quote. The first record must come back as
    // exactly maxtextbytes of them, with the rest of the overlong text dropped, and the following
    // line must still be read whole as the second record.
    const std::string body(3 * RecordReader::maxtextbytes, 'x');
    const std::string utf8 = opening + body + "\r\n\xC3\xA9 next\r\n";
    const auto records = readall(utf16file(utf8, order), 4096);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], std::string(RecordReader::maxtextbytes, 'x'));
    EXPECT_EQ(records[1], "\xC3\xA9 next");
}

INSTANTIATE_TEST_SUITE_P(Cap, LongUtf16Records,
                         testing::Combine(testing::Values("", "\""),
                                          testing::Values(ByteOrder::little, ByteOrder::big)),
                         [](const auto& info) {
                             // An empty opening string names the case unquoted, and a quote names
                             // it unclosed_quote.
                             return std::string(*std::get<0>(info.param) ? "unclosed_quote"
                                                                         : "unquoted") +
                                    (std::get<1>(info.param) == ByteOrder::little ? "_le" : "_be");
                         });

// A Notepad file before an Add, and the bytes the Add puts after it.
struct Utf16Append
{
    const char* name;
    ByteOrder order;
    std::string before; // UTF-8 contents of the UTF-16 file before the Add
    std::string added;  // UTF-8 of what the Add writes, in the file's encoding
};

class AppendToUtf16 : public VerseFolder, public testing::WithParamInterface<Utf16Append>
{
};

TEST_P(AppendToUtf16, WritesTheRecordInTheFilesOwnEncoding)
{
    const auto& c = GetParam();
    // The file holds the UTF-16 form of before. Whatever the Add writes must follow those bytes
    // unchanged, converted to the same byte order.
    const std::string before = utf16file(c.before, c.order);
    writebytes(file, before);
    verses.append("Gr\xC3\xA2"
                  "ce \xF0\x9F\x99\x8F\nand peace");
    // The lone LF in the appended text is stored as CR LF, as addedrecord shows, and reading the
    // file back gives the last record with that CR LF.
    EXPECT_EQ(readbytes(file), before + toutf16(c.added, c.order));
    ASSERT_FALSE(verses.open());
    std::vector<std::string> records;
    while (!verses.atend())
        records.push_back(verses.readnext());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), "Gr\xC3\xA2"
                              "ce \xF0\x9F\x99\x8F\r\nand peace");
}

const std::string addedrecord = "\"Gr\xC3\xA2"
                                "ce \xF0\x9F\x99\x8F\r\nand peace\"\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, AppendToUtf16,
    testing::Values(
        Utf16Append{"le_line_end", ByteOrder::little, "\"Alpha\"\r\n", addedrecord},
        Utf16Append{"be_line_end", ByteOrder::big, "\"Alpha\"\r\n", addedrecord},
        Utf16Append{"le_no_line_end", ByteOrder::little, "\"Alpha\"", "\r\n" + addedrecord},
        Utf16Append{"be_no_line_end", ByteOrder::big, "\"Alpha\"", "\r\n" + addedrecord},
        // U+0D0A and U+0A0D are letters, not line ends, in whichever order they are read.
        Utf16Append{"le_ends_in_u0d0a", ByteOrder::little, "\"\xE0\xB4\x8A\"",
                    "\r\n" + addedrecord},
        Utf16Append{"be_ends_in_u0a0d", ByteOrder::big, "\"\xE0\xA8\x8D\"", "\r\n" + addedrecord},
        Utf16Append{"le_mark_only", ByteOrder::little, "", addedrecord}),
    [](const auto& info) { return std::string(info.param.name); });

using AppendToUtf8 = VerseFolder;

// Neither a missing file nor an empty one has a mark to follow, so in both cases the record is
// written as UTF-8 with no mark.
TEST_F(AppendToUtf8, ANewOrEmptyFileIsWrittenAsUtf8WithoutAMark)
{
    verses.append("\xC3\xA9");
    EXPECT_EQ(readbytes(file), "\"\xC3\xA9\"\r\n");
    writebytes(file, "");
    verses.append("\xC3\xA9");
    EXPECT_EQ(readbytes(file), "\"\xC3\xA9\"\r\n");
}

TEST_F(AppendToUtf8, AUtf16FileCutInTheMiddleOfACharacterGetsWholeRecordsAfterIt)
{
    // A little-endian mark, the units of the quoted a, then one stray byte, so the last unit is
    // cut in half. The Add must still leave b readable as its own record after a.
    writebytes(file, std::string("\xFF\xFE\x22\x00\x61\x00\x22\x00\x41", 9));
    verses.append("b");
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(verses.readnext(), "a");
    EXPECT_EQ(verses.readnext(), "b");
    EXPECT_TRUE(verses.atend());
}

} // namespace
