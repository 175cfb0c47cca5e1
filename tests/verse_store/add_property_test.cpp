// An Add to any file: random files of every shape the reader takes and random verses, each read
// before the Add and after it. Every earlier record reads as it did, and the new one as it was
// typed (a letter perhaps as its base and marks, where the file's code page holds it so); only a
// last verse whose closing quote never came, and that a quote at the end still reaches, is closed
// at the end and takes in the lines after its opening line.
//   add_property_test [TRIALS [SEED]]

#include "canonical.h"
#include "memory_source.h"
#include "text_source.h"
#include "utf8_path.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Set by main from the command line. Trial t uses seed firstseed + t, so a reported seed s reruns
// alone with TRIALS 1 and SEED s.
int trials = 100'000;
unsigned firstseed = 20261214;

using orlinde::ByteOrder;
using orlinde::RecordReader;

struct Reading
{
    std::vector<std::string> records;
    std::optional<std::size_t> open; // the record the end of the file left open
};

// Reads the whole file through the same TextSource and RecordReader the program uses, taking
// pieces as large as the reader's longest text.
Reading readall(const std::string& bytes, const orlinde::LegacyCodePage& codepage)
{
    MemorySource memory(bytes, RecordReader::maxtextbytes);
    orlinde::TextSource text(memory);
    RecordReader reader(text, codepage);
    Reading reading;
    while (!reader.atend()) {
        reading.records.push_back(reader.readnext());
        // leftopen() is checked after each readnext, and open is set only once, so it marks the
        // first record after which leftopen() held.
        if (reader.leftopen() && !reading.open)
            reading.open = reading.records.size() - 1;
    }
    return reading;
}

// Every random choice comes from one mt19937 seeded per trial, so a trial's file, code page and
// verse follow from its seed alone. Because each draw shifts all the later ones, adding or
// reordering a call changes every following trial.
class Maker
{
public:
    explicit Maker(unsigned seed) : random_(seed) {}

    // Uniform over 0 to n-1, so n must be at least 1. For example, chance(60) holds for the 60
    // values 0 to 59 of below(100).
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }

    std::string words(int most)
    {
        // Mixes plain words, punctuation that could pass for separators, runs of blanks, a tab, a
        // single quote, and UTF-8 sequences of two, three and four bytes. That way a character can
        // fall across any piece boundary.
        static const char* const pieces[] = {"Pray",
                                             "without",
                                             "ceasing",
                                             "Psalm 23:1",
                                             ",",
                                             ";",
                                             ":",
                                             "  ",
                                             "\t",
                                             "'",
                                             "caf\xC3\xA9",
                                             "\xCE\xA9",
                                             "\xE4\xB8\xAD",
                                             "\xF0\x9F\x99\x8F",
                                             "Ti\xE1\xBA\xBFng"};
        std::string text;
        // Gives between 1 and most pieces. Each is followed by a space 60 times in 100, so pieces
        // also run together.
        for (int i = below(most) + 1; i > 0; --i)
            text += std::string(pieces[below(std::size(pieces))]) + (chance(60) ? " " : "");
        return text;
    }

    std::string legacybytes()
    {
        std::string bytes;
        // Gives one to six random bytes from 0x80 to 0xFF, which the chosen code page must map
        // however it can.
        for (int i = below(6) + 1; i > 0; --i)
            bytes += static_cast<char>(0x80 + below(0x80));
        return bytes;
    }

    std::string lineend()
    {
        // CR LF is listed twice, so it comes half the time, and LF and CR a quarter each.
        static const char* const ends[] = {"\r\n", "\r\n", "\n", "\r"};
        return ends[below(std::size(ends))];
    }

    // One line of a hand-edited file, without its line end.
    std::string line(bool legacy)
    {
        const std::string text = legacy && chance(50) ? words(3) + legacybytes() : words(6);
        // Out of the 11 cases, cases 0 to 2 give a properly quoted line. Each of cases 3 to 8
        // gives one malformed or blank form, and cases 9 and 10 give plain unquoted text.
        switch (below(11)) {
        case 0:
        case 1:
        case 2:
            return "\"" + text + "\"";
        case 3:
            return "\"" + text;
        case 4:
            return text + "\"";
        case 5:
            return text + " \"" + words(2);
        case 6:
            return "\"" + text + "\" " + words(2);
        case 7:
            return chance(50) ? "  \t" : "";
        case 8:
            // One time in ten this unquoted, perhaps indented, line ends in a NUL byte.
            return std::string(chance(50) ? "" : "  ") + text +
                   (chance(10) ? std::string(1, '\0') : "");
        default:
            return text;
        }
    }

    // Lines without a quote, `size` bytes or a little more: further than a quote reaches.
    std::string plainrun(std::size_t size)
    {
        std::string run;
        // The lines are numbered so each is distinct. The loop stops once size is reached, so the
        // run goes past it by less than one line.
        for (int i = 0; run.size() < size; ++i)
            run += "line " + std::to_string(i) + " of a long run" + lineend();
        return run;
    }

    std::string text(bool legacy)
    {
        std::string text;
        // below(12) may be 0, which gives an empty file. Each piece is, at 1 in 600 apiece, a
        // quote-free run, a single line longer than quotereach, or an opening quote followed by up
        // to three quotereach of plain lines. Otherwise the piece is one ordinary line.
        for (int i = below(12); i > 0; --i) {
            const int kind = below(600);
            if (kind == 0)
                text +=
                    plainrun(RecordReader::quotereach / 2 + below(RecordReader::quotereach * 2));
            else if (kind == 1)
                text += std::string(RecordReader::quotereach + below(1000), 'x') + lineend();
            else if (kind == 2)
                text += "\"open far back" + lineend() +
                        plainrun(static_cast<std::size_t>(below(3 * RecordReader::quotereach)));
            else
                text += line(legacy) + lineend();
        }
        // Every piece ends in a line end, so this drops the last one: two bytes for CR LF, one for
        // LF or CR.
        if (chance(30) && !text.empty())
            text.resize(text.size() - (text.ends_with("\r\n") ? 2 : 1));
        return text;
    }

    std::string verse()
    {
        // Two verses in a hundred are one byte longer than the reader gives back, which exercises
        // the cut asreadback expects.
        if (chance(2))
            return std::string(RecordReader::maxtextbytes + 1, 'v');
        // Cases 0 to 6 give an empty verse, only spaces, a tab, line breaks inside the verse, a
        // three-byte UTF-8 sequence between words, a lone CR, and an embedded NUL. The other three
        // in ten are plain words.
        switch (below(10)) {
        case 0:
            return "";
        case 1:
            return std::string(static_cast<std::size_t>(below(4) + 1), ' ');
        case 2:
            return "\t";
        case 3:
            return words(3) + lineend() + words(3) + (chance(30) ? lineend() : "");
        case 4:
            return words(2) + "\xE2\x80\xA8" + words(2);
        case 5:
            return words(2) + "\r" + words(2);
        case 6:
            return words(2) + std::string(1, '\0') + words(1);
        default:
            return words(8);
        }
    }

private:
    std::mt19937 random_;
};

// Drawn uniformly by below(7) in this order. Only legacy lets line() add raw high bytes.
enum class Shape { utf8, utf8mark, utf16little, utf16big, utf16littlemark, utf16bigmark, legacy };

// UTF-8 and legacy keep the text's bytes, and the marked forms put a byte order mark first. The
// unmarked UTF-16 forms put a quoted a line before the text.
std::string stored(const std::string& text, Shape shape, Maker& maker)
{
    std::string bytes;
    switch (shape) {
    case Shape::utf8:
    case Shape::legacy:
        return text;
    case Shape::utf8mark:
        return "\xEF\xBB\xBF" + text;
    case Shape::utf16little:
        bytes = orlinde::toutf16("\"a\"\r\n" + text, ByteOrder::little);
        break;
    case Shape::utf16big:
        bytes = orlinde::toutf16("\"a\"\r\n" + text, ByteOrder::big);
        break;
    case Shape::utf16littlemark:
        bytes = "\xFF\xFE" + orlinde::toutf16(text, ByteOrder::little);
        break;
    case Shape::utf16bigmark:
        bytes = "\xFE\xFF" + orlinde::toutf16(text, ByteOrder::big);
        break;
    }
    // One UTF-16 file in ten gets one more random byte. This leaves an odd length, that is, half a
    // character at the end.
    if (maker.chance(10))
        bytes += static_cast<char>(maker.below(256));
    return bytes;
}

// The verse as the file holds it and the reader gives it back: CR LF between its lines, no NUL,
// cut to the longest verse shown without splitting a character.
std::string asreadback(const std::string& verse)
{
    std::string text = orlinde::withlineends(verse, "\r\n");
    if (text.size() > RecordReader::maxtextbytes) {
        std::size_t cut = RecordReader::maxtextbytes;
        // Steps back over continuation bytes so the cut lands on a lead byte. Say maxtextbytes
        // were 100 and a four-byte character started at 98: text[100] and text[99] are
        // continuations, cut becomes 98, and the character is dropped whole.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

std::filesystem::path quickfolder()
{
#ifndef _WIN32
    // The property is about bytes, not disks: memory-backed where there is such a folder.
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error))
        return "/dev/shm";
#endif
    return std::filesystem::temp_directory_path();
}

// Printable ASCII is shown as it is, while every other byte and the backslash are shown as \xHH,
// so a NUL, CR or high byte is visible. Output stops after 2000 bytes.
std::string shown(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes.substr(0, 2000)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\')
            out += c;
        else
            out += "\\x" + std::string(1, "0123456789ABCDEF"[u >> 4]) + "0123456789ABCDEF"[u & 15];
    }
    return out;
}

// Finds the first index where both lists have a record and the two differ. The result is empty
// when one list is a prefix of the other, since the counts are printed apart.
std::string firstdifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& found)
{
    for (std::size_t i = 0; i < std::min(expected.size(), found.size()); ++i)
        if (expected[i] != found[i])
            return "\nrecord " + std::to_string(i) + ": " + shown(expected[i]) +
                   "\nnow: " + shown(found[i]);
    return {};
}

// Each trial writes a fresh file, reads it from memory, appends through VerseSource as the program
// does, then reads the file's bytes back. The loop ends at the first mismatch, so a failure
// reports one seed.
TEST(AddToAnyFile, EveryEarlierRecordReadsAsBeforeAndTheNewOneAsTyped)
{
    std::random_device device;
    const std::filesystem::path folder =
        quickfolder() / ("orlinde-property-" + std::to_string(device()));
    std::filesystem::create_directory(folder);
    const std::filesystem::path path = folder / "prayerv.txt";
    static const unsigned codepages[] = {1252, 1251, 932, 1258};
    int mismatches = 0;
    for (int trial = 0; trial < trials && mismatches == 0; ++trial) {
        const unsigned seed = firstseed + static_cast<unsigned>(trial);
        Maker maker(seed);
        // The draws come in a fixed order: shape, code page, text, then verse.
        const auto shape = static_cast<Shape>(maker.below(7));
        const orlinde::LegacyCodePage codepage(codepages[maker.below(std::size(codepages))]);
        const std::string old = stored(maker.text(shape == Shape::legacy), shape, maker);
        const std::string verse = maker.verse();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << old;

        // Read from the bytes in memory, so the expectation does not depend on anything
        // VerseSource does to the file.
        const Reading before = readall(old, codepage);
        orlinde::VerseSource verses(utf8(path), codepage);
        verses.append(verse);
        std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
        std::ifstream(path, std::ios::binary)
            .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const Reading after = readall(bytes, codepage);

        std::vector<std::string> expected = before.records;
        // Big-endian, the other half of a character cut in two at the end can only make some
        // character of it, no longer U+FFFD: the last verse's last character changes.
        const bool bigendianhalf =
            (shape == Shape::utf16big || shape == Shape::utf16bigmark) && old.size() % 2 != 0;
        // The last record is taken from the later reading only when the file read as closed and
        // that record ended in the bytes EF BF BD. Every other record is still compared.
        if (bigendianhalf && !expected.empty() && expected.back().ends_with("\xEF\xBF\xBD") &&
            !before.open && after.records.size() >= expected.size())
            expected.back() = after.records[expected.size() - 1];
        // If the file ended inside an open quote, records from that one on are not compared. The
        // Add must then yield two records, the closed one and the new verse; otherwise exactly one
        // more. For example, with before {a, b} and open at 1, kept is 1, and after must hold
        // three records starting with a.
        const std::size_t kept = before.open.value_or(expected.size());
        const bool keptasread =
            after.records.size() == kept + (before.open ? 2 : 1) &&
            std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(kept),
                       after.records.begin());
        // The old bytes must remain the file's prefix, so the Add only appends. The last record
        // must match the verse as read back, as canonicallyequal judges.
        const bool ok = bytes.starts_with(old) && keptasread &&
                        orlinde::canonicallyequal(after.records.back(), asreadback(verse));
        if (!ok) {
            ++mismatches;
            // Prints the seed, the code page, the old file, the verse, the bytes the Add wrote
            // after the old ones, and the first differing record: enough to rerun and study the
            // case.
            ADD_FAILURE() << "seed " << seed << ", code page " << codepage.number()
                          << "\nfile: " << shown(old) << "\nverse: " << shown(verse) << "\nadded: "
                          << shown(
                                 std::string_view(bytes).substr(std::min(old.size(), bytes.size())))
                          << "\nrecords before " << before.records.size() << ", after "
                          << after.records.size() << firstdifference(expected, after.records)
                          << "\nlast: " << shown(after.records.back()) << "\nopen before: "
                          << (before.open ? static_cast<long>(*before.open) : -1L);
        }
    }
    // Reached even after a mismatch, since ADD_FAILURE lets the test carry on.
    std::filesystem::remove_all(folder);
    std::printf("%d trials, %d mismatches\n", trials, mismatches);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed gtest's own flags from argv, so argv[1] and argv[2] are
    // TRIALS and SEED. A TRIALS that is not a number gives 0 trials.
    if (argc > 1)
        trials = std::atoi(argv[1]);
    if (argc > 2)
        firstseed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    return RUN_ALL_TESTS();
}
