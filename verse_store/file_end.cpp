#include "file_end.h"

#include "canonical.h"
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
// Most files are settled by their last line: a small look first, then one long enough to hold a
// run of lines without quotes that no verse opened before it can reach past.
constexpr std::uint64_t firstlook = 4 * 1024;
constexpr std::uint64_t secondlook = RecordReader::quotereach + 8 * 1024;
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

// The first `size` bytes of the file, read where they stand without moving its position. A read
// that fails ends the bytes early and leaves its reason in `error`.
class FileBytes : public ByteSource
{
public:
    FileBytes(SystemFile& file, std::uint64_t size, std::error_code& error)
        : file_(file), size_(size), error_(error)
    {
    }

    std::size_t read(char* buffer, std::size_t size) override
    {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset_));
        if (wanted == 0 || error_)
            return 0;
        const std::int64_t count = file_.readat(offset_, buffer, wanted, error_);
        if (count <= 0) {
            if (!error_)
                error_ = std::make_error_code(std::errc::io_error);
            return 0;
        }
        offset_ += static_cast<std::uint64_t>(count);
        return static_cast<std::size_t>(count);
    }
    void seek(std::uint64_t offset) override { offset_ = std::min(offset, size_); }

private:
    SystemFile& file_;
    std::uint64_t size_;
    std::uint64_t offset_ = 0;
    std::error_code& error_;
};

// Whether the record reader, reading all of `text`, ends inside a verse that a quote added at the
// end would close.
bool endsopen(ByteSource& text, const LegacyCodePage& codepage)
{
    RecordReader reader(text, codepage);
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

// The layout of a file that starts with `start`, its first four bytes or all of it.
Layout layoutfrom(std::string_view start)
{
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

Layout layoutof(SystemFile& file, std::uint64_t size, std::error_code& error)
{
    std::array<char, 4> head{};
    const std::int64_t headlength = size > 0 ? file.readat(0, head.data(), head.size(), error) : 0;
    if (error)
        return {};
    return layoutfrom(std::string_view(head.data(), static_cast<std::size_t>(headlength)));
}

// The file's bytes from `from` to its end at `size`. One byte more is asked for: a file that no
// longer ends there was written or cut by a program that takes no lock, versefile_errc::changed.
std::string readtail(SystemFile& file, std::uint64_t from, std::uint64_t size,
                     std::error_code& error)
{
    const auto count = static_cast<std::size_t>(size - from);
    std::string bytes(count + 1, '\0');
    const std::int64_t read = file.readat(from, bytes.data(), bytes.size(), error);
    if (error)
        return {};
    if (read != static_cast<std::int64_t>(count)) {
        error = versefile_errc::changed;
        return {};
    }
    bytes.resize(count);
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

// Where a look at the last `look` code units starts: the whole file when it is no longer, else on
// a whole code unit.
std::uint64_t lookstart(std::uint64_t size, std::uint64_t look, const Layout& layout)
{
    const std::uint64_t bytes = look * layout.unit;
    if (size - layout.textstart <= bytes)
        return 0;
    const std::uint64_t from = size - bytes;
    return from + (from - layout.textstart) % layout.unit;
}

// The text of `tail`, UTF-16 bytes of the file from within it on, as the reader reads it: in
// UTF-8.
std::string textof(std::string_view tail, const Layout& layout)
{
    const std::string mark = encoded(utf8mark, layout.order);
    JoinedSource bytes(mark, tail);
    TextSource decoded(bytes);
    std::string text;
    std::array<char, 16 * 1024> buffer;
    while (const std::size_t count = decoded.read(buffer.data(), buffer.size()))
        text.append(buffer.data(), count);
    return text;
}

// The line ends of a text, found in order: each kind with memchr, which looks at many bytes at
// once, and looked for again only once passed.
class LineEnds
{
public:
    explicit LineEnds(std::string_view text) : text_(text), cr_(find('\r', 0)), lf_(find('\n', 0))
    {
    }

    // Where the first line end at or after `at` stands, or the text's size; `at` never goes back.
    std::size_t next(std::size_t at)
    {
        if (cr_ < at)
            cr_ = find('\r', at);
        if (lf_ < at)
            lf_ = find('\n', at);
        return std::min(cr_, lf_);
    }

private:
    std::size_t find(char end, std::size_t at) const
    {
        const std::size_t found = text_.find(end, at);
        return found == std::string_view::npos ? text_.size() : found;
    }

    std::string_view text_;
    // The first CR and LF at or after where the last line end was asked for.
    std::size_t cr_;
    std::size_t lf_;
};

std::size_t afterlineend(std::string_view text, std::size_t at)
{
    return at + (text.substr(at, 2) == "\r\n" ? 2 : 1);
}

// Where the line that holds `at` starts, looking back no further than `from`, itself a line start.
std::size_t linestart(std::string_view text, std::size_t from, std::size_t at)
{
    while (at > from && text[at - 1] != '\r' && text[at - 1] != '\n')
        --at;
    return at;
}

// The last place in `text`, which starts somewhere inside the file, where the reader is at the
// start of a record whatever came before `text`: after a line that holds a quote and does not
// open a verse (such a line closes any verse still open, or is a record of its own), or at a
// line start after more than the reach of any quote without one. Nothing when no line settles it.
std::optional<std::size_t> settledstart(std::string_view text)
{
    LineEnds lineends(text);
    const std::size_t first = lineends.next(0);
    if (first == text.size())
        return std::nullopt;
    std::optional<std::size_t> settled;
    std::size_t runstart = afterlineend(text, first);
    for (std::size_t at = runstart;;) {
        // Lines without a quote only carry the run on: the last line start before the next quote
        // settles whatever any of them would.
        const std::size_t nextquote = text.find('"', at);
        at = linestart(text, at, nextquote == std::string_view::npos ? text.size() : nextquote);
        if (at - runstart > RecordReader::quotereach)
            settled = at;
        if (at == text.size())
            return settled;
        const std::size_t end = lineends.next(at);
        const std::string_view line = text.substr(at, end - at);
        // The end of the text inside a line is no line start: a verse that reached that line
        // still reaches the rest of it.
        if (end == text.size() && line.find('"') == std::string_view::npos)
            return settled;
        const std::size_t next = end < text.size() ? afterlineend(text, end) : end;
        const std::size_t quote = line.find('"');
        if (quote != std::string_view::npos) {
            const bool opens = quote == line.find_first_not_of(" \t") &&
                               line.find('"', quote + 1) == std::string_view::npos;
            if (!opens)
                settled = next;
            runstart = next;
        }
        at = next;
    }
}

// Whether the file, `size` bytes, ends inside a verse that a quote added at the end would close,
// as the reader reads it from the start. `tail` is its end from `from` on. Looks back from the end
// only as far as some line settles it, and reads the whole file only when none does.
bool endsopen(SystemFile& file, std::uint64_t size, const Layout& layout,
              const LegacyCodePage& codepage, std::string_view tail, std::uint64_t from,
              std::error_code& error)
{
    for (const std::uint64_t look : {firstlook, secondlook}) {
        const std::uint64_t start = lookstart(size, look, layout);
        std::string more;
        if (start < from) {
            more = readtail(file, start, size, error);
            if (error)
                return false;
        }
        const std::string_view bytes =
            start < from ? std::string_view(more) : tail.substr(start - from);
        if (start == 0) {
            JoinedSource whole({}, bytes);
            if (!layout.order)
                return endsopen(whole, codepage);
            TextSource text(whole);
            return endsopen(text, codepage);
        }
        // Bytes other than UTF-16 are their own text: no copy of them, which would cost more than
        // the look itself where freeing it hands memory back to the system.
        const std::string decoded = layout.order ? textof(bytes, layout) : std::string();
        const std::string_view text = layout.order ? std::string_view(decoded) : bytes;
        if (const std::optional<std::size_t> settled = settledstart(text)) {
            // Without a quote after it, no verse is open: lines of verses without quotes.
            if (text.find('"', *settled) == std::string_view::npos)
                return false;
            // The mark keeps the reader from taking the text's first bytes for one.
            JoinedSource rest(utf8mark, text.substr(*settled));
            return endsopen(rest, codepage);
        }
    }
    FileBytes whole(file, size, error);
    TextSource text(whole);
    const bool open = endsopen(text, codepage);
    return !error && open;
}

// Whether the file's last `lookback` bytes, from their first whole line on, are in the legacy
// code page.
bool inlegacycodepage(SystemFile& file, std::uint64_t size, const Layout& layout,
                      std::error_code& error)
{
    if (layout.order || layout.textstart != 0)
        return false;
    const std::uint64_t from = size > lookback ? size - lookback : 0;
    const std::string tail = readtail(file, from, size, error);
    const std::size_t linestart = from == 0 ? 0 : tail.find_first_of("\r\n");
    return !error && linestart != std::string::npos &&
           mostlylegacy(std::string_view(tail).substr(linestart));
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

// Whether `bytes` read as `record` does, the same text under canonical equivalence: the code page
// may hold a letter only as its base and marks.
bool readsas(std::string_view bytes, std::string_view record, const LegacyCodePage& codepage)
{
    const std::vector<std::string> read = recordsin(bytes, codepage);
    const std::vector<std::string> typed = recordsin(record, codepage);
    return std::equal(read.begin(), read.end(), typed.begin(), typed.end(), canonicallyequal);
}

bool ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string appendbytes(SystemFile& file, std::uint64_t size, std::string_view text,
                        const LegacyCodePage& codepage, std::error_code& error)
{
    // A file no longer than the first look is read once, its layout from the same bytes.
    const bool small = size <= firstlook;
    Layout layout = small ? Layout() : layoutof(file, size, error);
    const std::uint64_t from = small ? 0 : lookstart(size, firstlook, layout);
    std::string tail = error ? std::string() : readtail(file, from, size, error);
    if (error)
        return {};
    if (small)
        layout = layoutfrom(std::string_view(tail).substr(0, 4));
    const bool closes = endsopen(file, size, layout, codepage, tail, from, error);
    if (error)
        return {};
    const bool half = (size - layout.textstart) % layout.unit != 0;
    const std::uint64_t textend = size - (half ? 1 : 0);
    const bool lineended =
        textend > layout.textstart
            ? !half && islineend(unitat(
                           tail, static_cast<std::size_t>(textend - layout.unit - from), layout))
            : !half;

    std::string bytes;
    if (half)
        bytes += layout.order == ByteOrder::little ? otherhalflittle : otherhalfbig;
    if (closes)
        bytes += encoded("\"", layout.order);
    if (half || closes || !lineended)
        bytes += encoded("\r\n", layout.order);

    // Only a verse outside ASCII can differ between the code page and UTF-8.
    const std::string record = encoderecord(text);
    if (!ascii(record) && inlegacycodepage(file, size, layout, error)) {
        const std::optional<std::string> inpage = codepage.encode(record);
        if (inpage && readsas(*inpage, record, codepage))
            return bytes + *inpage;
    }
    if (error)
        return {};
    return bytes + encoded(record, layout.order);
}

} // namespace orlinde
