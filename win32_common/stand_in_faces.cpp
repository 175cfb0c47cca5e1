/*
 * Finds, for the characters a font lacks, the first of the system's families that has every code
 * point of a cluster. covered shapes the characters without shaping rules and compares each glyph
 * with the font's missing-glyph index. firstwith walks the families in the order families gives
 * them and calls ask for each. ask queries a family only about characters not yet settled for that
 * family and style. A cluster leaves the search once a family has all its characters. The answers
 * stay in known_ in the one StandIns that standins() returns, so each family is asked about a
 * character at most once per style.
 */
#include "stand_in_faces.h"

#include "code_points.h"

#include <algorithm>

namespace win32 {

// Which of `characters` the device context's font has, each by its cmap.
std::vector<bool> covered(const Uniscribe& usp, HDC dc, FontCache& font,
                          const std::u32string& characters)
{
    // Built from the code points so that `at` below can walk it unit by unit, with unitsof giving
    // each code point's length.
    std::wstring text;
    for (const char32_t c : characters)
        append(text, c);
    const int length = static_cast<int>(text.size());
    // The missing-glyph index is read once per cache; known turns true only when the call
    // succeeds, so a failed call is tried again the next time.
    if (!font.known) {
        SCRIPT_FONTPROPERTIES properties{};
        properties.cBytes = sizeof properties;
        font.known = SUCCEEDED(usp.ScriptGetFontProperties(dc, font.cache.get(), &properties));
        font.missing = properties.wgDefault;
    }
    // Unshaped: every character its own glyph, straight from the font's cmap.
    SCRIPT_ANALYSIS plain{};
    plain.eScript = SCRIPT_UNDEFINED;
    std::vector<WORD> clusters(text.size());
    std::vector<WORD> glyphs;
    std::vector<SCRIPT_VISATTR> attributes;
    int count = 0;
    HRESULT result = E_OUTOFMEMORY;
    // ScriptShape answers E_OUTOFMEMORY while the glyph buffers are too small. The room starts at
    // the text's length plus 16 and doubles each time: 10 units try 26 glyphs, then 52, and so on,
    // until the call fits or fails for another reason.
    for (std::size_t room = text.size() + 16; result == E_OUTOFMEMORY; room *= 2) {
        glyphs.resize(room);
        attributes.resize(room);
        result = usp.ScriptShape(dc, font.cache.get(), text.data(), length, static_cast<int>(room),
                                 &plain, glyphs.data(), clusters.data(), attributes.data(), &count);
    }
    std::vector<bool> has(characters.size(), false);
    // When shaping fails, every character counts as missing.
    if (FAILED(result))
        return has;
    // clusters maps each UTF-16 unit to its first glyph; `at` steps over both units of a surrogate
    // pair, so each code point is judged by the glyph of its first unit.
    for (std::size_t i = 0, at = 0; i < characters.size(); at += unitsof(characters[i]), ++i)
        has[i] = glyphs[clusters[at]] != font.missing;
    return has;
}

std::vector<int> StandIns::firstwith(const Uniscribe& usp, HDC dc, const LOGFONTW& base,
                                     const std::vector<std::u32string>& clusters)
{
    // first holds -1 until a family is found; open lists the indices of the clusters still
    // searched for.
    std::vector<int> first(clusters.size(), -1);
    std::vector<std::size_t> open(clusters.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    const std::vector<std::wstring>& all = families(dc);
    // Sized anew on each call to the families' count times four styles; resize keeps the answers
    // already found.
    known_.resize(all.size() * styles);
    // Two for semibold or heavier, plus one for italic: bold italic is 3, and weight 600 upright
    // is 2.
    const std::size_t style = (base.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (base.lfItalic ? 1 : 0);
    for (int family = 0; family < static_cast<int>(all.size()) && !open.empty(); ++family) {
        // Laid out family by family, with four styles each.
        Known& known = known_[static_cast<std::size_t>(family) * styles + style];
        ask(usp, dc, base, family, known, clusters, open);
        // A cluster goes to this family only if it has every code point; ask has just recorded an
        // answer for each of them.
        std::erase_if(open, [&](std::size_t cluster) {
            const bool has = std::all_of(clusters[cluster].begin(), clusters[cluster].end(),
                                         [&](char32_t c) { return known[c]; });
            if (has)
                first[cluster] = family;
            return has;
        });
    }
    return first;
}

void StandIns::ask(const Uniscribe& usp, HDC dc, const LOGFONTW& base, int family, Known& known,
                   const std::vector<std::u32string>& clusters,
                   const std::vector<std::size_t>& open)
{
    // Each code point of the open clusters not yet asked about, taken once even if it appears in
    // several clusters.
    std::u32string unknown;
    for (const std::size_t cluster : open)
        for (const char32_t c : clusters[cluster])
            if (!known.contains(c) && unknown.find(c) == std::u32string::npos)
                unknown += c;
    // Everything is known already, so no font is made.
    if (unknown.empty())
        return;
    LOGFONTW font = base;
    // Only the face changes; height, weight and slant stay base's.
    lstrcpynW(font.lfFaceName, this->family(family).c_str(), LF_FACESIZE);
    const ScopedFont candidate(CreateFontIndirectW(&font));
    const SavedDC saved(dc);
    SelectObject(dc, candidate.get());
    // A cache of its own, since the candidate is another font than any already cached.
    FontCache cache;
    const std::vector<bool> has = covered(usp, dc, cache, unknown);
    for (std::size_t i = 0; i < unknown.size(); ++i)
        known[unknown[i]] = has[i];
}

const std::vector<std::wstring>& StandIns::families(HDC dc)
{
    // Enumerated once per run; later calls return the same list.
    if (listed_)
        return families_;
    listed_ = true;
    const SavedDC saved(dc);
    LOGFONTW all{};
    // DEFAULT_CHARSET with an empty face name lists every face once for each of its character
    // sets, so the find below drops the repeats.
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &all,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
            auto& families = *reinterpret_cast<std::vector<std::wstring>*>(list);
            const std::wstring name = font->lfFaceName;
            // "@" marks a face turned for vertical writing.
            if ((type & TRUETYPE_FONTTYPE) && font->lfCharSet != SYMBOL_CHARSET &&
                (font->lfPitchAndFamily & FIXED_PITCH) == 0 && !name.starts_with(L'@') &&
                std::find(families.begin(), families.end(), name) == families.end())
                families.push_back(name);
            // Nonzero keeps the enumeration going.
            return 1;
        },
        reinterpret_cast<LPARAM>(&families_), 0);
    // Sans serif families go first, while each group keeps the enumeration's order.
    std::stable_partition(families_.begin(), families_.end(), [&](const std::wstring& name) {
        LOGFONTW font{};
        lstrcpynW(font.lfFaceName, name.c_str(), LF_FACESIZE);
        const ScopedFont face(CreateFontIndirectW(&font));
        const SavedDC selected(dc);
        SelectObject(dc, face.get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        // The high four bits of tmPitchAndFamily hold the font's family.
        return (metrics.tmPitchAndFamily & 0xF0) == FF_SWISS;
    });
    return families_;
}

StandIns& standins()
{
    static StandIns faces;
    return faces;
}

} // namespace win32
