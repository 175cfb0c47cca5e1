/*
 * Checks that remembering a file's long runs between passes never changes what the record reader
 * returns, and that later passes read no more than a bounded amount per request. readpass drives a
 * RecordReader over a counting source and can share one Known, holding runs and text checkpoints,
 * across passes over the same bytes. A first pass with nothing remembered gives the records every
 * remembered pass must match. Fixed three-megabyte shapes are tried in three encodings, and a
 * seeded random test mixes run lengths near the remembered threshold.
 */
#include "memory_source.h"
#include "record_reader.h"
#include "text_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using orlinde::ByteOrder;
using orlinde::KnownRuns;
using orlinde::RecordReader;
using orlinde::TextSource;

// Counts what the reader takes from the file.
class CountingSource : public MemorySource
{
public:
    using MemorySource::MemorySource;
    // Adds what the base read returns, so taken counts bytes delivered, not bytes asked for.
    std::size_t read(char* buffer, std::size_t size) override
    {
        const std::size_t count = MemorySource::read(buffer, size);
        taken += count;
        return count;
    }
    std::uint64_t taken = 0;
};

// What one pass through the file's records read, and the most one request took from the file.
struct Pass
{
    std::vector<std::string> records;
    std::uint64_t mosttaken = 0;
};

// What the program keeps between passes through one unchanged file.
struct Known
{
    KnownRuns runs;
    TextSource::Checkpoints positions;
};

// With known null, both source and reader get null and nothing carries over between passes.
Pass readpass(const std::string& bytes, std::size_t chunk, Known* known)
{
    CountingSource file(bytes, chunk);
    TextSource text(file, known ? &known->positions : nullptr);
    RecordReader reader(text, orlinde::LegacyCodePage(1252), known ? &known->runs : nullptr);
    Pass pass;
    for (;;) {
        const std::uint64_t before = file.taken;
        // before is taken ahead of atend, so whatever atend itself reads is also counted,
        // including on the last loop, which measures and then returns.
        const bool atend = reader.atend();
        if (!atend)
            pass.records.push_back(reader.readnext());
        pass.mosttaken = std::max(pass.mosttaken, file.taken - before);
        if (atend)
            return pass;
    }
}

enum class Encoding { bytes, utf16le, utf16be };

std::string encoded(const std::string& utf8, Encoding encoding)
{
    switch (encoding) {
    case Encoding::bytes:
        return utf8;
    case Encoding::utf16le:
        return "\xFF\xFE" + orlinde::toutf16(utf8, ByteOrder::little);
    case Encoding::utf16be:
        return "\xFE\xFF" + orlinde::toutf16(utf8, ByteOrder::big);
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// 3 MiB is three times requestbound (16 × 64 KiB = 1 MiB), so a later pass that read a whole run
// in one request would fail the bound.
constexpr std::size_t longrun = 3 * 1024 * 1024;
// What a request may read once the file's long runs are known: what a verse shows of a line,
// and a few of the reader's 64 KiB buffers around it; twice that in UTF-16.
constexpr std::uint64_t requestbound = 16 * 64 * 1024;

// Appends until the length is no longer below size, so the result can be up to two bytes longer
// than size.
std::string blanklines(std::size_t size)
{
    std::string lines;
    while (lines.size() < size)
        lines += lines.size() % 3 ? "\r\n" : " \t\n";
    return lines;
}

struct Shape
{
    const char* name;
    std::string file;
};

// Lets gtest print a parameter by its name instead of its three-megabyte file.
void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

std::vector<Shape> shapes()
{
    const std::string line(longrun, 'x');
    std::string shortlines;
    // Builds short lines past eight times quotereach, so the unclosed quote spans well beyond it.
    while (shortlines.size() < 8 * RecordReader::quotereach)
        shortlines += "line\r\n";
    return {
        {"blank_run", "\"first\"\r\n" + blanklines(longrun) + "\"after\"\r\n"},
        {"blank_run_to_the_end", "\"only\"\r\n" + blanklines(longrun)},
        {"one_line", "first\r\n" + line + "\r\nafter\r\n"},
        {"quoted_line_closed_early", "\"abc\" " + line + "\r\nafter\r\n"},
        {"quoted_line_closed_late", "\"" + line + "\" tail\r\nafter\r\n"},
        {"line_of_spaces_then_text", std::string(longrun, ' ') + "x\r\nafter\r\n"},
        {"long_line_closing_a_verse", "\"open\r\n" + line + "\"\r\nafter\r\n"},
        {"quote_that_never_closes", "\"open\r\n" + shortlines + "after\r\n"},
    };
}

class LongRuns : public testing::TestWithParam<std::tuple<Shape, Encoding>>
{
};

// Later passes go past what the first found, and read what it read.
TEST_P(LongRuns, AreReadOnceAndThenGonePast)
{
    const auto& [shape, encoding] = GetParam();
    const std::string file = encoded(shape.file, encoding);
    const Pass unknown = readpass(file, 1 << 20, nullptr);
    Known known;
    // This pass fills known; its records must match, but its mosttaken is not bounded, since
    // nothing was known when it read.
    const Pass first = readpass(file, 1 << 20, &known);
    EXPECT_EQ(first.records, unknown.records);
    // The second and third passes use what the first remembered, and each must stay within
    // requestbound.
    for (int again = 0; again < 2; ++again) {
        const Pass later = readpass(file, 1 << 20, &known);
        EXPECT_EQ(later.records, unknown.records);
        EXPECT_LE(later.mosttaken, requestbound) << "pass " << again + 2;
    }
}

std::string casename(const testing::TestParamInfo<std::tuple<Shape, Encoding>>& info)
{
    // Ordered as the Encoding enumerators, because the enum's value indexes this array.
    static const char* const encodings[] = {"bytes", "utf16le", "utf16be"};
    return std::string(std::get<0>(info.param).name) + "_" +
           encodings[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(ThreeMegabytes, LongRuns,
                         testing::Combine(testing::ValuesIn(shapes()),
                                          testing::Values(Encoding::bytes, Encoding::utf16le,
                                                          Encoding::utf16be)),
                         casename);

// A random file of short records, blank runs, long lines with quotes here and there, verses over
// several lines and lines that start with many blanks, some runs just under and over what is
// remembered.
std::string randomfile(std::mt19937& random)
{
    const auto below = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    const auto runlength = [&] {
        // Lengths two under and at shortest, three past maxtextbytes, and three times shortest,
        // each plus 0 to 4; otherwise any length below 300000.
        const std::size_t around[] = {KnownRuns::shortest - 2, KnownRuns::shortest,
                                      RecordReader::maxtextbytes + 3, 3 * KnownRuns::shortest};
        return below(2) ? around[below(std::size(around))] + below(5) : below(300000);
    };
    const auto longline = [&] {
        std::string line(runlength(), 'w');
        // Zero to two quotes at random places; two may land on the same place.
        for (std::size_t quotes = below(3); quotes > 0 && !line.empty(); --quotes)
            line[below(line.size())] = '"';
        return line;
    };
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string file;
    for (std::size_t pieces = 1 + below(12); pieces > 0; --pieces) {
        switch (below(6)) {
        case 0:
            file += "\"verse " + std::to_string(below(100)) + "\"";
            break;
        case 1:
            file += blanklines(runlength());
            break;
        case 2:
            file += longline();
            break;
        case 3:
            file += "\"" + longline();
            break;
        case 4:
            file += "\"opens\r\n" + std::string(below(2) ? 0 : runlength(), 'c') + ends[below(3)] +
                    longline();
            break;
        case 5:
            file += std::string(runlength(), below(2) ? ' ' : '\t') + "text";
            break;
        }
        file += ends[below(3)];
    }
    if (below(2))
        file.resize(file.size() - below(std::min<std::size_t>(file.size(), 3)));
    return file;
}

TEST(LongRunsAnywhere, NeverChangeWhatIsRead)
{
    // A fixed seed makes every trial's file and chunk size repeat from run to run.
    std::mt19937 random(20261214);
    for (int trial = 0; trial < 80; ++trial) {
        // Trials 3, 7, 11 and so on are UTF-16LE; the rest are plain bytes.
        const Encoding encoding = trial % 4 == 3 ? Encoding::utf16le : Encoding::bytes;
        const std::string file = encoded(randomfile(random), encoding);
        // A power of two from 1 KiB to 1 MiB.
        const std::size_t chunk = std::size_t(1) << std::uniform_int_distribution(10, 20)(random);
        const Pass unknown = readpass(file, chunk, nullptr);
        Known known;
        for (int pass = 0; pass < 3; ++pass)
            ASSERT_EQ(readpass(file, chunk, &known).records, unknown.records)
                << "trial " << trial << ", pass " << pass + 1;
    }
}

} // namespace
