// Files saved in the code page of the user's language before UTF-8: read in it as the system's
// own converter reads it, with whatever it does not define as U+FFFD, and never cut apart
// where a verse ends.

#include "code_page.h"
#include "memory_source.h"
#include "record_reader.h"
#include "text_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orlinde::LegacyCodePage;
using orlinde::RecordReader;

// Checks LegacyCodePage in three ways: reading code-page bytes through RecordReader as UTF-8
// records, encoding UTF-8 back to the code page's bytes, and decoding bytes the page leaves
// undefined as `replacement`. Each InCodePage case gives one line of text in both forms, and each
// case runs all three of those tests. DoubleByte cases read everything as 932 and cover a lead
// byte next to a quote, a line end or the end of input. The closing tests cover an unknown page
// number falling back to 1252, and encode refusing what a page cannot hold.
const std::string replacement = "\xEF\xBF\xBD";

// Calls readnext until atend, so the result holds every record the reader yields from `bytes`,
// already turned into UTF-8.
std::vector<std::string> readall(const std::string& bytes, unsigned codepage)
{
    MemorySource source(bytes, 3);
    RecordReader reader(source, LegacyCodePage(codepage));
    std::vector<std::string> records;
    while (!reader.atend())
        records.push_back(reader.readnext());
    return records;
}

struct CodePageCase
{
    unsigned codepage;
    std::string bytes;     // a line of text in the code page, as iconv makes it
    std::string text;      // the same line in UTF-8
    // Left empty only for a page with no undefined byte, and then the replacement test is skipped
    // rather than run on nothing.
    std::string undefined; // a byte or pair it does not define; none where it defines every byte
};

class InCodePage : public testing::TestWithParam<CodePageCase>
{
};

TEST_P(InCodePage, ReadsItsTextAsTheSameTextInUtf8)
{
    const CodePageCase& c = GetParam();
    EXPECT_EQ(LegacyCodePage(c.codepage).number(), c.codepage);
    const std::vector<std::string> expected = {c.text, c.text};
    // The same line is read twice, once quoted and once bare, each ending in CRLF. Both records
    // must come out as the same UTF-8 text, so the quoted path and the unquoted path are each
    // checked against the page.
    EXPECT_EQ(readall("\"" + c.bytes + "\"\r\n" + c.bytes + "\r\n", c.codepage), expected);
}

TEST_P(InCodePage, WritesTheSameTextAsItsBytes)
{
    EXPECT_EQ(LegacyCodePage(GetParam().codepage).encode(GetParam().text), GetParam().bytes);
}

TEST_P(InCodePage, ReadsWhatItDoesNotDefineAsReplacementCharacter)
{
    const CodePageCase& c = GetParam();
    if (c.undefined.empty())
        GTEST_SKIP() << c.codepage << " defines every byte";
    // The 'a' and 'b' around the undefined bytes check that only those bytes become the
    // replacement. A pair such as 932's case must give one replacement and keep both neighbours
    // intact.
    EXPECT_EQ(orlinde::decodetext("a" + c.undefined + "b", 100, LegacyCodePage(c.codepage)),
              "a" + replacement + "b");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InCodePage,
    testing::Values(
        CodePageCase{874, "\xCA\xC7\xD1\xCA\xB4\xD5\xA4\xC3\xD1\xBA",
                     "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"
                     "\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A",
                     "\xDB"},
        CodePageCase{1250, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1",
                     "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 "
                     "ja\xC5\xBA\xC5\x84",
                     "\x81"},
        CodePageCase{1251, "\xCE\xF2\xF7\xE5 \xED\xE0\xF8, \xE8\xE6\xE5 \xE5\xF1\xE8",
                     "\xD0\x9E\xD1\x82\xD1\x87\xD0\xB5 \xD0\xBD\xD0\xB0\xD1\x88, "
                     "\xD0\xB8\xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x81\xD0\xB8",
                     "\x98"},
        CodePageCase{1252, "Caf\xE9 \xAB\x63r\xE8me\xBB \x96 na\xEFve \x80",
                     "Caf\xC3\xA9 \xC2\xAB\x63r\xC3\xA8me\xC2\xBB \xE2\x80\x93 "
                     "na\xC3\xAFve \xE2\x82\xAC",
                     "\x81"},
        CodePageCase{1253, "\xD0\xDC\xF4\xE5\xF1 \xE7\xEC\xFE\xED",
                     "\xCE\xA0\xCE\xAC\xCF\x84\xCE\xB5\xCF\x81 \xCE\xB7\xCE\xBC\xCF\x8E\xCE\xBD",
                     "\xAA"},
        CodePageCase{1254, "\xDE\xFCk\xFCr, \xFD\xF0\x64\xFDr g\xF6\xF0\xFCs",
                     "\xC5\x9E\xC3\xBCk\xC3\xBCr, \xC4\xB1\xC4\x9F\x64\xC4\xB1r "
                     "g\xC3\xB6\xC4\x9F\xC3\xBCs",
                     "\x81"},
        CodePageCase{1255, "\xF9\xEC\xE5\xED \xF2\xEC\xE9\xEB\xED",
                     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x9C\xD7\x99\xD7\x9B\xD7\x9D",
                     "\xD9"},
        CodePageCase{1256, "\xC7\xE1\xD3\xE1\xC7\xE3 \xDA\xE1\xED\xDF\xE3",
                     "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
                     "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85",
                     ""},
        CodePageCase{1257, "T\xEBve m\xFBs\xF8", "T\xC4\x97ve m\xC5\xABs\xC5\xB3", "\xA1"},
        CodePageCase{1258, "Cha ch\xFAng t\xF4i \xF0\xF5n",
                     "Cha ch\xC3\xBAng t\xC3\xB4i \xC4\x91\xC6\xA1n", "\x81"},
        CodePageCase{932, "\x8E\xE5\x82\xCC\x8B\x46\x82\xE8",
                     "\xE4\xB8\xBB\xE3\x81\xAE\xE7\xA5\x88\xE3\x82\x8A", "\x81\xB0"},
        CodePageCase{936, "\xD6\xF7\xB5\xBB\xCE\xC4", "\xE4\xB8\xBB\xE7\xA5\xB7\xE6\x96\x87",
                     "\xB0\x7F"},
        CodePageCase{949, "\xC1\xD6\xB1\xE2\xB5\xB5\xB9\xAE",
                     "\xEC\xA3\xBC\xEA\xB8\xB0\xEB\x8F\x84\xEB\xAC\xB8", "\xA2\xE8"},
        CodePageCase{950, "\xA5\x44\xC3\xAB\xA4\xE5", "\xE4\xB8\xBB\xE7\xA6\xB1\xE6\x96\x87",
                     "\xA1\x86"}),
    [](const testing::TestParamInfo<CodePageCase>& info) {
        // Each case is named after its page number, so 1252 gives "cp1252". Because of that, two
        // cases in this list must never share a number.
        return "cp" + std::to_string(info.param.codepage);
    });

struct DoubleByteCase
{
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
};

class DoubleByte : public testing::TestWithParam<DoubleByteCase>
{
};

TEST_P(DoubleByte, LeadByteTakesItsTrailButNoQuoteOrLineEnd)
{
    // Every case is read as 932. Its records are compared whole, so a lead byte that swallowed a
    // quote or CR would merge or shift the records that follow.
    EXPECT_EQ(readall(GetParam().bytes, 932), GetParam().records);
}

// In 932, 82 A0 is HIRAGANA LETTER A and 82 a lead byte.
INSTANTIATE_TEST_SUITE_P(
    Cp932, DoubleByte,
    testing::Values(
        DoubleByteCase{"lead_before_closing_quote",
                       "\"\x82\xA0\x82\"\r\nnext\r\n",
                       {"\xE3\x81\x82" + replacement, "next"}},
        DoubleByteCase{"lead_before_line_end", "\x82\r\nnext\r\n", {replacement, "next"}},
        DoubleByteCase{"lead_at_the_end", "\x82\xA0\x82", {"\xE3\x81\x82" + replacement}},
        DoubleByteCase{"lead_before_a_digit", "\x82\x31\r\n", {replacement + "1"}},
        // C3 A9 would be UTF-8 alone; in 932 they are two half-width katakana.
        DoubleByteCase{"what_could_be_utf8_beside_it",
                       "\x82\xA0 \xC3\xA9\x82\xA0\r\n",
                       {"\xE3\x81\x82 \xEF\xBE\x83\xEF\xBD\xA9\xE3\x81\x82"}},
        DoubleByteCase{
            "utf8_record_after_it", "\x82\xA0\r\n\xC3\xA9\r\n", {"\xE3\x81\x82", "\xC3\xA9"}}),
    [](const testing::TestParamInfo<DoubleByteCase>& info) { return info.param.name; });

TEST(UnknownCodePage, IsReadAsWestern)
{
    const LegacyCodePage unknown(65001);
    // A page number outside those the class handles is reported as 1252. Its bytes then decode as
    // 1252 does, and the next line checks that.
    EXPECT_EQ(unknown.number(), 1252u);
    EXPECT_EQ(orlinde::decodetext("caf\xE9", 100, unknown), "caf\xC3\xA9");
}

TEST(Encode, RefusesWhatTheCodePageLacksRatherThanALookAlike)
{
    // 1252 has no Greek omega: a best fit would make it an O.
    EXPECT_EQ(LegacyCodePage(1252).encode("\xCE\xA9mega"), std::nullopt);
    // 1251 has no such accented letter, so encode gives nullopt instead of dropping it or putting
    // something else in its place.
    EXPECT_EQ(LegacyCodePage(1251).encode("caf\xC3\xA9"), std::nullopt);
    // Input that ends partway through a UTF-8 sequence is refused as a whole. It does not come out
    // as bytes for the text before it.
    EXPECT_EQ(LegacyCodePage(1252).encode("bad \xC3"), std::nullopt);
}

} // namespace
