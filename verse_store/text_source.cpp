/*
 * Presents a file to the record reader as UTF-8 bytes: a file found to be UTF-16 on its first read
 * is decoded on the fly, and any other passes through unchanged. Offsets given to seek, and counts
 * returned by read, are in the decoded text, not in the file. While decoding, checkpoints pair a
 * text offset with the file offset where it starts, and a seek decodes forward from the nearest
 * one. Those checkpoints can be shared with later passes through the same file, so each pass adds
 * only past the last one known. toutf16 does the reverse conversion, from UTF-8 to UTF-16 bytes.
 */
#include "text_source.h"

#include <algorithm>
#include <cstring>

namespace orlinde {

namespace {

// Size of raw_, which holds file bytes not yet decoded.
constexpr std::size_t rawsize = 64 * 1024;
// Decoded text between checkpoints, which bounds how much a seek decodes only to throw away.
constexpr std::uint64_t checkpointspacing = 64 * 1024;
// Stands for any byte or code unit that forms no character.
constexpr char32_t replacement = 0xFFFD;

bool highsurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool lowsurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Writes `c` as UTF-8 into `out`, which has room for four bytes; returns how many it took.
std::size_t encodeutf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The code point at the start of `s` and how many bytes it takes; U+FFFD and one byte when `s`
// does not start with valid UTF-8.
std::pair<char32_t, std::size_t> decodeutf8(std::string_view s)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return {replacement, 1};
    }
    // A sequence cut off by the end of `s` also yields one replacement for one byte, so each byte
    // after it gets its own try.
    if (s.size() < length)
        return {replacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return {replacement, 1};
        c = (c << 6) | (b(i) & 0x3F);
    }
    // Two-byte forms cannot be overlong because their lead is at least 0xC2.
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || highsurrogate(c) || lowsurrogate(c))
        return {replacement, 1};
    return {c, length};
}

// `unit` is one 16-bit code unit; the little order writes its low byte first.
void appendunit(std::string& out, char32_t unit, ByteOrder order)
{
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += order == ByteOrder::little ? low : high;
    out += order == ByteOrder::little ? high : low;
}

} // namespace

// A mark gives the order, with the text after its two bytes; with no mark, a record's opening
// double quote as the first unit gives the order, with the text from byte 0; anything else is not
// UTF-16.
TextLayout textlayout(std::string_view start)
{
    constexpr std::uint64_t marklength = 2;
    if (start.starts_with("\xFF\xFE"))
        return {ByteOrder::little, marklength};
    if (start.starts_with("\xFE\xFF"))
        return {ByteOrder::big, marklength};
    if (start.starts_with(std::string_view("\x22\x00", 2)))
        return {ByteOrder::little, 0};
    if (start.starts_with(std::string_view("\x00\x22", 2)))
        return {ByteOrder::big, 0};
    return {};
}

std::string toutf16(std::string_view utf8, ByteOrder order)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    while (!utf8.empty()) {
        const auto [c, length] = decodeutf8(utf8);
        utf8.remove_prefix(length);
        if (c < 0x10000) {
            appendunit(out, c, order);
        } else {
            // For 0x1F600: 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200,
            // giving 0xDE00.
            appendunit(out, 0xD800 + ((c - 0x10000) >> 10), order);
            appendunit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), order);
        }
    }
    return out;
}

// checkpoints_ is the given list when there is one, so what this pass records outlives it.
TextSource::TextSource(ByteSource& file, Checkpoints* known)
    : file_(file), checkpoints_(known ? *known : own_)
{
}

std::size_t TextSource::read(char* buffer, std::size_t size)
{
    switch (kind_) {
    case Kind::unknown:
        return startreading(buffer, size);
    case Kind::bytes:
        return file_.read(buffer, size);
    case Kind::utf16:
        return decode(buffer, size);
    }
    return 0;
}

// Reads the file's first bytes straight into the reader's buffer, and keeps them there unless
// they are a UTF-16 byte-order mark.
std::size_t TextSource::startreading(char* buffer, std::size_t size)
{
    std::size_t count = file_.read(buffer, size);
    // Reads until there are two bytes, so that textlayout can judge a mark, unless the file ends
    // first.
    while (count > 0 && count < std::min<std::size_t>(2, size)) {
        const std::size_t more = file_.read(buffer + count, size - count);
        if (more == 0)
            break;
        count += more;
    }
    const TextLayout layout = textlayout(std::string_view(buffer, count));
    if (!layout.utf16) {
        kind_ = Kind::bytes;
        return count;
    }
    kind_ = Kind::utf16;
    order_ = *layout.utf16;
    const auto textstart = static_cast<std::size_t>(layout.textstart);
    raw_ = std::make_unique_for_overwrite<char[]>(rawsize);
    // raw_ takes what follows the mark, and rawoffset_ is always the file offset of raw_[0].
    rawlength_ = count - textstart;
    std::memmove(raw_.get(), buffer + textstart, rawlength_);
    rawoffset_ = textstart;
    // The first checkpoint maps text 0 to the first byte after the mark; a list kept from an
    // earlier pass already has it.
    if (checkpoints_.empty())
        checkpoints_.push_back({0, textstart});
    return decode(buffer, size);
}

void TextSource::seek(std::uint64_t offset)
{
    // A seek to 0 leaves the kind unknown, so the next read detects it again; a seek anywhere else
    // settles on plain bytes.
    if (kind_ != Kind::utf16) {
        file_.seek(offset);
        if (offset != 0)
            kind_ = Kind::bytes;
        return;
    }
    // The last checkpoint at or before `offset`; the one at text 0 means there always is one.
    const auto after = std::upper_bound(
        checkpoints_.begin(), checkpoints_.end(), offset,
        [](std::uint64_t text, const Checkpoint& checkpoint) { return text < checkpoint.text; });
    const Checkpoint from = *std::prev(after);
    file_.seek(from.file);
    rawoffset_ = from.file;
    rawpos_ = rawlength_ = 0;
    pendingpos_ = pendinglength_ = 0;
    produced_ = from.text;
    char skipped[4096];
    // Decodes and discards up to `offset`; a character across it leaves its remaining bytes
    // pending, so the next read goes on exactly at `offset`.
    while (produced_ < offset && decode(skipped, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                     sizeof skipped, offset - produced_))) > 0) {
    }
}

// Makes at least `count` bytes of the file available at rawpos_, unless the file ends first.
bool TextSource::available(std::size_t count)
{
    // Moves the unread bytes to the front before reading more, so a surrogate pair never has to
    // wrap around the buffer.
    while (rawlength_ - rawpos_ < count) {
        const std::size_t kept = rawlength_ - rawpos_;
        std::memmove(raw_.get(), raw_.get() + rawpos_, kept);
        rawoffset_ += rawpos_;
        rawpos_ = 0;
        rawlength_ = kept;
        const std::size_t more = file_.read(raw_.get() + kept, rawsize - kept);
        if (more == 0)
            return false;
        rawlength_ += more;
    }
    return true;
}

char16_t TextSource::unitat(std::size_t index) const
{
    const auto first = static_cast<unsigned char>(raw_[index]);
    const auto second = static_cast<unsigned char>(raw_[index + 1]);
    return static_cast<char16_t>(order_ == ByteOrder::little ? first | (second << 8)
                                                             : (first << 8) | second);
}

std::size_t TextSource::decode(char* out, std::size_t size)
{
    std::size_t count = 0;
    while (pendingpos_ < pendinglength_ && count < size)
        out[count++] = pending_[pendingpos_++];
    // Only with nothing pending does the file position match the text position. Each new
    // checkpoint stands at least the spacing past the last, which keeps the list in text order for
    // the search in seek.
    if (pendingpos_ == pendinglength_ &&
        produced_ + count >= checkpoints_.back().text + checkpointspacing)
        checkpoints_.push_back({produced_ + count, rawoffset_ + rawpos_});

    while (count < size) {
        char32_t c;
        // One byte left at the end, half a code unit, becomes a replacement.
        if (!available(2)) {
            if (rawpos_ == rawlength_)
                break;
            c = replacement; // an odd byte at the end
            rawpos_ = rawlength_;
        } else {
            c = unitat(rawpos_);
            rawpos_ += 2;
            // For 0xD83D then 0xDE00: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600. A surrogate
            // without its partner becomes a replacement.
            if (highsurrogate(c) && available(2) && lowsurrogate(unitat(rawpos_))) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unitat(rawpos_) - 0xDC00);
                rawpos_ += 2;
            } else if (highsurrogate(c) || lowsurrogate(c)) {
                c = replacement;
            }
        }
        char bytes[4];
        const std::size_t length = encodeutf8(c, bytes);
        const std::size_t fits = std::min(length, size - count);
        std::memcpy(out + count, bytes, fits);
        count += fits;
        // The bytes of a character that did not fit wait in pending_ for the next call.
        std::memcpy(pending_, bytes + fits, length - fits);
        pendingpos_ = 0;
        pendinglength_ = length - fits;
    }
    produced_ += count;
    return count;
}

} // namespace orlinde
