#include "script_text.h"

#include "scoped_handles.h"
#include "uniscribe.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace win32 {

namespace {

// What GetGlyphIndicesW answers for a character the font lacks.
constexpr WORD noglyph = 0xFFFF;

// Characters that draw nothing of their own: no font needs to have them.
bool drawsnothing(wchar_t c)
{
    return c < L' ' || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

// The system's font families that can stand in for a missing character, and which of them were
// found to have one. Looked through once per character a font lacks, then remembered.
class FallbackFaces
{
public:
    const std::vector<std::wstring>& found() const { return found_; }
    bool innone(wchar_t c) const { return std::binary_search(innone_.begin(), innone_.end(), c); }

    // Finds faces for the characters of `missing`, in `base`'s size and style; those no face has
    // are remembered as such.
    void search(HDC dc, const LOGFONTW& base, std::wstring missing)
    {
        for (const std::wstring& family : families(dc)) {
            if (missing.empty())
                break;
            if (std::find(found_.begin(), found_.end(), family) != found_.end())
                continue;
            LOGFONTW font = base;
            lstrcpynW(font.lfFaceName, family.c_str(), LF_FACESIZE);
            const ScopedFont candidate(CreateFontIndirectW(&font));
            SelectObject(dc, candidate.get());
            std::vector<WORD> glyphs(missing.size());
            GetGlyphIndicesW(dc, missing.c_str(), static_cast<int>(missing.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS);
            std::wstring left;
            for (std::size_t i = 0; i < missing.size(); ++i)
                if (glyphs[i] == noglyph)
                    left += missing[i];
            if (left.size() < missing.size())
                found_.push_back(family);
            missing = std::move(left);
        }
        innone_.insert(innone_.end(), missing.begin(), missing.end());
        std::sort(innone_.begin(), innone_.end());
    }

private:
    // Scalable, proportional, non-symbol families, the sans serif ones first.
    const std::vector<std::wstring>& families(HDC dc)
    {
        if (listed_)
            return families_;
        listed_ = true;
        LOGFONTW all{};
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
                return 1;
            },
            reinterpret_cast<LPARAM>(&families_), 0);
        std::stable_partition(families_.begin(), families_.end(), [&](const std::wstring& name) {
            LOGFONTW font{};
            lstrcpynW(font.lfFaceName, name.c_str(), LF_FACESIZE);
            const ScopedFont face(CreateFontIndirectW(&font));
            SelectObject(dc, face.get());
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            return (metrics.tmPitchAndFamily & 0xF0) == FF_SWISS;
        });
        return families_;
    }

    bool listed_ = false;
    std::vector<std::wstring> families_;
    std::vector<std::wstring> found_;
    std::wstring innone_;
};

FallbackFaces& fallbackfaces()
{
    static FallbackFaces faces;
    return faces;
}

// The fonts one drawing uses: the device context's own first, then the stand-ins, each with
// what Uniscribe keeps of it and its height above and below the baseline.
class FontSet
{
public:
    explicit FontSet(HDC dc) : dc_(dc)
    {
        const auto font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        GetObjectW(font, sizeof base_, &base_);
        add(font, ScopedFont());
    }

    const LOGFONTW& base() const { return base_; }
    int size() const { return static_cast<int>(fonts_.size()); }

    int add(const std::wstring& face)
    {
        LOGFONTW font = base_;
        lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
        ScopedFont made(CreateFontIndirectW(&font));
        const HFONT handle = made.get();
        add(handle, std::move(made));
        return size() - 1;
    }

    // Makes font `index` the device context's.
    void select(int index) const { SelectObject(dc_, fonts_[index].font); }
    SCRIPT_CACHE* cache(int index) { return fonts_[index].cache.get(); }
    int ascent(int index) const { return fonts_[index].ascent; }
    int descent(int index) const { return fonts_[index].descent; }

private:
    struct Font
    {
        HFONT font;
        ScopedFont owned;
        ScriptCache cache;
        int ascent = 0;
        int descent = 0;
    };

    void add(HFONT font, ScopedFont owned)
    {
        Font& added = fonts_.emplace_back();
        added.font = font;
        added.owned = std::move(owned);
        SelectObject(dc_, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        added.ascent = metrics.tmAscent;
        added.descent = metrics.tmDescent;
    }

    HDC dc_;
    LOGFONTW base_{};
    std::deque<Font> fonts_;
};

// For each character of `text`, the font of `fonts` to draw it in.
std::vector<int> choosefonts(HDC dc, std::wstring_view text, FontSet& fonts)
{
    const int length = static_cast<int>(text.size());
    std::vector<int> chosen(text.size(), -1);
    std::vector<WORD> glyphs(text.size());
    const auto takefrom = [&](int font) {
        fonts.select(font);
        GetGlyphIndicesW(dc, text.data(), length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
        for (std::size_t i = 0; i < text.size(); ++i)
            if (chosen[i] < 0 && glyphs[i] != noglyph)
                chosen[i] = font;
    };
    FallbackFaces& faces = fallbackfaces();
    // Each character still without a font that one may have, once.
    const auto missing = [&] {
        std::wstring characters;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (chosen[i] < 0 && !drawsnothing(text[i]) && !faces.innone(text[i]))
                characters += text[i];
        std::sort(characters.begin(), characters.end());
        characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
        return characters;
    };

    takefrom(0);
    std::size_t tried = 0;
    for (bool searched = false;; searched = true) {
        for (; tried < faces.found().size() && !missing().empty(); ++tried)
            takefrom(fonts.add(faces.found()[tried]));
        const std::wstring left = missing();
        if (left.empty() || searched)
            break;
        faces.search(dc, fonts.base(), left);
    }
    // What no font has shows as the first font's box; what draws nothing goes with its neighbour.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (chosen[i] < 0)
            chosen[i] = drawsnothing(text[i]) && i > 0 ? chosen[i - 1] : 0;
    return chosen;
}

// A stretch of one script, one direction and one font.
struct Run
{
    int start;
    int end;
    int font;
    SCRIPT_ANALYSIS analysis;
};

// A run's glyphs, in the order they are drawn.
struct Glyphs
{
    std::vector<WORD> glyphs;
    std::vector<WORD> clusters;
    std::vector<SCRIPT_VISATTR> attributes;
    std::vector<int> advances;
    std::vector<GOFFSET> offsets;
    SCRIPT_ANALYSIS analysis{};
    int width = 0;
};

Glyphs shaperun(const Uniscribe& usp, HDC dc, FontSet& fonts, std::wstring_view text,
                const Run& run)
{
    Glyphs shaped;
    shaped.analysis = run.analysis;
    const int length = run.end - run.start;
    const wchar_t* const characters = text.data() + run.start;
    shaped.clusters.resize(static_cast<std::size_t>(length));
    fonts.select(run.font);
    int count = 0;
    for (std::size_t room = static_cast<std::size_t>(length) * 3 / 2 + 16;;) {
        shaped.glyphs.resize(room);
        shaped.attributes.resize(room);
        const HRESULT result = usp.ScriptShape(
            dc, fonts.cache(run.font), characters, length, static_cast<int>(room), &shaped.analysis,
            shaped.glyphs.data(), shaped.clusters.data(), shaped.attributes.data(), &count);
        if (result == E_OUTOFMEMORY)
            room *= 2;
        else if (result == USP_E_SCRIPT_NOT_IN_FONT)
            shaped.analysis.eScript = SCRIPT_UNDEFINED; // as plain characters, then
        else if (FAILED(result))
            return Glyphs{};
        else
            break;
    }
    const auto glyphcount = static_cast<std::size_t>(count);
    shaped.glyphs.resize(glyphcount);
    shaped.attributes.resize(glyphcount);
    shaped.advances.resize(glyphcount);
    shaped.offsets.resize(glyphcount);
    ABC extent{};
    if (FAILED(usp.ScriptPlace(dc, fonts.cache(run.font), shaped.glyphs.data(), count,
                               shaped.attributes.data(), &shaped.analysis, shaped.advances.data(),
                               shaped.offsets.data(), &extent)))
        return Glyphs{};
    shaped.width = extent.abcA + static_cast<int>(extent.abcB) + extent.abcC;
    return shaped;
}

// Characters GDI draws one after another as Uniscribe would, none shaped, joined or reordered
// with its neighbours: Latin, Greek and Cyrillic letters without combining marks, and the common
// punctuation and symbols. Not among them: the soft hyphen, drawn only where a line breaks, and the
// right single quotation mark, which Uniscribe may place a pixel closer after a letter.
bool standsalone(wchar_t c)
{
    constexpr wchar_t softhyphen = 0xAD;
    constexpr wchar_t rightquote = 0x2019;
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300 && c != softhyphen) ||
           (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x530) || (c >= 0x1E00 && c < 0x2000) ||
           (c >= 0x2010 && c < 0x2028 && c != rightquote) || (c >= 0x2030 && c < 0x205F) ||
           (c >= 0x20A0 && c < 0x20C0) || (c >= 0x2100 && c < 0x2190);
}

constexpr wchar_t space = L' ';

// Whether a line of such characters may break before `text[at]`, as the Unicode line breaking
// rules have it among them: after spaces, after a hyphen or an en dash between letters, on either
// side of an em dash; never before closing punctuation, spaces or none.
bool maybreakbefore(std::wstring_view text, std::size_t at)
{
    constexpr wchar_t hyphen = 0x2010;
    constexpr wchar_t endash = 0x2013;
    constexpr wchar_t emdash = 0x2014;
    constexpr std::wstring_view closing = L"!),.:;?]}/";
    if (at == 0 || text[at] == space || closing.find(text[at]) != std::wstring_view::npos)
        return false;
    const wchar_t before = text[at - 1];
    const bool joins = before == L'-' || before == hyphen || before == endash;
    const bool digit = text[at] >= L'0' && text[at] <= L'9';
    return before == space || before == emdash || text[at] == emdash ||
           (joins && at >= 2 && text[at - 2] != space && !digit);
}

std::vector<SCRIPT_LOGATTR> plainbreaks(std::wstring_view text)
{
    std::vector<SCRIPT_LOGATTR> breaks(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        breaks[at].fCharStop = 1;
        breaks[at].fWhiteSpace = text[at] == space;
        breaks[at].fSoftBreak = maybreakbefore(text, at);
    }
    return breaks;
}

// One paragraph: the text between line breaks, with each character's width and where a line may
// break. Text the device context's font draws as it stands is measured and drawn by GDI alone; any
// other goes in runs of one script, direction and font through Uniscribe.
class Paragraph
{
public:
    Paragraph(HDC dc, FontSet& fonts, std::wstring_view text, Drawing drawing)
        : dc_(dc), fonts_(fonts), text_(text), widths_(text.size()), breaks_(text.size())
    {
        if (text.empty())
            return;
        const std::vector<int> chosen = choosefonts(dc, text, fonts);
        const bool plain =
            std::all_of(chosen.begin(), chosen.end(), [](int font) { return font == 0; }) &&
            std::all_of(text.begin(), text.end(), standsalone);
        // Without the library, everything is drawn as GDI draws it.
        usp_ = drawing == Drawing::shaped || !plain ? uniscribe() : nullptr;
        if (usp_)
            shape(chosen);
        else
            measure();
    }

    // Where each line of the paragraph starts and ends when wrapped at `width`.
    std::vector<std::pair<int, int>> lines(int width) const
    {
        std::vector<std::pair<int, int>> lines;
        const int length = static_cast<int>(text_.size());
        for (int start = 0; start < length;) {
            int x = 0;
            int lastbreak = -1;
            int at = start;
            for (; at < length; ++at) {
                if (at > start && breaks_[at].fSoftBreak)
                    lastbreak = at;
                // A space may hang over the edge; nothing else may.
                if (at > start && !breaks_[at].fWhiteSpace && x + widths_[at] > width)
                    break;
                x += widths_[at];
            }
            int end = at;
            if (at < length && lastbreak > start)
                end = lastbreak;
            else
                while (end > start + 1 && end < length && !breaks_[end].fCharStop)
                    --end;
            lines.emplace_back(start, end);
            start = end;
        }
        if (lines.empty())
            lines.emplace_back(0, 0);
        return lines;
    }

    // Draws the characters from `start` to `end` as one line centred between `left` and `right`,
    // its top at `top`; returns its height.
    int drawline(int start, int end, int left, int right, int top)
    {
        while (end > start && breaks_[end - 1].fWhiteSpace)
            --end;
        if (!usp_) {
            int width = 0;
            for (int at = start; at < end; ++at)
                width += widths_[at];
            fonts_.select(0);
            // Digits as Uniscribe draws them: as they are, whatever the user's native digits.
            ExtTextOutW(dc_, left + (right - left - width) / 2, top + fonts_.ascent(0),
                        ETO_NUMERICSLATIN, nullptr, text_.data() + start,
                        static_cast<UINT>(end - start), nullptr);
            return fonts_.ascent(0) + fonts_.descent(0);
        }
        std::vector<Glyphs> pieces;
        std::vector<int> fonts;
        std::vector<BYTE> levels;
        int ascent = fonts_.ascent(0);
        int descent = fonts_.descent(0);
        for (const Run& run : runs_) {
            const Run piece{std::max(run.start, start), std::min(run.end, end), run.font,
                            run.analysis};
            if (piece.start >= piece.end)
                continue;
            pieces.push_back(shaperun(*usp_, dc_, fonts_, text_, piece));
            fonts.push_back(run.font);
            levels.push_back(static_cast<BYTE>(run.analysis.s.uBidiLevel));
            ascent = std::max(ascent, fonts_.ascent(run.font));
            descent = std::max(descent, fonts_.descent(run.font));
        }
        std::vector<int> visual(pieces.size());
        if (!pieces.empty())
            usp_->ScriptLayout(static_cast<int>(pieces.size()), levels.data(), visual.data(),
                               nullptr);
        int width = 0;
        for (const Glyphs& piece : pieces)
            width += piece.width;
        int x = left + (right - left - width) / 2;
        for (const int index : visual) {
            Glyphs& piece = pieces[static_cast<std::size_t>(index)];
            if (piece.glyphs.empty())
                continue;
            const int font = fonts[static_cast<std::size_t>(index)];
            fonts_.select(font);
            usp_->ScriptTextOut(dc_, fonts_.cache(font), x, top + ascent, 0, nullptr,
                                &piece.analysis, nullptr, 0, piece.glyphs.data(),
                                static_cast<int>(piece.glyphs.size()), piece.advances.data(),
                                nullptr, piece.offsets.data());
            x += piece.width;
        }
        return ascent + descent;
    }

private:
    // Each character's advance in the device context's font, and the breaks between them.
    void measure()
    {
        std::vector<int> ends(text_.size());
        SIZE extent;
        fonts_.select(0);
        GetTextExtentExPointW(dc_, text_.data(), static_cast<int>(text_.size()), 0, nullptr,
                              ends.data(), &extent);
        for (std::size_t i = 0; i < text_.size(); ++i)
            widths_[i] = ends[i] - (i > 0 ? ends[i - 1] : 0);
        breaks_ = plainbreaks(text_);
    }

    // The paragraph in runs of one script, direction and font (`chosen`), each shaped, its
    // characters' widths and breaks as Uniscribe gives them.
    void shape(const std::vector<int>& chosen)
    {
        const int length = static_cast<int>(text_.size());
        std::vector<SCRIPT_ITEM> items(text_.size() + 2);
        SCRIPT_STATE state{};
        state.uBidiLevel = readsrighttoleft(text_) ? 1 : 0;
        // Given no control at all, wine leaves the space after a word written from right to left
        // in that word's direction, on the wrong side of it.
        const SCRIPT_CONTROL control{};
        int count = 0;
        if (FAILED(usp_->ScriptItemize(text_.data(), length, length + 1, &control, &state,
                                       items.data(), &count)))
            return;
        for (int item = 0; item < count; ++item) {
            const int start = items[item].iCharPos;
            const int end = items[item + 1].iCharPos;
            usp_->ScriptBreak(text_.data() + start, end - start, &items[item].a,
                              breaks_.data() + start);
            // Uniscribe looks at each item alone: a break where one begins is ours to find.
            if (maybreakbefore(text_, static_cast<std::size_t>(start)))
                breaks_[start].fSoftBreak = 1;
            for (int from = start; from < end;) {
                int to = from + 1;
                while (to < end && chosen[to] == chosen[from])
                    ++to;
                runs_.push_back({from, to, chosen[from], items[item].a});
                from = to;
            }
        }
        for (const Run& run : runs_) {
            const Glyphs shaped = shaperun(*usp_, dc_, fonts_, text_, run);
            if (shaped.glyphs.empty())
                continue;
            usp_->ScriptGetLogicalWidths(&shaped.analysis, run.end - run.start,
                                         static_cast<int>(shaped.glyphs.size()),
                                         shaped.advances.data(), shaped.clusters.data(),
                                         shaped.attributes.data(), widths_.data() + run.start);
        }
    }

    // Whether the paragraph's first letter belongs to a script written from right to left.
    static bool readsrighttoleft(std::wstring_view text)
    {
        std::vector<WORD> types(text.size());
        GetStringTypeW(CT_CTYPE2, text.data(), static_cast<int>(text.size()), types.data());
        for (const WORD type : types)
            if (type == C2_LEFTTORIGHT || type == C2_RIGHTTOLEFT)
                return type == C2_RIGHTTOLEFT;
        return false;
    }

    HDC dc_;
    FontSet& fonts_;
    std::wstring_view text_;
    // Null while GDI draws the paragraph.
    const Uniscribe* usp_ = nullptr;
    std::vector<Run> runs_;
    std::vector<int> widths_;
    std::vector<SCRIPT_LOGATTR> breaks_;
};

} // namespace

std::wstring standinface(HDC dc, std::wstring_view text)
{
    const SavedDC saved(dc);
    FontSet fonts(dc);
    const std::vector<int> chosen = choosefonts(dc, text, fonts);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (chosen[i] > 0) {
            LOGFONTW font{};
            fonts.select(chosen[i]);
            GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
            return font.lfFaceName;
        }
    }
    return {};
}

void drawwrapped(HDC dc, std::wstring_view text, const RECT& box, Drawing drawing)
{
    const SavedDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    FontSet fonts(dc);
    int top = box.top;
    for (std::size_t start = 0; start <= text.size() && top < box.bottom;) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos)
            end = text.size();
        Paragraph paragraph(dc, fonts, text.substr(start, end - start), drawing);
        for (const auto& [from, to] : paragraph.lines(box.right - box.left)) {
            if (top >= box.bottom)
                break;
            top += paragraph.drawline(from, to, box.left, box.right, top);
        }
        if (end == text.size())
            break;
        start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
}

} // namespace win32
