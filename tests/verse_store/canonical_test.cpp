// The same text typed one way and read back from an older code page another: a letter and its
// marks, in whatever order marks of different classes come.

#include "canonical.h"

#include <gtest/gtest.h>

namespace {

struct Pair
{
    const char* name;
    const char* a;
    const char* b;
    bool equal;
};

class Canonical : public testing::TestWithParam<Pair>
{
};

TEST_P(Canonical, ComparesAsUnicodesNormalFormsDo)
{
    const Pair& p = GetParam();
    EXPECT_EQ(orlinde::canonicallyequal(p.a, p.b), p.equal);
    EXPECT_EQ(orlinde::canonicallyequal(p.b, p.a), p.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Canonical,
    testing::Values(
        // Windows-1258 holds e with circumflex and the acute as two characters.
        Pair{"vietnamese_tone_apart", "Ti\xE1\xBA\xBFng", "Ti\xC3\xAA\xCC\x81ng", true},
        Pair{"vietnamese_all_apart", "Ti\xE1\xBA\xBFng", "Tie\xCC\x82\xCC\x81ng", true},
        // A dot below comes before a circumflex whichever was typed first.
        Pair{"dot_below_before_circumflex", "Vi\xE1\xBB\x87t", "Vie\xCC\xA3\xCC\x82t", true},
        Pair{"circumflex_before_dot_below", "Vi\xE1\xBB\x87t", "Vie\xCC\x82\xCC\xA3t", true},
        // Two marks of the same class keep their order: they make different letters.
        Pair{"same_class_in_other_order", "a\xCC\x81\xCC\x82", "a\xCC\x82\xCC\x81", false},
        Pair{"another_letter", "\xC3\xA9", "e", false},
        Pair{"hebrew_presentation_form", "\xEF\xAD\x8B", "\xD7\x95\xD6\xB9", true},
        Pair{"hebrew_points_in_either_order", "\xD7\xA9\xD7\x81\xD6\xB8",
             "\xD7\xA9\xD6\xB8\xD7\x81", true},
        // More marks on one letter than stream-safe text allows: compared as bytes.
        Pair{"too_many_marks",
             "a\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81"
             "\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81"
             "\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81"
             "\xCC\xA3\xCC\x81",
             "a\xCC\x81\xCC\xA3\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81"
             "\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81"
             "\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81\xCC\xA3\xCC\x81"
             "\xCC\xA3\xCC\x81",
             false},
        Pair{"not_utf8_same_bytes", "caf\xE9", "caf\xE9", true},
        Pair{"not_utf8_other_bytes", "caf\xE9", "caf\xC3\xA9", false}),
    [](const testing::TestParamInfo<Pair>& info) { return info.param.name; });

} // namespace
