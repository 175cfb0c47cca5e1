#include "script_text.h"

#include "character_breaks.h"
#include "code_points.h"
#include "scoped_handles.h"
#include "stand_in_faces.h"
#include "uniscribe.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace win32 {

namespace {

constexpr wchar_t tab = L'\t';
// The system's label puts a tab stop every eight average character widths.
constexpr int tabstopchars = 8;
// How much of a paragraph is laid out first, in UTF-16 units: more than a label shows.
constexpr std::size_t firstpart = 4096;

// The fonts one drawing uses: the device context's own first, then the stand-ins, each with
// what Uniscribe keeps of it and its height above and below the baseline.
class FontSet
{
public:
    explicit FontSet(HDC dc) : dc_(dc)
    {
        const auto font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        GetObjectW(font, sizeof base_, &base_);
        add(font, ScopedFont(), -1);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        tabstop_ = std::max(1, static_cast<int>(metrics.tmAveCharWidth) * tabstopchars);
    }

    const LOGFONTW& base() const { return base_; }
    int tabstop() const { return tabstop_; }

    // The font for stand-in family `family`, made the first time it is needed.
    int forfamily(int family)
    {
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (fonts_[i].family == family)
                return static_cast<int>(i);
        LOGFONTW font = base_;
        lstrcpynW(font.lfFaceName, standins().family(family).c_str(), LF_FACESIZE);
        ScopedFont made(CreateFontIndirectW(&font));
        const HFONT handle = made.get();
        add(handle, std::move(made), family);
        return static_cast<int>(fonts_.size()) - 1;
    }

    // The face of font `index`; empty for the device context's own.
    std::wstring face(int index) const
    {
        return index == 0 ? std::wstring() : standins().family(fonts_[index].family);
    }

    // Makes font `index` the device context's.
    void select(int index) const { SelectObject(dc_, fonts_[index].font); }
    FontCache& cache(int index) { return fonts_[index].cache; }
    int ascent(int index) const { return fonts_[index].ascent; }
    int descent(int index) const { return fonts_[index].descent; }

private:
    struct Font
    {
        HFONT font;
        ScopedFont owned;
        int family;
        FontCache cache;
        int ascent = 0;
        int descent = 0;
    };

    void add(HFONT font, ScopedFont owned, int family)
    {
        Font& added = fonts_.emplace_back();
        added.font = font;
        added.owned = std::move(owned);
        added.family = family;
        SelectObject(dc_, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        added.ascent = metrics.tmAscent;
        added.descent = metrics.tmDescent;
        select(0);
    }

    HDC dc_;
    LOGFONTW base_{};
    int tabstop_ = 1;
    std::deque<Font> fonts_;
};

// A stretch of one script, one direction and one font; a tab is a stretch of its own.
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
    SCRIPT_CACHE* const cache = fonts.cache(run.font).cache.get();
    int count = 0;
    for (std::size_t room = static_cast<std::size_t>(length) * 3 / 2 + 16;;) {
        shaped.glyphs.resize(room);
        shaped.attributes.resize(room);
        const HRESULT result = usp.ScriptShape(
            dc, cache, characters, length, static_cast<int>(room), &shaped.analysis,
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
    if (FAILED(usp.ScriptPlace(dc, cache, shaped.glyphs.data(), count, shaped.attributes.data(),
                               &shaped.analysis, shaped.advances.data(), shaped.offsets.data(),
                               &extent)))
        return Glyphs{};
    shaped.width = extent.abcA + static_cast<int>(extent.abcB) + extent.abcC;
    return shaped;
}

// One paragraph: the text between line breaks, in runs of one script, direction and font, with
// each character's width and where a line may break, all as Uniscribe gives them.
class Paragraph
{
public:
    Paragraph(const Uniscribe& usp, HDC dc, FontSet& fonts, std::wstring_view text)
        : usp_(usp), dc_(dc), fonts_(fonts), text_(text), chosen_(text.size(), 0),
          widths_(text.size()), breaks_(text.size())
    {
        if (text.empty())
            return;
        const std::vector<SCRIPT_ITEM> items = itemize();
        choosefonts();
        splitruns(items);
    }

    // For each character, the font of the drawing's FontSet it is drawn in.
    const std::vector<int>& fonts() const { return chosen_; }

    // For each character, whether its script is one the system shapes, and finds fonts for
    // itself in its own controls.
    std::vector<bool> complex() const
    {
        const SCRIPT_PROPERTIES** properties = nullptr;
        int count = 0;
        usp_.ScriptGetProperties(&properties, &count);
        std::vector<bool> complex(text_.size(), false);
        // Characters beyond the Basic Multilingual Plane, emoji among them, come in items
        // counted as complex, but no control finds a font for them.
        for (const Run& run : runs_)
            if (run.analysis.eScript < count && properties[run.analysis.eScript]->fComplex &&
                std::none_of(text_.begin() + run.start, text_.begin() + run.end, ishighsurrogate))
                std::fill(complex.begin() + run.start, complex.begin() + run.end, true);
        return complex;
    }

    // Each character's width, as Uniscribe shapes it, for `lines` and `drawline`.
    void measure()
    {
        for (const Run& run : runs_) {
            if (text_[run.start] == tab)
                continue;
            const Glyphs shaped = shaperun(usp_, dc_, fonts_, text_, run);
            if (shaped.glyphs.empty())
                continue;
            usp_.ScriptGetLogicalWidths(&shaped.analysis, run.end - run.start,
                                        static_cast<int>(shaped.glyphs.size()),
                                        shaped.advances.data(), shaped.clusters.data(),
                                        shaped.attributes.data(), widths_.data() + run.start);
        }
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
                const int advance = advanceat(at, x);
                // A space may hang over the edge; nothing else may.
                if (at > start && !breaks_[at].fWhiteSpace && x + advance > width)
                    break;
                x += advance;
            }
            int end = at;
            if (at < length && lastbreak > start)
                end = lastbreak;
            else
                while (end > start + 1 && end < length && !breaks_[end].fCharStop)
                    --end;
            // A first character wider than the line goes on it whole.
            while (end < length && !breaks_[end].fCharStop)
                ++end;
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
        std::vector<Glyphs> pieces;
        std::vector<int> fonts;
        std::vector<BYTE> levels;
        int ascent = fonts_.ascent(0);
        int descent = fonts_.descent(0);
        int width = 0;
        for (const Run& run : runs_) {
            const Run piece{std::max(run.start, start), std::min(run.end, end), run.font,
                            run.analysis};
            if (piece.start >= piece.end)
                continue;
            if (text_[piece.start] == tab) {
                pieces.emplace_back().width = advanceat(piece.start, width);
            } else {
                pieces.push_back(shaperun(usp_, dc_, fonts_, text_, piece));
                ascent = std::max(ascent, fonts_.ascent(run.font));
                descent = std::max(descent, fonts_.descent(run.font));
            }
            width += pieces.back().width;
            fonts.push_back(run.font);
            levels.push_back(static_cast<BYTE>(run.analysis.s.uBidiLevel));
        }
        std::vector<int> visual(pieces.size());
        if (!pieces.empty())
            usp_.ScriptLayout(static_cast<int>(pieces.size()), levels.data(), visual.data(),
                              nullptr);
        int x = left + (right - left - width) / 2;
        for (const int index : visual) {
            Glyphs& piece = pieces[static_cast<std::size_t>(index)];
            if (!piece.glyphs.empty()) {
                const int font = fonts[static_cast<std::size_t>(index)];
                fonts_.select(font);
                usp_.ScriptTextOut(dc_, fonts_.cache(font).cache.get(), x, top + ascent, 0, nullptr,
                                   &piece.analysis, nullptr, 0, piece.glyphs.data(),
                                   static_cast<int>(piece.glyphs.size()), piece.advances.data(),
                                   nullptr, piece.offsets.data());
            }
            x += piece.width;
        }
        return ascent + descent;
    }

private:
    // The width of the character at `at`, `x` from the line's start: a tab reaches the next stop.
    int advanceat(int at, int x) const
    {
        if (text_[at] != tab)
            return widths_[at];
        return fonts_.tabstop() - x % fonts_.tabstop();
    }

    // The paragraph in items of one script and direction, and where a line may break.
    std::vector<SCRIPT_ITEM> itemize()
    {
        const int length = static_cast<int>(text_.size());
        std::vector<SCRIPT_ITEM> items(text_.size() + 2);
        SCRIPT_STATE state{};
        state.uBidiLevel = readsrighttoleft(text_) ? 1 : 0;
        // Given no control at all, wine leaves the space after a word written from right to left
        // in that word's direction, on the wrong side of it.
        const SCRIPT_CONTROL control{};
        int count = 0;
        if (FAILED(usp_.ScriptItemize(text_.data(), length, length + 1, &control, &state,
                                      items.data(), &count)))
            count = 0;
        items.resize(static_cast<std::size_t>(count) + 1);
        for (int item = 0; item < count; ++item) {
            const int start = items[item].iCharPos;
            const int end = items[item + 1].iCharPos;
            usp_.ScriptBreak(text_.data() + start, end - start, &items[item].a,
                             breaks_.data() + start);
            if (maybreakbefore(text_, static_cast<std::size_t>(start)))
                breaks_[start].fSoftBreak = 1;
        }
        CharacterStarts found = startsbetween(text_, breaks_);
        for (std::size_t at = 0; at < text_.size(); ++at) {
            breaks_[at].fCharStop = found.starts[at];
            breaks_[at].fSoftBreak = breaks_[at].fSoftBreak && found.starts[at] && !found.cuts[at];
        }
        cuts_ = std::move(found.cuts);
        return items;
    }

    // Each character in the drawing's own font where it has the character and the others of its
    // cluster, else in the first stand-in that has them all; what no font has shows as the own
    // font's box, and what draws nothing goes with the cluster before it.
    void choosefonts()
    {
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        std::vector<std::u32string> clusters;
        std::u32string all;
        for (std::size_t start = 0; start < text_.size();) {
            std::size_t end = start + 1;
            while (end < text_.size() && !breaks_[end].fCharStop)
                ++end;
            std::u32string visible;
            for (std::size_t at = start; at < end; at += unitsof(codepointat(text_, at)))
                if (const char32_t c = codepointat(text_, at); !drawsnothing(c))
                    visible += c;
            spans.emplace_back(start, end);
            clusters.push_back(visible);
            all += visible;
            start = end;
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        fonts_.select(0);
        const std::vector<bool> own = covered(usp_, dc_, fonts_.cache(0), all);
        const auto hasown = [&](char32_t c) {
            return own[static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), c) -
                                                all.begin())];
        };
        std::vector<std::size_t> lacking;
        std::vector<std::u32string> lacked;
        for (std::size_t cluster = 0; cluster < clusters.size(); ++cluster) {
            if (!std::all_of(clusters[cluster].begin(), clusters[cluster].end(), hasown)) {
                lacking.push_back(cluster);
                lacked.push_back(clusters[cluster]);
            }
        }
        std::vector<int> font(clusters.size(), 0);
        if (!lacking.empty()) {
            const std::vector<int> first = standins().firstwith(usp_, dc_, fonts_.base(), lacked);
            for (std::size_t i = 0; i < lacking.size(); ++i)
                if (first[i] >= 0)
                    font[lacking[i]] = fonts_.forfamily(first[i]);
        }
        for (std::size_t cluster = 0; cluster < clusters.size(); ++cluster) {
            if (clusters[cluster].empty() && cluster > 0)
                font[cluster] = font[cluster - 1];
            std::fill(chosen_.begin() + static_cast<std::ptrdiff_t>(spans[cluster].first),
                      chosen_.begin() + static_cast<std::ptrdiff_t>(spans[cluster].second),
                      font[cluster]);
        }
    }

    // The items in runs of one font, each tab a run of its own.
    void splitruns(const std::vector<SCRIPT_ITEM>& items)
    {
        for (std::size_t item = 0; item + 1 < items.size(); ++item) {
            const int start = items[item].iCharPos;
            const int end = items[item + 1].iCharPos;
            for (int from = start; from < end;) {
                int to = from + 1;
                if (text_[from] != tab)
                    // Uniscribe shapes no more of one letter's marks at once than are laid out
                    // together.
                    while (to < end && chosen_[to] == chosen_[from] && text_[to] != tab &&
                           !cuts_[static_cast<std::size_t>(to)])
                        ++to;
                runs_.push_back({from, to, chosen_[from], items[item].a});
                from = to;
            }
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

    const Uniscribe& usp_;
    HDC dc_;
    FontSet& fonts_;
    std::wstring_view text_;
    std::vector<int> chosen_;
    std::vector<Run> runs_;
    std::vector<int> widths_;
    std::vector<SCRIPT_LOGATTR> breaks_;
    // Where only the bound on a letter's marks starts a character.
    std::vector<bool> cuts_;
};

// Calls `paragraph` with the start and end of each paragraph of `text`, and the start of the next.
template <typename Call> void forparagraphs(std::wstring_view text, Call&& paragraph)
{
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find_first_of(paragraphends, start);
        if (end == std::wstring_view::npos)
            end = text.size();
        const std::size_t next = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
        if (!paragraph(start, end) || end == text.size())
            break;
        start = next;
    }
}

} // namespace

std::vector<FaceRun> faceruns(HDC dc, std::wstring_view text)
{
    const Uniscribe* const usp = uniscribe();
    std::vector<FaceRun> runs;
    if (!usp)
        return runs;
    // Made before the device context is saved, so its fonts go once the context has its own back.
    FontSet fonts(dc);
    const SavedDC saved(dc);
    forparagraphs(text, [&](std::size_t start, std::size_t end) {
        const Paragraph paragraph(*usp, dc, fonts, text.substr(start, end - start));
        const std::vector<bool> complex = paragraph.complex();
        for (std::size_t at = start; at < end; ++at) {
            const std::wstring face = fonts.face(paragraph.fonts()[at - start]);
            if (runs.empty() || runs.back().face != face ||
                runs.back().complex != complex[at - start])
                runs.push_back({at, face, complex[at - start]});
        }
        return true;
    });
    return runs;
}

void drawwrapped(HDC dc, std::wstring_view text, const RECT& box)
{
    // Without the system's text library nothing of the text can be laid out.
    const Uniscribe* const usp = uniscribe();
    if (!usp)
        return;
    // Made before the device context is saved, so its fonts go once the context has its own back.
    FontSet fonts(dc);
    const SavedDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    int top = box.top;
    const int width = box.right - box.left;
    forparagraphs(text, [&](std::size_t start, std::size_t end) {
        // A long paragraph is laid out only as far as the box shows it: from its start, a part
        // that wraps to more lines than fit, every line but the part's last being the whole
        // paragraph's too.
        const int shown = (box.bottom - top) / std::max(1, fonts.ascent(0) + fonts.descent(0)) + 1;
        std::size_t part = std::min(end - start, firstpart);
        for (;;) {
            while (part < end - start && islowsurrogate(text[start + part]))
                ++part;
            Paragraph paragraph(*usp, dc, fonts, text.substr(start, part));
            paragraph.measure();
            std::vector<std::pair<int, int>> lines = paragraph.lines(width);
            const bool whole = part == end - start;
            if (!whole && static_cast<int>(lines.size()) <= shown + 1) {
                part = std::min(end - start, part * 4);
                continue;
            }
            if (!whole)
                lines.pop_back();
            for (const auto& [from, to] : lines) {
                if (top >= box.bottom)
                    break;
                top += paragraph.drawline(from, to, box.left, box.right, top);
            }
            return top < box.bottom;
        }
    });
}

} // namespace win32
