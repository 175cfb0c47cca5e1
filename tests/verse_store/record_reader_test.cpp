#include "memory_source.h"
#include "reading_cases.h"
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

class Reading : public testing::TestWithParam<std::tuple<ReadingCase, std::size_t>>
{
};

TEST_P(Reading, YieldsTheRecordsInFileOrder)
{
    const auto& [c, chunk] = GetParam();
    EXPECT_EQ(readall(c.bytes, chunk), c.records);
}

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
