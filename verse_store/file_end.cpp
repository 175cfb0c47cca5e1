#include "file_end.h"

#include "verse_file.h"

#include <algorithm>
#include <array>

namespace orlinde {

namespace {

constexpr std::string_view utf8mark = "\xEF\xBB\xBF";
constexpr std::string_view replacementcharacter = "\xEF\xBF\xBD";
constexpr std::size_t blocksize = 4096;
constexpr char32_t halfcharacter = 0xFFFD;
// The most an Add moves to close an unclosed verse on its own line.
constexpr std::uint64_t maxmoved = 1024 * 1024;

// The file's characters as code units (bytes, or UTF-16 units), read backwards from the end a
// block at a time.
class BackwardUnits
{
public:
    BackwardUnits(SystemFile& file, std::uint64_t start, std::uint64_t end,
                  std::optional<ByteOrder> order, bool halfatend)
        : file_(file), start_(start), position_(end), order_(order), half_(halfatend)
    {
    }

    // Where in the file the unit previous gave last starts.
    std::uint64_t position() const { return position_; }

    // The unit before the position, or nothing at the start of the text.
    std::optional<char32_t> previous(std::error_code& error)
    {
        if (half_) {
            half_ = false;
            return halfcharacter;
        }
        const std::uint64_t width = order_ ? 2 : 1;
        if (position_ < start_ + width)
            return std::nullopt;
        if (blockpos_ == 0 && !refill(error))
            return std::nullopt;
        blockpos_ -= width;
        position_ -= width;
        const auto first = static_cast<unsigned char>(block_[blockpos_]);
        if (!order_)
            return first;
        const auto second = static_cast<unsigned char>(block_[blockpos_ + 1]);
        return order_ == ByteOrder::little ? char32_t(first | second << 8)
                                           : char32_t(first << 8 | second);
    }

private:
    bool refill(std::error_code& error)
    {
        const std::uint64_t length = std::min<std::uint64_t>(blocksize, position_ - start_);
        const std::int64_t got = file_.readat(position_ - length, block_.data(),
                                              static_cast<std::size_t>(length), error);
        if (got != static_cast<std::int64_t>(length)) {
            if (!error)
                error = std::make_error_code(std::errc::io_error);
            return false;
        }
        blockpos_ = static_cast<std::size_t>(length);
        return true;
    }

    SystemFile& file_;
    std::uint64_t start_;
    std::uint64_t position_;
    std::optional<ByteOrder> order_;
    bool half_;
    std::array<char, blocksize> block_{};
    std::size_t blockpos_ = 0;
};

bool islineend(char32_t unit)
{
    return unit == '\r' || unit == '\n';
}

// One line as the record reader sees it: a line with a lone double quote before all else opens a
// verse that goes on over the next lines; any other line with a quote closes an open verse, or
// is a whole record of its own.
enum class Line { noquote, opening, otherquote };

struct Ending
{
    bool lineended = true; // the text is empty or ends with a line end
    bool insideverse = false;
    std::uint64_t openingend = 0; // with insideverse: where the text of the verse's line ends
};

// Whether the text ends inside a verse whose closing quote never came: an odd number of opening
// lines, counted back from the last line with a quote to the first line with another kind of
// quote, or to the start, since each such line both opens a verse and closes the one before.
Ending lookatend(BackwardUnits& units, std::uint64_t end, std::error_code& error)
{
    Ending ending;
    std::uint64_t lineend = end;
    std::uint64_t lastopeningend = end;
    bool lastunit = true;
    int openings = 0;
    std::size_t quotes = 0;
    char32_t first = 0;
    for (;;) {
        const std::optional<char32_t> unit = units.previous(error);
        if (error)
            return ending;
        if (lastunit && unit)
            ending.lineended = islineend(*unit);
        lastunit = false;
        if (unit && !islineend(*unit)) {
            quotes += *unit == '"';
            if (*unit != ' ' && *unit != '\t')
                first = *unit;
            continue;
        }
        const Line line = quotes == 0                   ? Line::noquote
                          : quotes == 1 && first == '"' ? Line::opening
                                                        : Line::otherquote;
        quotes = 0;
        first = 0;
        if (line == Line::opening && openings++ == 0)
            lastopeningend = lineend;
        if (line == Line::otherquote || !unit)
            break;
        lineend = units.position();
    }
    ending.insideverse = openings % 2 == 1;
    ending.openingend = lastopeningend;
    return ending;
}

} // namespace

AppendPlan planappend(SystemFile& file, std::uint64_t size, std::string_view text,
                      std::error_code& error)
{
    std::array<char, 4> head{};
    const std::int64_t headlength = size > 0 ? file.readat(0, head.data(), head.size(), error) : 0;
    if (error)
        return {};
    const std::string_view start(head.data(), static_cast<std::size_t>(headlength));
    const TextLayout layout = textlayout(start);
    const std::optional<ByteOrder> order = layout.utf16;
    // The reader skips a mark at the start of the text, also one that follows a UTF-16 mark.
    const std::string_view text16 = order ? start.substr(layout.textstart) : std::string_view();
    const bool marked =
        order ? text16.starts_with(order == ByteOrder::little ? "\xFF\xFE" : "\xFE\xFF")
              : start.starts_with(utf8mark);
    const std::uint64_t textstart = layout.textstart + (marked ? (order ? 2 : utf8mark.size()) : 0);

    // Whole characters end here; half of one may follow.
    const bool half = order && (size - textstart) % 2 != 0;
    const std::uint64_t textend = half ? size - 1 : size;
    BackwardUnits units(file, textstart, textend, order, half);
    const Ending ending = lookatend(units, size, error);
    if (error)
        return {};

    // An unclosed verse is closed at the end of its own line, so that it and the lines after it
    // read as they did: what followed it is cut and written again after the quote. Only where
    // that is more than a reasonable write is it closed at the end of the file instead.
    const bool closeonitsline =
        ending.insideverse && std::min(ending.openingend, textend) + maxmoved >= textend;
    AppendPlan plan;
    plan.keep = closeonitsline ? std::min(ending.openingend, textend) : textend;
    plan.cut.resize(static_cast<std::size_t>(size - plan.keep));
    if (!plan.cut.empty() && file.readat(plan.keep, plan.cut.data(), plan.cut.size(), error) !=
                                 static_cast<std::int64_t>(plan.cut.size())) {
        if (!error)
            error = std::make_error_code(std::errc::io_error);
        return {};
    }
    const auto encoded = [&](std::string_view utf8) {
        return order ? toutf16(utf8, *order) : std::string(utf8);
    };
    const bool quotefirst = closeonitsline && ending.openingend <= textend;
    plan.bytes = quotefirst ? encoded("\"") : "";
    plan.bytes +=
        std::string_view(plan.cut).substr(0, static_cast<std::size_t>(textend - plan.keep));
    if (half)
        plan.bytes += encoded(replacementcharacter);
    if (ending.insideverse && !quotefirst)
        plan.bytes += encoded("\"");
    const bool endsline = !half && ending.lineended && plan.keep < textend;
    const bool lineended =
        closeonitsline ? endsline : !half && ending.lineended && !ending.insideverse;
    plan.bytes += encoded(lineended ? "" : "\r\n");
    plan.bytes += encoded(encoderecord(text));
    return plan;
}

} // namespace orlinde
