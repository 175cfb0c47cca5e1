#include "text_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orlinde::decodetext;

struct DecodingCase
{
    const char* name;
    std::string bytes;
    std::string text;
};

class Decoding : public testing::TestWithParam<DecodingCase>
{
};

TEST_P(Decoding, ReadsUtf8AsItIsAndOtherBytesAsWindows1252)
{
    EXPECT_EQ(decodetext(GetParam().bytes, 1000), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Decoding,
    testing::Values(DecodingCase{"ascii", "Pray without ceasing.", "Pray without ceasing."},
                    DecodingCase{"nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)},
                    DecodingCase{"utf8_two_three_four_bytes",
                                 "Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F",
                                 "Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F"},
                    DecodingCase{"latin1_letter", "caf\xE9", "caf\xC3\xA9"},
                    DecodingCase{"cp1252_curly_quotes", "\x93hi\x94", "\xE2\x80\x9Chi\xE2\x80\x9D"},
                    DecodingCase{"cp1252_euro_and_unassigned", "\x80\x81", "\xE2\x82\xAC\xC2\x81"},
                    DecodingCase{"overlong_slash", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
                    DecodingCase{"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
                    DecodingCase{"truncated_at_end", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
                    DecodingCase{"beyond_u10ffff", "\xF4\x90\x80\x80",
                                 "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
                    DecodingCase{"lone_continuation_then_ascii", "\xBFx", "\xC2\xBFx"}),
    [](const testing::TestParamInfo<DecodingCase>& info) { return info.param.name; });

TEST(DecodingCap, CutsAtACharacterBoundary)
{
    // Five two-byte characters into a seven-byte cap: three fit whole.
    EXPECT_EQ(decodetext("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7),
              "\xC3\xA9\xC3\xA9\xC3\xA9");
    // Windows-1252 bytes grow in UTF-8: the cap counts the text, not the bytes read.
    EXPECT_EQ(decodetext("\xE9\xE9\xE9", 5), "\xC3\xA9\xC3\xA9");
}

} // namespace
