// What an Add writes after whatever an editor left at the end of the file: it only appends, so
// every byte before it stays, and the new record reads as itself, in UTF-8 and in UTF-16 of
// either order.

#include "canonical.h"
#include "file_end.h"
#include "memory_source.h"
#include "text_source.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The file's records as the reader reads them, from one read of the file: under wine every
    // request through the verse source opens the file again.
    std::vector<std::string> records()
    {
        MemorySource bytes(readbytes(file), orlinde::RecordReader::maxtextbytes);
        orlinde::TextSource text(bytes);
        orlinde::RecordReader reader(text);
        std::vector<std::string> all;
        while (!reader.atend())
            all.push_back(reader.readnext());
        return all;
    }
};

struct EndCase
{
    const char* name;
    std::string file;
    std::vector<std::string> records; // what it reads as before the Add
    std::string fileafter;            // the file after adding "new": the old bytes, then more
    std::vector<std::string> after{}; // what the old bytes read as after it, when not `records`
};

class AddAfter : public FileEnd, public testing::WithParamInterface<std::tuple<EndCase, Encoding>>
{
};

TEST_P(AddAfter, OnlyAppendsAndTheNewRecordReadsAsItself)
{
    const auto& [end, encoding] = GetParam();
    writebytes(file, encoded(end.file, encoding));
    EXPECT_EQ(records(), end.records);
    verses.append("new");
    std::vector<std::string> after = end.after.empty() ? end.records : end.after;
    after.push_back("new");
    EXPECT_EQ(records(), after);
    const std::string bytes = readbytes(file);
    EXPECT_TRUE(bytes.starts_with(encoded(end.file, encoding)));
    EXPECT_EQ(bytes, encoded(end.fileafter, encoding));
}

const std::string psalm = "Psalm 23:1  The Lord is my shepherd";

// An unclosed last verse is closed at the end of the file: the lines after its opening quote
// become part of it, as that quote asked, and nothing before it is moved.
const EndCase ends[] = {
    {"closed", "\"a\"\r\n", {"a"}, "\"a\"\r\n\"new\"\r\n"},
    {"closed_without_line_end", "\"a\"", {"a"}, "\"a\"\r\n\"new\"\r\n"},
    {"unquoted_without_line_end", "abc", {"abc"}, "abc\r\n\"new\"\r\n"},
    {"unclosed",
     "\"" + psalm + "\r\n",
     {psalm},
     "\"" + psalm + "\r\n\"\r\n\"new\"\r\n",
     {psalm + "\r\n"}},
    {"unclosed_with_lf",
     "\"" + psalm + "\n",
     {psalm},
     "\"" + psalm + "\n\"\r\n\"new\"\r\n",
     {psalm + "\n"}},
    {"unclosed_without_line_end", "\"" + psalm, {psalm}, "\"" + psalm + "\"\r\n\"new\"\r\n"},
    {"unclosed_then_blanks",
     "\"abc\r\n   ",
     {"abc"},
     "\"abc\r\n   \"\r\n\"new\"\r\n",
     {"abc\r\n   "}},
    {"unclosed_then_more_lines",
     "\"Psalm 23:1\nThe Lord is my shepherd\nI shall not want",
     {"Psalm 23:1", "The Lord is my shepherd", "I shall not want"},
     "\"Psalm 23:1\nThe Lord is my shepherd\nI shall not want\"\r\n\"new\"\r\n",
     {"Psalm 23:1\nThe Lord is my shepherd\nI shall not want"}},
    {"unclosed_after_a_closed_one",
     "\"a\"\r\n  \"b\r\n\r\n",
     {"a", "b"},
     "\"a\"\r\n  \"b\r\n\r\n\"\r\n\"new\"\r\n",
     {"a", "b\r\n\r\n"}},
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

// A UTF-16 file that ends in half a character, whatever that half is: it is made whole by
// appending, never by cutting.
class HalfCharacterAtTheEnd : public FileEnd,
                              public testing::WithParamInterface<std::tuple<char, Encoding>>
{
};

// All records, one after the other, each ended by a byte no record holds.
std::string joined(const std::vector<std::string>& records)
{
    std::string all;
    for (const std::string& record : records)
        all += record + '\x01';
    return all;
}

TEST_P(HalfCharacterAtTheEnd, IsMadeWholeByAppendingAndReadsAsNoNulQuoteOrLineEnd)
{
    const auto& [half, encoding] = GetParam();
    for (const std::string text : {"\"a\"\r\n\"b", "\"a\"\r\n", "\"a\""}) {
        SCOPED_TRACE(text);
        const std::string old = encoded(text, encoding) + half;
        writebytes(file, old);
        std::vector<std::string> expected = records();
        verses.append("new");
        EXPECT_TRUE(readbytes(file).starts_with(old));
        std::vector<std::string> after = records();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.back(), "new");
        after.pop_back();
        // Only the character cut in two may read otherwise: little-endian as U+FFFD still,
        // big-endian as one other character, never one that ends a record or a line.
        const std::string before = joined(expected);
        const std::string now = joined(after);
        const std::size_t cut = before.rfind("\xEF\xBF\xBD");
        if (encoding == Encoding::utf16little || cut == std::string::npos || now == before) {
            EXPECT_EQ(now, before);
            continue;
        }
        const std::string tail = before.substr(cut + 3);
        ASSERT_TRUE(now.starts_with(before.substr(0, cut)) && now.ends_with(tail)) << now;
        const std::string character = now.substr(cut, now.size() - cut - tail.size());
        EXPECT_TRUE(character.size() >= 2 && character.size() <= 3) << character;
        EXPECT_EQ(character.find_first_of(std::string("\r\n\"\0\x01", 5)), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Halves, HalfCharacterAtTheEnd,
                         testing::Combine(testing::Values('\x00', 'A', '\xD8', '\xDC', '\xFF'),
                                          testing::Values(Encoding::utf16little,
                                                          Encoding::utf16big)));

// Numbered lines without a quote, more than an Add looks back at.
std::string plainlines()
{
    std::string lines;
    for (int i = 0; lines.size() <= orlinde::lookback + orlinde::lookback / 4; ++i)
        lines += "line " + std::to_string(i) + " of a long file\r\n";
    return lines;
}

// The end of a file whose last verse opened further back than any quote reaches: that verse is
// not closed, it reads as it did, and the new verse goes in as a record of its own.
class FarBack : public FileEnd, public testing::WithParamInterface<Encoding>
{
};

TEST_P(FarBack, AVerseOpenedFurtherBackStaysAsItReads)
{
    const std::string old = encoded("\"" + psalm + "\r\n" + plainlines(), GetParam());
    writebytes(file, old);
    std::vector<std::string> expected = records();
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(expected.front(), psalm);
    verses.append("Matthew 6:6");
    expected.push_back("Matthew 6:6");
    EXPECT_EQ(records(), expected);
    EXPECT_EQ(readbytes(file), old + encoded("\"Matthew 6:6\"\r\n", GetParam())
                                         .substr(GetParam() == Encoding::utf8 ? 0 : 2));
}

// The verses that must go in quotes: the quote that opens them must not close the old verse.
TEST_P(FarBack, AVerseOpenedFurtherBackTakesEveryKindOfVerseAsItself)
{
    const std::string old = encoded("\"" + psalm + "\r\n" + plainlines(), GetParam());
    writebytes(file, old);
    std::vector<std::string> expected = records();
    for (const std::string verse : {"two\r\nlines", "", "  \t", "one line"}) {
        verses.append(verse);
        expected.push_back(verse);
    }
    EXPECT_EQ(records(), expected);
    EXPECT_TRUE(readbytes(file).starts_with(old));
}

TEST_P(FarBack, AFileOfPlainLinesGetsEveryKindOfVerseAsItself)
{
    const std::string old = encoded(plainlines(), GetParam());
    writebytes(file, old);
    std::vector<std::string> expected = records();
    for (const std::string verse : {"one line", "two\r\nlines", "", "  \t"}) {
        verses.append(verse);
        expected.push_back(verse);
    }
    EXPECT_EQ(records(), expected);
    EXPECT_TRUE(readbytes(file).starts_with(old));
}

TEST_P(FarBack, AnOpenVerseWithinTheLookIsClosedAtTheEnd)
{
    // Within the look in UTF-16 too, where every character takes two bytes.
    std::string lines = plainlines().substr(0, orlinde::lookback / 8);
    lines.resize(lines.rfind('\n') + 1);
    const std::string old =
        encoded("\"a\"\r\n" + lines + "\"" + psalm + "\r\n" + lines, GetParam());
    writebytes(file, old);
    std::vector<std::string> expected = records();
    verses.append("new");
    const std::vector<std::string> after = records();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), "new");
    EXPECT_EQ(after[after.size() - 2], psalm + "\r\n" + lines);
    expected.resize(after.size() - 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin()));
    EXPECT_TRUE(readbytes(file).starts_with(old));
}

INSTANTIATE_TEST_SUITE_P(Encodings, FarBack,
                         testing::Values(Encoding::utf8, Encoding::utf16little,
                                         Encoding::utf16big));

// A file saved in an older code page keeps it: a verse whose every character is in it goes in in
// it, any other in UTF-8, as does every verse added to a file in UTF-8. The Add tells by the bytes
// outside ASCII at the end of the file, as far back as it looks.
struct CodePageAddCase
{
    const char* name;
    unsigned codepage;
    std::string file;
    std::string verse;
    std::string added;
};

class AddInCodePage : public FileEnd, public testing::WithParamInterface<CodePageAddCase>
{
};

TEST_P(AddInCodePage, WritesTheVerseInTheFilesEncodingAndItReadsAsItself)
{
    const CodePageAddCase& c = GetParam();
    const orlinde::LegacyCodePage codepage(c.codepage);
    writebytes(file, c.file);
    orlinde::VerseSource source(utf8(file), codepage);
    source.append(c.verse);
    const std::string bytes = readbytes(file);
    EXPECT_EQ(bytes.substr(0, c.file.size()), c.file);
    EXPECT_EQ(bytes.substr(c.file.size()), c.added);

    MemorySource memory(bytes, orlinde::RecordReader::maxtextbytes);
    orlinde::RecordReader reader(memory, codepage);
    std::string last;
    while (!reader.atend())
        last = reader.readnext();
    EXPECT_EQ(last, c.verse);
}

const std::string cafe1252 = "\"Caf\xE9 au lait\"\r\n";
const std::string zoe = "Zo\xC3\xAB prays";

INSTANTIATE_TEST_SUITE_P(
    Files, AddInCodePage,
    testing::Values(
        CodePageAddCase{"cp1252", 1252, cafe1252, zoe, "\"Zo\xEB prays\"\r\n"},
        // 1252 has no omega, and no look-alike stands in for it.
        CodePageAddCase{"cp1252_verse_beyond_it", 1252, cafe1252, zoe + " \xCE\xA9",
                        "\"" + zoe + " \xCE\xA9\"\r\n"},
        // Its bytes in 1252, C3 A9, would read as the UTF-8 of another letter.
        CodePageAddCase{"cp1252_verse_that_would_read_as_utf8", 1252, cafe1252, "\xC3\x83\xC2\xA9",
                        "\"\xC3\x83\xC2\xA9\"\r\n"},
        // So would C3 A9 EB: the last byte reads as a character cut off at the end of the verse.
        CodePageAddCase{"cp1252_verse_that_would_read_as_utf8_before_its_end", 1252, cafe1252,
                        "\xC3\x83\xC2\xA9\xC3\xAB", "\"\xC3\x83\xC2\xA9\xC3\xAB\"\r\n"},
        CodePageAddCase{"cp1252_closing_an_open_verse", 1252, "\"Caf\xE9", zoe,
                        "\"\r\n\"Zo\xEB prays\"\r\n"},
        CodePageAddCase{"cp1251", 1251, "\"\xCE\xF2\xF7\xE5 \xED\xE0\xF8\"\r\n",
                        "\xD0\x94\xD0\xB0 \xD0\xB1\xD1\x83\xD0\xB4\xD0\xB5\xD1\x82 "
                        "\xD0\xB2\xD0\xBE\xD0\xBB\xD1\x8F",
                        "\"\xC4\xE0 \xE1\xF3\xE4\xE5\xF2 \xE2\xEE\xEB\xFF\"\r\n"},
        CodePageAddCase{"cp932", 932, "\"\x8E\xE5\x82\xCC\x8B\x46\x82\xE8\"\r\n",
                        "\xE7\xA5\x88\xE3\x82\x8A", "\"\x8B\x46\x82\xE8\"\r\n"},
        CodePageAddCase{"utf8", 1252, "\"Caf\xC3\xA9 au lait\"\r\n", zoe, "\"" + zoe + "\"\r\n"},
        CodePageAddCase{"utf8_and_cp1252", 1252, cafe1252 + "\"Caf\xC3\xA9\"\r\n", zoe,
                        "\"" + zoe + "\"\r\n"},
        CodePageAddCase{"ascii", 1252, "\"Amen\"\r\n", zoe, "\"" + zoe + "\"\r\n"},
        // A UTF-8 byte-order mark says what the file is, whatever a line in it holds.
        CodePageAddCase{"utf8_mark_with_a_cp1252_line", 1252, "\xEF\xBB\xBF" + cafe1252, zoe,
                        "\"" + zoe + "\"\r\n"},
        // One verse the code page lacks went in as UTF-8: the file is still in the code page.
        CodePageAddCase{"cp1252_after_one_utf8_verse", 1252,
                        cafe1252 + cafe1252 + "\"" + zoe + " \xCE\xA9\"\r\n",
                        "caf\xC3\xA9 cr\xC3\xA8me", "\"caf\xE9 cr\xE8me\"\r\n"},
        // Only the end of the file counts, as far as an Add looks.
        CodePageAddCase{"cp1252_beyond_the_look", 1252, cafe1252 + plainlines(), zoe,
                        "\"" + zoe + "\"\r\n"},
        CodePageAddCase{"cp1252_after_utf8_beyond_the_look", 1252,
                        "\"Caf\xC3\xA9\"\r\n" + plainlines() + cafe1252, zoe,
                        "\"Zo\xEB prays\"\r\n"}),
    [](const testing::TestParamInfo<CodePageAddCase>& info) { return info.param.name; });

// Windows-1258 holds most Vietnamese letters only as a base and a mark, as the system's converter
// writes them: such a verse still goes in in the file's code page, and reads as the same text.
TEST_F(FileEnd, AVietnameseVerseGoesInInWindows1258)
{
    const orlinde::LegacyCodePage codepage(1258);
    const std::string verse = "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t c\xE1\xBA\xA7u nguy\xE1\xBB\x87n";
    const std::optional<std::string> inpage = codepage.encode(verse);
    if (!inpage)
        GTEST_SKIP() << "this system's converter has no Windows-1258 form for the verse";
    const std::string old = "\"Ch\xFA" "a\"\r\n";
    writebytes(file, old);
    orlinde::VerseSource source(utf8(file), codepage);
    source.append(verse);
    EXPECT_EQ(readbytes(file), old + "\"" + *inpage + "\"\r\n");
    MemorySource memory(readbytes(file), orlinde::RecordReader::maxtextbytes);
    orlinde::RecordReader reader(memory, codepage);
    std::string last;
    while (!reader.atend())
        last = reader.readnext();
    EXPECT_TRUE(orlinde::canonicallyequal(last, verse)) << last;
}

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
