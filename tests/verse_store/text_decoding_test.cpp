#include "text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orlinde::decodetext;

const orlinde::LegacyCodePage western(1252);

struct DecodingCase
{
    const char* name;
    std::string bytes;
    std::string text;
};

class Decoding : public testing::TestWithParam<DecodingCase>
{
};

TEST_P(Decoding, ReadsUtf8AsItIsAndOtherBytesInTheCodePage)
{
    EXPECT_EQ(decodetext(GetParam().bytes, 1000, western), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Decoding,
    testing::Values(
        DecodingCase{"ascii", "Pray without ceasing.", "Pray without ceasing."},
        DecodingCase{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        DecodingCase{"utf8_two_three_four_bytes", "Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F",
                     "Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F"},
        DecodingCase{"latin1_letter", "caf\xE9", "caf\xC3\xA9"},
        DecodingCase{"cp1252_curly_quotes", "\x93hi\x94", "\xE2\x80\x9Chi\xE2\x80\x9D"},
        DecodingCase{"cp1252_euro_and_unassigned", "\x80\x81", "\xE2\x82\xAC\xEF\xBF\xBD"},
        DecodingCase{"overlong_slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        DecodingCase{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        DecodingCase{"truncated_at_end", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
        DecodingCase{"beyond_u10ffff", "\xF4\x90\x80\x80",
                     "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
        DecodingCase{"lone_continuation_then_ascii", "\xBFx", "\xC2\xBFx"},
        // One byte that is not UTF-8 and the whole record is in the code page.
        DecodingCase{"utf8_beside_cp1252", "caf\xC3\xA9 \xE9t\xE9",
                     "caf\xC3\x83\xC2\xA9 \xC3\xA9t\xC3\xA9"}),
    [](const testing::TestParamInfo<DecodingCase>& info) { return info.param.name; });

TEST(DecodingCap, CutsAtACharacterBoundary)
{
    // Five two-byte characters into a seven-byte cap: three fit whole.
    EXPECT_EQ(decodetext("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7, western),
              "\xC3\xA9\xC3\xA9\xC3\xA9");
    // Windows-1252 bytes grow in UTF-8: the cap counts the text, not the bytes read.
    EXPECT_EQ(decodetext("\xE9\xE9\xE9", 5, western), "\xC3\xA9\xC3\xA9");
    // So do pairs of 932 (82 A0 is HIRAGANA LETTER A), and a pair is never cut in two.
    EXPECT_EQ(decodetext("\x82\xA0\x82\xA0", 5, orlinde::LegacyCodePage(932)), "\xE3\x81\x82");
}

} // namespace
