#include "memory_source.h"
#include "record_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using orlinde::RecordReader;

std::vector<std::string> readall(const std::string& bytes, std::size_t chunk)
{
    MemorySource source(bytes, chunk);
    RecordReader reader(source);
    std::vector<std::string> records;
    while (!reader.atend())
        records.push_back(reader.readnext());
    return records;
}

struct ReadingCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
};

class Reading : public testing::TestWithParam<std::tuple<ReadingCase, std::size_t>>
{
};

TEST_P(Reading, YieldsTheRecordsInFileOrder)
{
    const auto& [c, chunk] = GetParam();
    EXPECT_EQ(readall(c.bytes, chunk), c.records);
}

const ReadingCase readingcases[] = {
    {"empty_file", "", {}},
    {"written_form", "\"a\"\r\n\"b, c; d: e\"\r\n", {"a", "b, c; d: e"}},
    {"empty_record", "\"\"\r\n\"x\"\r\n", {"", "x"}},
    {"runs_of_spaces_kept", "\"Luke 11:9  I tell you\"\r\n", {"Luke 11:9  I tell you"}},
    {"lf_line_ends", "\"a\"\n\"b\"\n", {"a", "b"}},
    {"cr_line_ends", "\"a\"\r\"b\"\r", {"a", "b"}},
    {"no_line_end_at_the_end", "\"a\"\r\n\"b\"", {"a", "b"}},
    {"byte_order_mark_skipped", "\xEF\xBB\xBF\"a\"\r\n", {"a"}},
    {"byte_order_mark_alone", "\xEF\xBB\xBF", {}},
    {"blank_lines_skipped", "\r\n  \t\r\n\"a\"\r\n\r\n\n\"b\"\r\n   ", {"a", "b"}},
    {"only_blank_lines", "  \r\n\t\n\r", {}},
    {"line_without_quotes_as_it_stands",
     "Pray always.\r\n  indented \r\n",
     {"Pray always.", "  indented "}},
    {"quote_after_leading_blanks", "   \"a\"  \r\n", {"a"}},
    {"quotes_inside_a_record", "\"He said \"pray\" today\"\r\n", {"He said \"pray\" today"}},
    {"text_after_closing_quote_dropped", "\"abc\" def\r\n\"x\"\r\n", {"abc", "x"}},
    {"line_breaks_inside_quotes_kept",
     "\"one\r\ntwo\nthree\"\r\n\"next\"\r\n",
     {"one\r\ntwo\nthree", "next"}},
    {"blank_line_inside_quotes_kept", "\"one\r\n\r\ntwo\"\r\n", {"one\r\n\r\ntwo"}},
    {"unclosed_quote_takes_its_line_only", "\"abc\r\ndef\r\nghi", {"abc", "def", "ghi"}},
    {"lone_quote_at_the_end", "\"a\"\r\n\"", {"a", ""}},
    {"unclosed_quote_runs_to_next_quoted_line", "\"abc\r\n\"def\"\r\n", {"abc\r\n\"def"}},
    {"windows_1252",
     "\"caf\xE9 \x93quoted\x94\"\r\n",
     {"caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"}},
    {"utf8_kept", "\"Jes\xC3\xBAs\"\r\n", {"Jes\xC3\xBAs"}},
};

INSTANTIATE_TEST_SUITE_P(
    HandEdited, Reading,
    testing::Combine(testing::ValuesIn(readingcases), testing::Values(1, 2, 5, 1 << 20)),
    [](const testing::TestParamInfo<std::tuple<ReadingCase, std::size_t>>& info) {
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
    const auto records = readall(opening + body + "\r\nnext\r\n", 4096);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], std::string(RecordReader::maxtextbytes, 'x'));
    EXPECT_EQ(records[1], "next");
}

INSTANTIATE_TEST_SUITE_P(Cap, LongRecords, testing::Values("", "\""), [](const auto& info) {
    return std::string(*info.param ? "unclosed_quote" : "unquoted");
});

TEST(LongRecords, MultiLineRecordIsCutAtACharacterBoundary)
{
    // Five-byte lines of one three-byte character: the cap falls one byte into a character.
    static_assert(RecordReader::maxtextbytes % 5 == 1);
    std::string text;
    while (text.size() < 2 * RecordReader::maxtextbytes)
        text += "\xE2\x82\xAC\r\n";
    const auto records = readall("\"" + text + "\"\r\n\"next\"\r\n", 4096);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], text.substr(0, RecordReader::maxtextbytes - 1));
    EXPECT_EQ(records[1], "next");
}

TEST(Atend, DoesNotMoveTheReadingPosition)
{
    MemorySource source("  \r\n  \"a\"\r\n  b\r\n", 3);
    RecordReader reader(source);
    EXPECT_FALSE(reader.atend());
    EXPECT_FALSE(reader.atend());
    EXPECT_EQ(reader.readnext(), "a");
    EXPECT_FALSE(reader.atend());
    EXPECT_EQ(reader.readnext(), "  b");
    EXPECT_TRUE(reader.atend());
    EXPECT_EQ(reader.readnext(), "");
}

} // namespace
