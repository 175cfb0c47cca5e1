#include "code_page.h"

#include <algorithm>
#include <memory>

namespace orlinde {

namespace {

constexpr std::array<unsigned, 14> knowncodepages = {
    874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
};
constexpr unsigned westerncodepage = 1252;

// Windows fills the bytes a code page leaves unassigned among 80 to 9F with the C1 control of the
// same value, where glibc defines nothing: no text was written with them, so both read them as
// undefined.
constexpr unsigned char firstc1 = 0x80;
constexpr unsigned char lastc1 = 0x9F;

unsigned known(unsigned number)
{
    return std::ranges::find(knowncodepages, number) != knowncodepages.end() ? number
                                                                             : westerncodepage;
}

} // namespace

unsigned usercodepage()
{
    static const unsigned found = systemcodepage::findusercodepage();
    return found;
}

// Built the first time a byte that is not UTF-8 is met, and kept for the process: the reader
// only looks bytes up. A code page of two bytes builds the table of a lead byte when text first
// uses it. The verse store runs on one thread, the program's.
struct LegacyCodePage::Tables
{
    bool built = false;
    systemcodepage::ByteTable single{};
    std::bitset<256> lead;
    std::array<std::unique_ptr<const systemcodepage::ByteTable>, 256> pairs;
};

LegacyCodePage::LegacyCodePage(unsigned number) : number_(known(number))
{
    // Made when first asked for, so the program carries no room for them.
    static std::array<std::unique_ptr<Tables>, knowncodepages.size()> all;
    std::unique_ptr<Tables>& mine = all[static_cast<std::size_t>(
        std::ranges::find(knowncodepages, number_) - knowncodepages.begin())];
    if (!mine)
        mine = std::make_unique<Tables>();
    tables_ = mine.get();
}

unsigned LegacyCodePage::number() const
{
    return number_;
}

const LegacyCodePage::Tables& LegacyCodePage::tables() const
{
    if (!tables_->built) {
        tables_->built = true;
        tables_->lead = systemcodepage::leadbytes(number_);
        tables_->single = systemcodepage::decodetable(number_, std::nullopt);
        for (unsigned byte = 0; byte < tables_->single.size(); ++byte) {
            const bool c1 = byte >= firstc1 && byte <= lastc1 && tables_->single[byte] == byte;
            if (c1 || tables_->lead[byte])
                tables_->single[byte] = undefinedcharacter;
        }
    }
    return *tables_;
}

bool LegacyCodePage::leadbyte(unsigned char byte) const
{
    return tables().lead[byte];
}

char32_t LegacyCodePage::decode(unsigned char byte) const
{
    return tables().single[byte];
}

char32_t LegacyCodePage::decode(unsigned char lead, unsigned char trail) const
{
    if (!leadbyte(lead))
        return undefinedcharacter;
    if (!tables_->pairs[lead])
        tables_->pairs[lead] = std::make_unique<const systemcodepage::ByteTable>(
            systemcodepage::decodetable(number_, lead));
    return (*tables_->pairs[lead])[trail];
}

std::optional<std::string> LegacyCodePage::encode(std::string_view utf8) const
{
    return systemcodepage::encode(number_, utf8);
}

} // namespace orlinde
