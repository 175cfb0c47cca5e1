#include "canonical.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace orlinde {

namespace {

struct Decomposition
{
    std::uint16_t character;
    std::uint16_t first;
    std::uint16_t second;
};

struct CombiningRun
{
    std::uint16_t first;
    std::uint16_t last;
    std::uint8_t combiningclass;
};

#include "canonical_table.inc"

// Unicode's stream-safe text format: at most this many marks follow one another.
constexpr std::size_t maxmarks = 30;

std::uint8_t combiningclass(char32_t c)
{
    const auto run =
        std::upper_bound(std::begin(combiningruns), std::end(combiningruns), c,
                         [](char32_t value, const CombiningRun& r) { return value < r.first; });
    if (run == std::begin(combiningruns) || c > std::prev(run)->last)
        return 0;
    return std::prev(run)->combiningclass;
}

void decompose(char32_t c, std::vector<char32_t>& out)
{
    const auto found = std::lower_bound(
        std::begin(decompositions), std::end(decompositions), c,
        [](const Decomposition& d, char32_t value) { return d.character < value; });
    if (found == std::end(decompositions) || found->character != c) {
        out.push_back(c);
        return;
    }
    decompose(found->first, out);
    if (found->second != 0)
        decompose(found->second, out);
}

// The code points of `text`, or nothing when it is not valid UTF-8.
std::optional<std::vector<char32_t>> codepoints(std::string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4 || i + length > text.size()))
            return std::nullopt;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = c << 6 | (next & 0x3F);
        }
        points.push_back(c);
        i += length;
    }
    return points;
}

std::optional<std::vector<char32_t>> decomposed(std::string_view text)
{
    const std::optional<std::vector<char32_t>> points = codepoints(text);
    if (!points)
        return std::nullopt;
    std::vector<char32_t> out;
    out.reserve(points->size());
    for (const char32_t c : *points)
        decompose(c, out);
    // Marks that follow one another stand in the order of their classes, as typed otherwise: an
    // insertion sort, as a letter carries a few marks. One with more than the stream-safe limit is
    // no text to compare, only bytes.
    std::size_t run = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t order = combiningclass(out[i]);
        run = order == 0 ? 0 : run + 1;
        if (run > maxmarks)
            return std::nullopt;
        for (std::size_t k = i; k > 0 && order != 0 && combiningclass(out[k - 1]) > order; --k)
            std::swap(out[k - 1], out[k]);
    }
    return out;
}

} // namespace

bool canonicallyequal(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    const std::optional<std::vector<char32_t>> x = decomposed(a);
    const std::optional<std::vector<char32_t>> y = decomposed(b);
    return x && y && *x == *y;
}

} // namespace orlinde
