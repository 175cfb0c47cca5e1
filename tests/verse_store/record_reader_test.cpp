/*
 * Tests RecordReader, which hands out one record per readnext call until atend reports that none
 * remain. A helper feeds the bytes through a MemorySource in chunks of a chosen size and collects
 * every record, so a case can check that where the chunks split the bytes makes no difference.
 * Other suites cover the cap on a record's text, cuts that never split a character in UTF-8,
 * UTF-16 or code page 932, how far an opening quote reaches for its closing quote, and that atend
 * leaves the reading position alone.
 */
#include "memory_source.h"
#include "reading_cases.h"
#include "record_reader.h"
#include "text_source.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using orlinde::RecordReader;

// Reads with code page 1252 as the legacy encoding, and calls readnext only while atend is false.
std::vector<std::string> readall(const std::string& bytes, std::size_t chunk)
{
    MemorySource source(bytes, chunk);
    RecordReader reader(source, orlinde::LegacyCodePage(1252));
    std::vector<std::string> records;
    while (!reader.atend())
        records.push_back(reader.readnext());
    return records;
}

class Reading : public testing::TestWithParam<std::tuple<ReadingCase, std::size_t>>
{
};

TEST_P(Reading, YieldsTheRecordsInFileOrder)
{
    const auto& [c, chunk] = GetParam();
    EXPECT_EQ(readall(c.bytes, chunk), c.records);
}

// Each hand-edited case runs at chunk sizes 1, 2, 5 and 1 << 20. The small sizes split line
// endings and multi-byte sequences across reads.
INSTANTIATE_TEST_SUITE_P(
    HandEdited, Reading,
    testing::Combine(testing::ValuesIn(readingcases), testing::Values(1, 2, 5, 1 << 20)),
    [](const testing::TestParamInfo<std::tuple<ReadingCase, std::size_t>>& info) {
        // Names a test, for example, "<case name>_chunk5".
        return std::string(std::get<0>(info.param).name) + "_chunk" +
               std::to_string(std::get<1>(info.param));
    });

class LongRecords : public testing::TestWithParam<const char*>
{
};

TEST_P(LongRecords, AreCutToTheCapAndReadingGoesOnAfterThem)
{
    const std::string opening = GetParam();
    const std::string body(3 * RecordReader::maxtextbytes, 'x');
    // The body is three caps long, so two caps' worth must be skipped up to its CRLF for "next" to
    // come out as the second record. This holds with and without an unclosed quote in front.
    const auto records = readall(opening + body + "\r\nnext\r\n", 4096);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], std::string(RecordReader::maxtextbytes, 'x'));
    EXPECT_EQ(records[1], "next");
}

INSTANTIATE_TEST_SUITE_P(Cap, LongRecords, testing::Values("", "\""), [](const auto& info) {
    // An empty opening has '\0' as its first character, which gives "unquoted".
    return std::string(*info.param ? "unclosed_quote" : "unquoted");
});

TEST(LongRecords, MultiLineRecordIsCutAtACharacterBoundary)
{
    // Five-byte lines of one three-byte character, the last one closed within the quote's reach:
    // the cap falls one byte into its character.
    static_assert(RecordReader::maxtextbytes % 5 == 1);
    std::string text;
    // Adds "€\r\n" lines only while the next one still ends within the quote's reach, so the final
    // "€" and the closing quote still count as a close.
    while (text.size() + 5 <= RecordReader::quotereach)
        text += "\xE2\x82\xAC\r\n";
    text += "\xE2\x82\xAC";
    const auto records = readall("\"" + text + "\"\r\n\"next\"\r\n", 4096);
    ASSERT_EQ(records.size(), 2u);
    // If the cap is 5k+1, the first 5k bytes are k whole lines. The one extra byte would start a
    // "€", so that character is dropped and 5k bytes remain.
    EXPECT_EQ(records[0], text.substr(0, RecordReader::maxtextbytes - 1));
    EXPECT_EQ(records[1], "next");
}

// A line that starts further from an opening quote than a verse is shown does not close it: the
// verse is its first line, and what follows reads as it stands. So no verse asks a request to read
// more than the reach and one line, however far the next quote is.
class QuoteReach : public testing::TestWithParam<std::uint64_t>
{
};

TEST_P(QuoteReach, ALineStartingBeyondItDoesNotCloseTheVerse)
{
    const std::uint64_t linestart = GetParam();
    std::string between;
    // The lines here are eight bytes each. They are then cut or padded with 'x' so that, with the
    // 8-byte opening, "closed" starts at linestart + 1.
    for (int i = 0; between.size() + 1 + 8 < linestart; ++i)
        between += "line " + std::to_string(i % 10) + "\r\n";
    between.resize(linestart - 1 - 8, 'x');
    between += "\r\n";
    const std::string opening = "\"Psalm\r\n";
    const std::string file = opening + between + "closed\"\r\nnext\r\n";
    // Where the closing line starts, counted from the opening quote's end.
    ASSERT_EQ(file.find("closed") - 1, linestart);
    const auto records = readall(file, 4096);
    // Within reach, the whole stretch is one record cut at the cap. Beyond it, "Psalm" stands
    // alone, every later line is its own record, and the stray quote stays in "closed\"".
    if (linestart <= RecordReader::quotereach) {
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].size(), RecordReader::maxtextbytes);
        EXPECT_TRUE(records[0].starts_with("Psalm\r\nline 0\r\n"));
        EXPECT_EQ(records[1], "next");
    } else {
        ASSERT_GT(records.size(), 3u);
        EXPECT_EQ(records.front(), "Psalm");
        EXPECT_EQ(records[1], "line 0");
        EXPECT_EQ(records[records.size() - 2], "closed\"");
        EXPECT_EQ(records.back(), "next");
    }
}

// One line below, at and above the reach, plus one far beyond it.
INSTANTIATE_TEST_SUITE_P(Lines, QuoteReach,
                         testing::Values(RecordReader::quotereach - 1, RecordReader::quotereach,
                                         RecordReader::quotereach + 1,
                                         3 * RecordReader::quotereach));

enum class CapEncoding { utf8, utf16, cp932 };

struct CapCase
{
    const char* name;
    CapEncoding encoding;
    std::string character; // in UTF-8
    std::string inthefile; // its bytes in the file's encoding
};

// With how many bytes of text before the cap the character starts.
class CharacterAtTheCap : public testing::TestWithParam<std::tuple<CapCase, std::size_t>>
{
};

TEST_P(CharacterAtTheCap, IsTakenWholeOrNotAtAll)
{
    const auto& [c, room] = GetParam();
    // Leaves `room` bytes before the cap for four copies of the character. For example, with room
    // 2, "é" fits exactly, but "€" does not fit, so only the filler is kept.
    const std::string filler(RecordReader::maxtextbytes - room, 'x');
    std::string text = filler;
    for (int i = 0; i < 4; ++i)
        text += c.character;
    text += "\r\nnext\r\n";
    std::string bytes;
    switch (c.encoding) {
    case CapEncoding::utf8:
        bytes = text;
        break;
    case CapEncoding::utf16:
        // The "\xFF\xFE" start marks little-endian UTF-16. A four-byte character becomes a
        // surrogate pair.
        bytes = "\xFF\xFE" + orlinde::toutf16(text, orlinde::ByteOrder::little);
        break;
    case CapEncoding::cp932:
        // Code page 932 has no conversion here, so the case's own bytes follow the ASCII filler.
        bytes = filler;
        for (int i = 0; i < 4; ++i)
            bytes += c.inthefile;
        bytes += "\r\nnext\r\n";
        break;
    }
    MemorySource source(bytes, 4096);
    orlinde::TextSource decoded(source);
    RecordReader reader(decoded, orlinde::LegacyCodePage(932));
    std::vector<std::string> records;
    while (!reader.atend())
        records.push_back(reader.readnext());
    ASSERT_EQ(records.size(), 2u);
    // The cap counts the record's UTF-8 bytes, whatever the file's encoding.
    EXPECT_EQ(records[0], c.character.size() <= room ? filler + c.character : filler);
    EXPECT_EQ(records[1], "next");
}

// Characters of two, three and four bytes in UTF-8, starting one and two bytes before the cap.
INSTANTIATE_TEST_SUITE_P(
    Cap, CharacterAtTheCap,
    testing::Combine(
        testing::Values(CapCase{"utf8_two", CapEncoding::utf8, "\xC3\xA9", ""},
                        CapCase{"utf8_three", CapEncoding::utf8, "\xE2\x82\xAC", ""},
                        CapCase{"utf8_four", CapEncoding::utf8, "\xF0\x9F\x99\x8F", ""},
                        CapCase{"utf16_two", CapEncoding::utf16, "\xC3\xA9", ""},
                        CapCase{"utf16_three", CapEncoding::utf16, "\xE2\x82\xAC", ""},
                        CapCase{"utf16_surrogates", CapEncoding::utf16, "\xF0\x9F\x99\x8F", ""},
                        CapCase{"cp932_degree", CapEncoding::cp932, "\xC2\xB0", "\x81\x8B"},
                        CapCase{"cp932_hiragana", CapEncoding::cp932, "\xE3\x81\x82", "\x82\xA0"}),
        testing::Values(1, 2)),
    [](const testing::TestParamInfo<std::tuple<CapCase, std::size_t>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" +
               std::to_string(std::get<1>(info.param)) + "_before";
    });

TEST(Atend, DoesNotMoveTheReadingPosition)
{
    // The chunk size of 3 splits the quotes and line endings. The blank first line yields no
    // record, and blanks before a quote are dropped, while the blanks in "  b" are kept.
    MemorySource source("  \r\n  \"a\"\r\n  b\r\n", 3);
    RecordReader reader(source);
    EXPECT_FALSE(reader.atend());
    EXPECT_FALSE(reader.atend());
    EXPECT_EQ(reader.readnext(), "a");
    EXPECT_FALSE(reader.atend());
    EXPECT_EQ(reader.readnext(), "  b");
    EXPECT_TRUE(reader.atend());
    // Past the end, readnext gives an empty string.
    EXPECT_EQ(reader.readnext(), "");
}

} // namespace
