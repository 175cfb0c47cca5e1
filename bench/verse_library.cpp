/*
 * Writes deterministic verse files for the benchmarks. A fixed-seed splitmix64 generator drives
 * verse(), which joins a book, a chapter:verse reference and random words up to a skewed length.
 * Indices 50, 151, … mix in non-ASCII words, and indices 500, 1497, … span two lines.
 * writeverselibrary stores each verse as a record, in UTF-8 or in UTF-16 with a byte-order mark;
 * writeunquotedlines writes plain CRLF lines.
 */
#include "verse_library.h"

#include "text_source.h"

#include "verse_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast, and the same sequence everywhere.
class Random
{
public:
    // Adds a fixed odd increment to the state and mixes the sum, so the sequence depends only on
    // the seed.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    // Keeps the top 53 bits, so the result lies in [0, 1) and never reaches 1.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

private:
    std::uint64_t state_ = 20261213;
};

constexpr std::array<std::string_view, 16> books = {
    "Genesis", "Exodus", "Psalm", "Proverbs", "Isaiah", "Jeremiah", "Daniel", "Matthew",
    "Mark",    "Luke",   "John",  "Acts",     "Romans", "James",    "1 John", "Revelation",
};

constexpr std::array<std::string_view, 48> words = {
    "and",  "the",   "Lord",     "shall",  "pray",     "unto",  "you",    "in",
    "his",  "name",  "ask",      "seek",   "find",     "heart", "spirit", "faith",
    "hope", "love",  "mercy",    "grace",  "peace",    "be",    "with",   "all",
    "who",  "call",  "upon",     "him",    "hear",     "their", "voice",  "answer",
    "day",  "night", "morning",  "wait",   "strength", "give",  "thanks", "always",
    "keep", "watch", "knocking", "opened", "received", "joy",   "full",   "word",
};

// Some collectors' verses are in other languages.
constexpr std::array<std::string_view, 6> otherwords = {
    "Se\xC3\xB1or",
    "or\xC3\xA1",
    "fr\xC3\xA8res",
    "\xE1\xBC\x80\xCE\xB3\xCE\xAC\xCF\x80\xCE\xB7",
    "\xD0\xBC\xD0\xBE\xD0\xBB\xD0\xB8\xD1\x82\xD0\xB2\xD0\xB0",
    "Gebet",
};

std::string verse(Random& random, std::uint32_t index)
{
    std::string text(books[random.below(books.size())]);
    // Chapter 1 to 150 and verse 1 to 40, as in "Psalm 23:4", followed by two spaces.
    text +=
        ' ' + std::to_string(1 + random.below(150)) + ':' + std::to_string(1 + random.below(40));
    text += "  ";
    // Lengths lean to the short end, as real verses do: 60 to 250, about 140 on average.
    const auto length = static_cast<std::size_t>(60 + 190 * std::pow(random.unit(), 1.3));
    const bool foreign = index % 101 == 50; // the first verse is a plain one, like the defaults
    const bool twolines = index % 997 == 500;
    while (text.size() < length) {
        // The newline goes in once, at the first word boundary past half the length; the find
        // keeps it to one.
        if (twolines && text.size() > length / 2 && text.find('\n') == std::string::npos)
            text += '\n';
        else if (text.back() != ' ')
            text += ' ';
        text += foreign && random.below(3) == 0 ? otherwords[random.below(otherwords.size())]
                                                : words[random.below(words.size())];
    }
    // The loop overshoots by up to one word, so the text is cut to exactly `length` bytes first.
    text.resize(length);
    // Never end inside a character, nor on a space.
    while (static_cast<unsigned char>(text.back()) >= 0x80 || text.back() == ' ' ||
           text.back() == '\n')
        text.pop_back();
    // The trimming cannot empty the text, because the book name at its start ends in an ASCII
    // letter.
    text += '.';
    return text;
}

} // namespace

void writeverselibrary(const std::filesystem::path& file, std::uint32_t records,
                       LibraryEncoding encoding)
{
    std::ofstream out(file, std::ios::binary);
    // Written before any record, so readers see the byte-order mark first.
    if (encoding == LibraryEncoding::utf16)
        out << "\xFF\xFE";
    Random random;
    for (std::uint32_t i = 0; i < records; ++i) {
        // Each verse becomes one record through encoderecord, and in UTF-16 the whole record is
        // converted.
        const std::string record = orlinde::encoderecord(verse(random, i));
        out << (encoding == LibraryEncoding::utf16
                    ? orlinde::toutf16(record, orlinde::ByteOrder::little)
                    : record);
    }
    if (!out)
        throw std::runtime_error("could not write " + file.string());
}

void writeunquotedlines(const std::filesystem::path& file, std::uint32_t records)
{
    std::ofstream out(file, std::ios::binary);
    Random random;
    for (std::uint32_t i = 0; i < records; ++i) {
        std::string line = verse(random, i);
        // Joins a two-line verse with a space, so that each verse stays on one CRLF line.
        std::replace(line.begin(), line.end(), '\n', ' ');
        out << line << "\r\n";
    }
    if (!out)
        throw std::runtime_error("could not write " + file.string());
}
