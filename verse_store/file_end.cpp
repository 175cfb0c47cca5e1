#include "file_end.h"

#include "record_reader.h"
#include "text_decoding.h"
#include "text_source.h"
#include "verse_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace orlinde {

namespace {

constexpr std::string_view utf8mark = "\xEF\xBB\xBF";
// Most files are settled by their last few records: a small look first, the whole one only when
// that does not do.
constexpr std::array<std::uint64_t, 2> looks = {4 * 1024, lookback};
// The other half of a UTF-16 character cut in two at the end of the file. Little-endian, the half
// there is the low byte: with this high byte it is a lone high surrogate, which reads as U+FFFD
// as the half did. Big-endian it is the high byte, and this low byte makes no NUL, quote or line
// end of it, U+FFFD itself after FF.
constexpr char otherhalflittle = '\xD8';
constexpr char otherhalfbig = '\xFD';

// Bytes from memory: `head`, then `rest`, as one text, without copying either.
class JoinedSource : public ByteSource
{
public:
    JoinedSource(std::string_view head, std::string_view rest) : head_(head), rest_(rest) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        std::size_t count = 0;
        while (count < size && offset_ < head_.size() + rest_.size()) {
            const bool inhead = offset_ < head_.size();
            const std::string_view part =
                inhead ? head_.substr(offset_) : rest_.substr(offset_ - head_.size());
            const std::size_t piece = std::min(size - count, part.size());
            std::memcpy(buffer + count, part.data(), piece);
            count += piece;
            offset_ += piece;
        }
        return count;
    }
    void seek(std::uint64_t offset) override
    {
        offset_ =
            static_cast<std::size_t>(std::min<std::uint64_t>(offset, head_.size() + rest_.size()));
    }

private:
    std::string_view head_;
    std::string_view rest_;
    std::size_t offset_ = 0;
};

// Whether `head` and then `text`, a verse file's bytes from its start or a line's start on, end
// inside a verse whose closing quote never came, as the record reader reads them.
bool endsopen(std::string_view head, std::string_view text, const LegacyCodePage& codepage)
{
    JoinedSource bytes(head, text);
    TextSource decoded(bytes);
    RecordReader reader(decoded, codepage);
    while (!reader.atend())
        reader.readnext();
    return reader.leftopen();
}

std::string encoded(std::string_view utf8, std::optional<ByteOrder> order)
{
    return order ? toutf16(utf8, *order) : std::string(utf8);
}

// The file's text as far as it matters for an Add.
struct Layout
{
    std::optional<ByteOrder> order;
    std::uint64_t textstart = 0; // after every byte-order mark the reader skips
    std::uint64_t unit = 1;      // bytes in a code unit
};

Layout layoutof(SystemFile& file, std::uint64_t size, std::error_code& error)
{
    std::array<char, 4> head{};
    const std::int64_t headlength = size > 0 ? file.readat(0, head.data(), head.size(), error) : 0;
    if (error)
        return {};
    const std::string_view start(head.data(), static_cast<std::size_t>(headlength));
    const TextLayout text = textlayout(start);
    // The reader skips a mark at the start of the text, also one that follows a UTF-16 mark.
    const std::string_view text16 =
        text.utf16 ? start.substr(static_cast<std::size_t>(text.textstart)) : std::string_view();
    const bool marked =
        text.utf16 ? text16.starts_with(text.utf16 == ByteOrder::little ? "\xFF\xFE" : "\xFE\xFF")
                   : start.starts_with(utf8mark);
    const std::uint64_t marklength = text.utf16 ? 2 : utf8mark.size();
    return {.order = text.utf16,
            .textstart = text.textstart + (marked ? marklength : 0),
            .unit = text.utf16 ? 2u : 1u};
}

// What the end of the file is, as the reader reads it.
struct Ending
{
    bool lineended = true;            // the text is empty or ends with a line end
    std::optional<bool> open = false; // inside an unclosed verse; unknown when the looks disagree
    bool legacy = false;              // its bytes outside ASCII are all in the legacy code page
};

std::string readtail(SystemFile& file, std::uint64_t from, std::uint64_t size,
                     std::error_code& error)
{
    std::string bytes(static_cast<std::size_t>(size - from), '\0');
    if (file.readat(from, bytes.data(), bytes.size(), error) !=
        static_cast<std::int64_t>(bytes.size())) {
        if (!error)
            error = std::make_error_code(std::errc::io_error);
        return {};
    }
    return bytes;
}

std::uint32_t unitat(std::string_view bytes, std::size_t at, const Layout& layout)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (!layout.order)
        return byte(at);
    return layout.order == ByteOrder::little ? byte(at) | byte(at + 1) << 8
                                             : byte(at) << 8 | byte(at + 1);
}

bool islineend(std::uint32_t unit)
{
    return unit == '\r' || unit == '\n';
}

// Where the first line that starts in `bytes` starts, or nothing.
std::optional<std::size_t> firstlinestart(std::string_view bytes, const Layout& layout)
{
    const auto unit = static_cast<std::size_t>(layout.unit);
    for (std::size_t at = 0; at + unit <= bytes.size(); at += unit)
        if (islineend(unitat(bytes, at, layout)))
            return at + unit;
    return std::nullopt;
}

// Where a look at the last `look` bytes starts: the whole file when it is no longer, else on a
// whole code unit.
std::uint64_t lookstart(std::uint64_t size, std::uint64_t look, const Layout& layout)
{
    if (size - layout.textstart <= look)
        return 0;
    const std::uint64_t from = size - look;
    return from + (from - layout.textstart) % layout.unit;
}

// `tail` is the file from `from` to its end, `size`: every look fits in it.
Ending lookatend(std::string_view tail, std::uint64_t from, std::uint64_t size,
                 const Layout& layout, const LegacyCodePage& codepage)
{
    Ending ending;
    const bool half = (size - layout.textstart) % layout.unit != 0;
    const std::uint64_t textend = size - (half ? 1 : 0);
    ending.lineended =
        textend > layout.textstart
            ? !half && islineend(unitat(
                           tail, static_cast<std::size_t>(textend - layout.unit - from), layout))
            : !half;

    // A look that starts after the first line end it meets may start inside a verse opened
    // before it, or inside a character: its lines are settled when they read the same either way.
    const std::optional<std::size_t> tailstart =
        from == 0 ? std::optional<std::size_t>(0) : firstlinestart(tail, layout);
    ending.legacy =
        !layout.order && layout.textstart == 0 && tailstart && legacyonly(tail.substr(*tailstart));

    const std::string mark = encoded(utf8mark, layout.order);
    const std::string opening = encoded("\"\r\n", layout.order);
    ending.open = std::nullopt;
    for (const std::uint64_t look : looks) {
        const std::uint64_t start = lookstart(size, look, layout);
        const std::string_view bytes = tail.substr(static_cast<std::size_t>(start - from));
        if (start == 0) {
            ending.open = endsopen({}, bytes, codepage);
            return ending;
        }
        const std::optional<std::size_t> linestart = firstlinestart(bytes, layout);
        if (!linestart)
            continue;
        const std::string_view lines = bytes.substr(*linestart);
        const bool asclosed = endsopen(mark, lines, codepage);
        if (asclosed == endsopen(mark + opening, lines, codepage)) {
            ending.open = asclosed;
            return ending;
        }
    }
    return ending;
}

// What `bytes` read as, alone.
std::vector<std::string> recordsin(std::string_view bytes, const LegacyCodePage& codepage)
{
    JoinedSource source({}, bytes);
    RecordReader reader(source, codepage);
    std::vector<std::string> records;
    while (!reader.atend())
        records.push_back(reader.readnext());
    return records;
}

// The record's bytes in the legacy code page when the file is in it and they read as the record
// does, else in the file's own encoding.
std::string encodedrecord(const std::string& record, const Ending& ending, const Layout& layout,
                          const LegacyCodePage& codepage)
{
    if (ending.legacy) {
        const std::optional<std::string> inpage = codepage.encode(record);
        if (inpage && recordsin(*inpage, codepage) == recordsin(record, codepage))
            return *inpage;
    }
    return encoded(record, layout.order);
}

} // namespace

std::string appendbytes(SystemFile& file, std::uint64_t size, std::string_view text,
                        const LegacyCodePage& codepage, std::error_code& error)
{
    const Layout layout = layoutof(file, size, error);
    if (error)
        return {};
    // The end of the file is read once, as far back as the longest look.
    const std::uint64_t from = lookstart(size, looks.back(), layout);
    const std::string tail = readtail(file, from, size, error);
    if (error)
        return {};
    const Ending ending = lookatend(tail, from, size, layout, codepage);
    const bool plain = !ending.open && readsasplainline(text);
    // Unknown and not plain: taken as closed, as it is when the file from the look on is all there
    // is.
    const bool closes = ending.open.value_or(false);
    const bool half = (size - layout.textstart) % layout.unit != 0;

    std::string bytes;
    if (half)
        bytes += layout.order == ByteOrder::little ? otherhalflittle : otherhalfbig;
    if (closes)
        bytes += encoded("\"", layout.order);
    if (half || closes || !ending.lineended)
        bytes += encoded("\r\n", layout.order);
    bytes +=
        encodedrecord(plain ? encodeplainline(text) : encoderecord(text), ending, layout, codepage);
    return bytes;
}

} // namespace orlinde
