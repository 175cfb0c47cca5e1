#include "text_decoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace orlinde {

namespace {

// The lowest trail byte of every code page of two bytes: a lead byte before anything lower, a
// quote or a line end among them, stands alone and leaves that byte to be read as itself.
constexpr unsigned char lowesttrailbyte = 0x40;

std::size_t encodedsize(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void appendutf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool continuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// How the UTF-8 sequence at the start of `s` goes: the bytes it needs, and how many of them `s`
// has that fit it; nothing fits when it cannot start one.
struct Sequence
{
    std::size_t length = 0;
    std::size_t fitting = 0;
};

Sequence sequenceat(std::string_view s)
{
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(0);
    if (lead < 0x80)
        return {1, 1};
    Sequence sequence;
    std::uint8_t low = 0x80;  // the allowed range of the second byte excludes overlong forms,
    std::uint8_t high = 0xBF; // surrogates and code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        sequence.length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        sequence.length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        sequence.length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    sequence.fitting = 1;
    if (s.size() < 2 || b(1) < low || b(1) > high)
        return sequence;
    for (sequence.fitting = 2; sequence.fitting < std::min(sequence.length, s.size());
         ++sequence.fitting)
        if (!continuation(b(sequence.fitting)))
            break;
    return sequence;
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when there is none.
std::size_t validsequence(std::string_view s)
{
    const Sequence sequence = sequenceat(s);
    return sequence.fitting == sequence.length ? sequence.length : 0;
}

std::uint64_t load8(const char* p)
{
    std::uint64_t eight;
    std::memcpy(&eight, p, 8);
    return eight;
}

// Thirty-two bytes at a time: most verse text is ASCII, and this is on every request's path.
bool ascii(std::string_view s)
{
    const char* p = s.data();
    const std::size_t n = s.size();
    if (n < 8) {
        unsigned char bits = 0;
        for (const char c : s)
            bits |= static_cast<unsigned char>(c);
        return bits < 0x80;
    }
    std::uint64_t bits = load8(p + n - 8); // the tail, overlapping what the loops read
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        bits |= load8(p + i) | load8(p + i + 8) | load8(p + i + 16) | load8(p + i + 24);
    for (; i + 8 <= n; i += 8)
        bits |= load8(p + i);
    return (bits & 0x8080808080808080ull) == 0;
}

// How many bytes at the start of `s` are valid UTF-8.
std::size_t validprefix(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t length = validsequence(s.substr(i));
        if (length == 0)
            break;
        i += length;
    }
    return i;
}

// Whether `rest`, what follows the valid UTF-8 at the start of a text, is only a character cut
// off at its end, as where the reader cuts a long record.
bool cutcharacter(std::string_view rest)
{
    const Sequence sequence = sequenceat(rest);
    return sequence.fitting == rest.size() && rest.size() < sequence.length;
}

// The character of the code page at the start of `s`, and how many bytes it takes.
std::pair<char32_t, std::size_t> legacycharacter(std::string_view s, const LegacyCodePage& codepage)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80)
        return {lead, 1};
    if (!codepage.leadbyte(lead))
        return {codepage.decode(lead), 1};
    if (s.size() < 2 || static_cast<unsigned char>(s[1]) < lowesttrailbyte)
        return {undefinedcharacter, 1};
    return {codepage.decode(lead, static_cast<unsigned char>(s[1])), 2};
}

// The longest start of UTF-8 `text` that ends on a character boundary and has at most `maxbytes`.
std::size_t utf8cut(std::string_view text, std::size_t maxbytes)
{
    if (text.size() <= maxbytes)
        return text.size();
    std::size_t cut = maxbytes;
    while (cut > 0 && continuation(static_cast<std::uint8_t>(text[cut])))
        --cut;
    return cut;
}

// What a line of the file is, by the bytes outside ASCII in it.
enum class LineText { ascii, utf8, legacy };

LineText linetext(std::string_view line)
{
    if (ascii(line))
        return LineText::ascii;
    return validprefix(line) == line.size() ? LineText::utf8 : LineText::legacy;
}

} // namespace

std::string decodetext(std::string bytes, std::size_t maxbytes, const LegacyCodePage& codepage)
{
    const std::string_view all(bytes);
    const std::size_t valid = ascii(all) ? all.size() : validprefix(all);
    if (valid == all.size() && all.size() <= maxbytes)
        return bytes;

    std::string out;
    std::size_t i = 0;
    if (valid == all.size() || cutcharacter(all.substr(valid))) {
        i = utf8cut(all.substr(0, valid), maxbytes);
        out.assign(all.substr(0, i));
        if (i < valid)
            return out;
    }
    // Text in the code page, or what is left after UTF-8.
    out.reserve(std::min(all.size(), maxbytes));
    while (i < all.size()) {
        const auto [character, length] = legacycharacter(all.substr(i), codepage);
        if (out.size() + encodedsize(character) > maxbytes)
            break;
        appendutf8(out, character);
        i += length;
    }
    return out;
}

bool mostlylegacy(std::string_view bytes)
{
    std::size_t legacy = 0;
    std::size_t utf8 = 0;
    while (!bytes.empty()) {
        const std::size_t end =
            static_cast<std::size_t>(std::find_if(bytes.begin(), bytes.end(),
                                                  [](char c) { return c == '\r' || c == '\n'; }) -
                                     bytes.begin());
        switch (linetext(bytes.substr(0, end))) {
        case LineText::ascii:
            break;
        case LineText::utf8:
            ++utf8;
            break;
        case LineText::legacy:
            ++legacy;
            break;
        }
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    return legacy > utf8;
}

} // namespace orlinde
