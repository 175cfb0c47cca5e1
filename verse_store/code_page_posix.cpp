/*
 * Answers the code-page questions through glibc's iconv. Each byte, or a lead byte with each byte
 * after it, is converted alone to UTF-32LE, and whether iconv makes one character, fails, or wants
 * more bytes says what the bytes stand for or whether a byte starts a pair. The user's code page
 * comes only from the locale variables, mapped through a table of languages. Each table or
 * encoding opens its own converter, which ScopedIconv closes when it goes out of scope.
 */
#include "code_page.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <memory>

namespace orlinde {

namespace {

// Lets unique_ptr close a converter; unique_ptr calls it only for a non-null one.
struct IconvCloser
{
    void operator()(iconv_t converter) const { iconv_close(converter); }
};
using ScopedIconv = std::unique_ptr<void, IconvCloser>;

ScopedIconv openconverter(const char* to, const char* from)
{
    const iconv_t converter = iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1, not null. It is turned into null so callers can
    // test the result as a pointer and the closer never sees it.
    return ScopedIconv(converter != reinterpret_cast<iconv_t>(-1) ? converter : nullptr);
}

std::string iconvname(unsigned codepage)
{
    // glibc's name for a Windows code page: 1251 gives CP1251.
    return "CP" + std::to_string(codepage);
}

constexpr std::size_t failed = static_cast<std::size_t>(-1);

// What glibc makes of `bytes` as one character, or nothing; `incomplete` is set when they are
// only the start of one.
std::optional<char32_t> decodeone(iconv_t converter, std::string_view bytes,
                                  bool* incomplete = nullptr)
{
    // Clears any shift state or held-back letter left by an earlier call, so each call decodes
    // from a fresh start.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const input pointer, so the bytes are copied.
    std::string in(bytes);
    // Room for exactly one UTF-32 character. A second one fails with E2BIG, and outleft must reach
    // zero, so only bytes that make one whole character count.
    unsigned char out[4];
    char* inpos = in.data();
    std::size_t inleft = in.size();
    char* outpos = reinterpret_cast<char*>(out);
    std::size_t outleft = sizeof out;
    const std::size_t result = iconv(converter, &inpos, &inleft, &outpos, &outleft);
    if (incomplete)
        *incomplete = result == failed && errno == EINVAL;
    // 1255 and 1258 hold a letter back until they know no combining mark follows.
    if (result == failed || iconv(converter, nullptr, nullptr, &outpos, &outleft) == failed ||
        inleft != 0 || outleft != 0)
        return std::nullopt;
    // UTF-32LE puts the lowest byte first.
    return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 |
           char32_t{out[3]} << 24;
}

// The Windows code page of each language that has one of its own; all others use 1252.
struct LanguageCodePage
{
    std::string_view language;
    unsigned codepage;
};
constexpr LanguageCodePage languagecodepages[] = {
    {"th", 874},  {"ja", 932},  {"ko", 949},  {"pl", 1250}, {"cs", 1250}, {"sk", 1250},
    {"hu", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250}, {"sq", 1250}, {"bs", 1250},
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
    {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"tg", 1251}, {"ba", 1251},
    {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"iw", 1255}, {"yi", 1255},
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"lt", 1257}, {"lv", 1257}, {"et", 1257},
    {"vi", 1258},
};
constexpr unsigned simplifiedchinese = 936;
constexpr unsigned traditionalchinese = 950;
constexpr unsigned serbianlatin = 1250;
constexpr unsigned western = 1252;

// A locale name: language[_territory][.codeset][@modifier].
unsigned codepageoflocale(std::string_view locale)
{
    // For sr_RS@latin the language is sr and the modifier is latin, giving 1250. For zh_TW.UTF-8
    // the territory is TW, the bytes between the underscore and the dot, giving 950.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const std::size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? "" : locale.substr(at + 1);
    const std::size_t underscore = locale.find('_');
    // With no dot or @ after the underscore, the length is huge and substr stops at the end of the
    // name.
    const std::string_view territory =
        underscore == std::string_view::npos
            ? ""
            : locale.substr(underscore + 1,
                            locale.find_first_of(".@", underscore) - underscore - 1);
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? traditionalchinese
                                                                           : simplifiedchinese;
    if (language == "sr" && modifier == "latin")
        return serbianlatin;
    for (const LanguageCodePage& entry : languagecodepages)
        if (entry.language == language)
            return entry.codepage;
    // Languages not in the table, such as C or POSIX, fall to 1252.
    return western;
}

} // namespace

namespace systemcodepage {

unsigned findusercodepage()
{
    // The variables in the order the C library gives them weight for the character type.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable is passed over, as an unset one is.
        if (value && *value)
            return codepageoflocale(value);
    }
    return western;
}

std::bitset<256> leadbytes(unsigned codepage)
{
    std::bitset<256> lead;
    const ScopedIconv converter = openconverter("UTF-32LE", iconvname(codepage).c_str());
    // A code page iconv cannot open has no lead bytes.
    if (!converter)
        return lead;
    for (unsigned byte = 0; byte < lead.size(); ++byte) {
        bool incomplete = false;
        decodeone(converter.get(), std::string(1, static_cast<char>(byte)), &incomplete);
        // A byte that iconv reports as the start of an incomplete sequence (EINVAL) begins a pair.
        // Any other byte, valid or not, stands alone.
        lead[byte] = incomplete;
    }
    return lead;
}

ByteTable decodetable(unsigned codepage, std::optional<unsigned char> lead)
{
    ByteTable table;
    // Filled first, so a code page iconv cannot open reads as undefined throughout.
    table.fill(undefinedcharacter);
    const ScopedIconv converter = openconverter("UTF-32LE", iconvname(codepage).c_str());
    if (!converter)
        return table;
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        std::string bytes;
        if (lead)
            bytes += static_cast<char>(*lead);
        bytes += static_cast<char>(byte);
        // With a lead, the pair is tried as a whole. Bytes that do not make exactly one character
        // read as undefined.
        table[byte] = decodeone(converter.get(), bytes).value_or(undefinedcharacter);
    }
    return table;
}

std::optional<std::string> encode(unsigned codepage, std::string_view utf8)
{
    // Without //TRANSLIT glibc refuses a character the code page lacks instead of a look-alike.
    const ScopedIconv converter = openconverter(iconvname(codepage).c_str(), "UTF-8");
    if (!converter)
        return std::nullopt;
    std::string in(utf8);
    // No character takes more than two bytes in these code pages, nor fewer in UTF-8 than one.
    std::string out(2 * in.size(), '\0');
    char* inpos = in.data();
    std::size_t inleft = in.size();
    char* outpos = out.data();
    std::size_t outleft = out.size();
    // iconv returns how many characters it converted irreversibly, so any nonzero count is refused
    // too. The second call flushes a held-back letter or shift state into out.
    if (iconv(converter.get(), &inpos, &inleft, &outpos, &outleft) != 0 || inleft != 0 ||
        iconv(converter.get(), nullptr, nullptr, &outpos, &outleft) != 0)
        return std::nullopt;
    // Drops the room that was not written.
    out.resize(out.size() - outleft);
    return out;
}

} // namespace systemcodepage

} // namespace orlinde
