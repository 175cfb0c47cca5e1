#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The Windows code pages older editors saved verse files in. What each byte means comes from the
// system's own converters, once for each code page (code_page_posix.cpp with iconv,
// code_page_windows.cpp with the Win32 calls); reading then only looks bytes up in tables.

namespace orlinde {

// What a byte or pair the code page does not define reads as.
inline constexpr char32_t undefinedcharacter = 0xFFFD;

// The code page the user's older files are in: on Windows the system's, or that of the user's
// language when the system's is UTF-8; elsewhere the Windows code page of the locale's language.
// Found once.
unsigned usercodepage();

// One of the Windows code pages 874, 932, 936, 949, 950 and 1250 to 1258; any other number is
// taken as 1252, the one of the languages that have none of their own. Cheap to copy: the tables
// are shared, and built when first needed.
class LegacyCodePage
{
public:
    explicit LegacyCodePage(unsigned number);

    unsigned number() const;
    // Whether `byte` starts a character of two bytes (932, 936, 949 and 950 only).
    bool leadbyte(unsigned char byte) const;
    // The character `byte` stands for, or undefinedcharacter.
    char32_t decode(unsigned char byte) const;
    // The character `lead` and `trail` stand for, or undefinedcharacter.
    char32_t decode(unsigned char lead, unsigned char trail) const;
    // `utf8` in the code page, or nothing when one of its characters is not in it (no look-alike
    // stands in for it) or it is not valid UTF-8.
    std::optional<std::string> encode(std::string_view utf8) const;

private:
    struct Tables;
    const Tables& tables() const;

    unsigned number_;
    Tables* tables_;
};

// The system's converters, in the system's file; only the tables and encode call them.
namespace systemcodepage {

using ByteTable = std::array<char32_t, 256>;

// The user's code page, as usercodepage gives it, looked up anew.
unsigned findusercodepage();
// Which bytes start a character of two bytes.
std::bitset<256> leadbytes(unsigned codepage);
// What each byte alone stands for, or, with `lead`, each byte after it: undefinedcharacter where
// the code page defines nothing.
ByteTable decodetable(unsigned codepage, std::optional<unsigned char> lead);
std::optional<std::string> encode(unsigned codepage, std::string_view utf8);

} // namespace systemcodepage

} // namespace orlinde
