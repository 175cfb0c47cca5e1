#include "text_decoding.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace orlinde {

namespace {

// Windows-1252 for 0x80 to 0x9F; its five unassigned bytes map to the C1 controls of the same
// value, as Windows itself does. From 0xA0 on it is Latin-1.
constexpr std::array<char16_t, 32> cp1252high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::size_t encodedsize(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

void appendutf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool continuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when there is none.
std::size_t validsequence(std::string_view s)
{
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = b(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;  // the allowed range of the second byte excludes overlong forms,
    std::uint8_t high = 0xBF; // surrogates and code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < length || b(1) < low || b(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!continuation(b(i)))
            return 0;
    return length;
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

} // namespace

std::string decodetext(std::string bytes, std::size_t maxbytes)
{
    if (bytes.size() <= maxbytes && (ascii(bytes) || validprefix(bytes) == bytes.size()))
        return bytes;

    std::string out;
    out.reserve(bytes.size() < maxbytes ? bytes.size() : maxbytes);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = validsequence(bytes.substr(i));
        if (length > 0) {
            if (out.size() + length > maxbytes)
                break;
            out.append(bytes, i, length);
            i += length;
            continue;
        }
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const char32_t c = b < 0xA0 ? cp1252high[b - 0x80] : b;
        if (out.size() + encodedsize(c) > maxbytes)
            break;
        appendutf8(out, c);
        ++i;
    }
    return out;
}

} // namespace orlinde
