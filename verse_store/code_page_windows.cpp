/*
 * Answers the same code-page questions with the Win32 conversion calls. Lead bytes come from
 * IsDBCSLeadByteEx. Each byte or pair is turned into UTF-16 and then into one code point. Encoding
 * runs in two passes, the first for the size and the second for the bytes.
 */
#include "code_page.h"

#include <windows.h>

namespace orlinde {

namespace {

bool highsurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

namespace systemcodepage {

unsigned findusercodepage()
{
    const UINT system = GetACP();
    if (system != CP_UTF8)
        return system;
    // A system set to UTF-8 still has a language, and older files were saved in its code page.
    DWORD language = 0;
    // LOCALE_RETURN_NUMBER writes a DWORD into the buffer, whose size is counted in WCHARs: two
    // here.
    const int read = GetLocaleInfoEx(
        LOCALE_NAME_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
        reinterpret_cast<LPWSTR>(&language), sizeof language / sizeof(WCHAR));
    // When the read fails, the UTF-8 number itself is returned, which LegacyCodePage's constructor
    // takes as 1252.
    return read > 0 ? language : system;
}

std::bitset<256> leadbytes(unsigned codepage)
{
    std::bitset<256> lead;
    for (unsigned byte = 0; byte < lead.size(); ++byte)
        lead[byte] = IsDBCSLeadByteEx(codepage, static_cast<BYTE>(byte)) != 0;
    return lead;
}

ByteTable decodetable(unsigned codepage, std::optional<unsigned char> lead)
{
    ByteTable table;
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        char bytes[2];
        int count = 0;
        if (lead)
            bytes[count++] = static_cast<char>(*lead);
        bytes[count++] = static_cast<char>(byte);
        wchar_t units[2];
        // MB_ERR_INVALID_CHARS makes an invalid byte or pair fail with 0, where it would otherwise
        // become a default character.
        const int made =
            MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, bytes, count, units, 2);
        if (made == 1 && !highsurrogate(units[0]))
            table[byte] = units[0];
        else if (made == 2 && highsurrogate(units[0]))
            table[byte] = 0x10000 + ((char32_t{units[0]} - 0xD800) << 10) + (units[1] - 0xDC00);
        else
            table[byte] = undefinedcharacter;
    }
    return table;
}

std::optional<std::string> encode(unsigned codepage, std::string_view utf8)
{
    // MultiByteToWideChar returns 0 for empty input, which would read as a failure below.
    if (utf8.empty())
        return std::string();
    const auto utf8length = static_cast<int>(utf8.size());
    const int unitcount =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8length, nullptr, 0);
    // 0 here means the text is not valid UTF-8.
    if (unitcount == 0)
        return std::nullopt;
    std::wstring units(static_cast<std::size_t>(unitcount), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8length, units.data(),
                        unitcount);
    // No look-alike may stand in for a character the code page lacks.
    BOOL substituted = FALSE;
    const int size = WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, units.data(), unitcount,
                                         nullptr, 0, nullptr, &substituted);
    // substituted is set when a default character replaced one the code page lacks.
    if (size == 0 || substituted)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, units.data(), unitcount, out.data(), size,
                        nullptr, &substituted);
    if (substituted)
        return std::nullopt;
    return out;
}

} // namespace systemcodepage

} // namespace orlinde
