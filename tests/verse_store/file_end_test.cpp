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
    std::vector<std::string> before; // what it reads as before the Add
    std::vector<std::string> after;  // and after adding "new"
};

class AddAfter : public FileEnd, public testing::WithParamInterface<std::tuple<EndCase, Encoding>>
{
};

TEST_P(AddAfter, KeepsEveryRecordBeforeItAndReadsAsItself)
{
    const auto& [end, encoding] = GetParam();
    writebytes(file, encoded(end.file, encoding));
    EXPECT_EQ(records(), end.before);
    verses.append("new");
    EXPECT_EQ(records(), end.after);
    // The bytes that were there are still there, as they were.
    EXPECT_EQ(readbytes(file).substr(0, encoded(end.file, encoding).size()),
              encoded(end.file, encoding));
}

const EndCase ends[] = {
    {"closed", "\"a\"\r\n", {"a"}, {"a", "new"}},
    {"closed_without_line_end", "\"a\"", {"a"}, {"a", "new"}},
    {"unquoted_without_line_end", "abc", {"abc"}, {"abc", "new"}},
    {"unclosed",
     "\"Psalm 23:1  The Lord is my shepherd\r\n",
     {"Psalm 23:1  The Lord is my shepherd"},
     {"Psalm 23:1  The Lord is my shepherd\r\n", "new"}},
    {"unclosed_without_line_end",
     "\"Psalm 23:1  The Lord is my shepherd",
     {"Psalm 23:1  The Lord is my shepherd"},
     {"Psalm 23:1  The Lord is my shepherd", "new"}},
    {"unclosed_after_a_closed_one",
     "\"a\"\r\n  \"b\r\n\r\n",
     {"a", "b"},
     {"a", "b\r\n\r\n", "new"}},
    {"unclosed_after_a_mark", "\xEF\xBB\xBF\"b", {"b"}, {"b", "new"}},
    // The second opening line closes the first verse: nothing is left open.
    {"closed_by_a_second_opening_line", "\"one\r\n\"two\r\n", {"one\r\n"}, {"one\r\n", "new"}},
    {"three_opening_lines",
     "\"one\r\n\"two\r\n\"three",
     {"one\r\n", "three"},
     {"one\r\n", "three", "new"}},
    {"quote_inside_an_unquoted_line",
     "\"one\r\nsaid \"two",
     {"one\r\nsaid "},
     {"one\r\nsaid ", "new"}},
    {"empty", "", {}, {"new"}},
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
