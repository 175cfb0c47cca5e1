// What an Add writes after whatever an editor left at the end of the file: every record before
// the new one reads as it did, and the new one as itself, in UTF-8 and in UTF-16 of either order.

#include "text_source.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orlinde::ByteOrder;

enum class Encoding { utf8, utf16little, utf16big };

std::string encoded(const std::string& text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::utf8:
        return text;
    case Encoding::utf16little:
        return "\xFF\xFE" + orlinde::toutf16(text, ByteOrder::little);
    case Encoding::utf16big:
        return "\xFE\xFF" + orlinde::toutf16(text, ByteOrder::big);
    }
    return text;
}

class FileEnd : public VerseFolder
{
protected:
    std::vector<std::string> records()
    {
        std::vector<std::string> all;
        EXPECT_FALSE(verses.open());
        while (!verses.atend())
            all.push_back(verses.readnext());
        verses.close();
        return all;
    }
};

struct EndCase
{
    const char* name;
    std::string file;
    std::vector<std::string> records; // what it reads as, before the Add and after it
    std::string fileafter;            // the file after adding "new"
};

class AddAfter : public FileEnd, public testing::WithParamInterface<std::tuple<EndCase, Encoding>>
{
};

TEST_P(AddAfter, KeepsEveryRecordBeforeItAndReadsAsItself)
{
    const auto& [end, encoding] = GetParam();
    writebytes(file, encoded(end.file, encoding));
    EXPECT_EQ(records(), end.records);
    verses.append("new");
    std::vector<std::string> after = end.records;
    after.push_back("new");
    EXPECT_EQ(records(), after);
    EXPECT_EQ(readbytes(file), encoded(end.fileafter, encoding));
}

const std::string psalm = "Psalm 23:1  The Lord is my shepherd";

const EndCase ends[] = {
    {"closed", "\"a\"\r\n", {"a"}, "\"a\"\r\n\"new\"\r\n"},
    {"closed_without_line_end", "\"a\"", {"a"}, "\"a\"\r\n\"new\"\r\n"},
    {"unquoted_without_line_end", "abc", {"abc"}, "abc\r\n\"new\"\r\n"},
    {"unclosed", "\"" + psalm + "\r\n", {psalm}, "\"" + psalm + "\"\r\n\"new\"\r\n"},
    {"unclosed_with_lf", "\"" + psalm + "\n", {psalm}, "\"" + psalm + "\"\n\"new\"\r\n"},
    {"unclosed_without_line_end", "\"" + psalm, {psalm}, "\"" + psalm + "\"\r\n\"new\"\r\n"},
    {"unclosed_then_blanks", "\"abc\r\n   ", {"abc"}, "\"abc\"\r\n   \r\n\"new\"\r\n"},
    // The lines after an unclosed verse read as verses of their own, and go on doing so.
    {"unclosed_then_more_lines",
     "\"Psalm 23:1\nThe Lord is my shepherd\nI shall not want",
     {"Psalm 23:1", "The Lord is my shepherd", "I shall not want"},
     "\"Psalm 23:1\"\nThe Lord is my shepherd\nI shall not want\r\n\"new\"\r\n"},
    {"unclosed_after_a_closed_one",
     "\"a\"\r\n  \"b\r\n\r\n",
     {"a", "b"},
     "\"a\"\r\n  \"b\"\r\n\r\n\"new\"\r\n"},
    {"unclosed_after_a_mark", "\xEF\xBB\xBF\"b", {"b"}, "\xEF\xBB\xBF\"b\"\r\n\"new\"\r\n"},
    // The second opening line closes the first verse: nothing is left open.
    {"closed_by_a_second_opening_line",
     "\"one\r\n\"two\r\n",
     {"one\r\n"},
     "\"one\r\n\"two\r\n\"new\"\r\n"},
    {"three_opening_lines",
     "\"one\r\n\"two\r\n\"three",
     {"one\r\n", "three"},
     "\"one\r\n\"two\r\n\"three\"\r\n\"new\"\r\n"},
    {"quote_inside_an_unquoted_line",
     "\"one\r\nsaid \"two",
     {"one\r\nsaid "},
     "\"one\r\nsaid \"two\r\n\"new\"\r\n"},
    {"empty", "", {}, "\"new\"\r\n"},
};

std::string endname(const testing::TestParamInfo<AddAfter::ParamType>& info)
{
    static const char* const encodings[] = {"utf8", "utf16little", "utf16big"};
    return std::string(std::get<0>(info.param).name) + "_" +
           encodings[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Ends, AddAfter,
                         testing::Combine(testing::ValuesIn(ends),
                                          testing::Values(Encoding::utf8, Encoding::utf16little,
                                                          Encoding::utf16big)),
                         endname);

// A UTF-16 file that ends in half a character, whatever that half is.
class HalfCharacterAtTheEnd : public FileEnd,
                              public testing::WithParamInterface<std::tuple<char, Encoding>>
{
};

TEST_P(HalfCharacterAtTheEnd, ReadsAsBeforeAndGetsNoNul)
{
    const auto& [half, encoding] = GetParam();
    for (const std::string text : {"\"a\"\r\n\"b", "\"a\"\r\n", "\"a\""}) {
        SCOPED_TRACE(text);
        writebytes(file, encoded(text, encoding) + half);
        std::vector<std::string> expected = records();
        verses.append("new");
        expected.push_back("new");
        const std::vector<std::string> after = records();
        EXPECT_EQ(after, expected);
        for (const std::string& record : after)
            EXPECT_EQ(record.find('\0'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Halves, HalfCharacterAtTheEnd,
                         testing::Combine(testing::Values('\x00', 'A', '\xD8', '\xDC', '\xFF'),
                                          testing::Values(Encoding::utf16little,
                                                          Encoding::utf16big)));

// Saved as UTF-16 without a byte-order mark: the quote that opens the first verse tells the order.
class Utf16WithoutAMark : public FileEnd, public testing::WithParamInterface<ByteOrder>
{
};

TEST_P(Utf16WithoutAMark, ReadsAsUtf16AndGetsItsVersesInItsOwnOrder)
{
    const std::string old = orlinde::toutf16("\"one \xC3\xA9\"\r\n\"two\"", GetParam());
    writebytes(file, old);
    EXPECT_EQ(records(), (std::vector<std::string>{"one \xC3\xA9", "two"}));
    verses.append("new");
    EXPECT_EQ(records(), (std::vector<std::string>{"one \xC3\xA9", "two", "new"}));
    EXPECT_EQ(readbytes(file), old + orlinde::toutf16("\r\n\"new\"\r\n", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Orders, Utf16WithoutAMark,
                         testing::Values(ByteOrder::little, ByteOrder::big));

} // namespace
