// Whatever another program leaves at the verse file's name, the verse source answers with a
// verse, with not-found, or with one clear error, and leaves the file as it found it.

#include "record_reader.h"
#include "utf8_check.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using orlinde::RecordReader;
using orlinde::VerseFileError;

namespace {

using HostileFiles = VerseFolder;

// Puts hostile content at the verse file's name and checks that the verse source answers with a
// verse, with not-found or with one error, and leaves the file as it was. The content is random
// binary bytes, hundred-megabyte lines, sixteen-megabyte runs, a file emptied mid-read, things
// that are not regular files, and a file whose reads fail. Each test writes through VerseFolder's
// `writebytes`, expects `open()` to return an empty error code, then clicks with `nextverse`. Read
// cost is measured from the system's per-process read count, and the test is skipped where the
// system does not report it.
std::string binarybytes()
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20261213);
    std::string bytes(256 * 1024, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random() % 4 == 0 ? 0 : random());
    return bytes;
}

TEST_F(HostileFiles, BinaryFileYieldsReadableTextAndKeepsCycling)
{
    const std::string bytes = binarybytes();
    writebytes(file, bytes);
    ASSERT_FALSE(verses.open());
    std::vector<std::string> records;
    // Reads one full pass through the file.
    while (!verses.atend()) {
        records.push_back(verses.readnext());
        ASSERT_TRUE(validutf8(records.back()));
        ASSERT_LE(records.back().size(), RecordReader::maxtextbytes);
        // More records than bytes would mean the reader yields records without moving on, so this
        // bounds the loop.
        ASSERT_LE(records.size(), bytes.size());
    }
    ASSERT_FALSE(records.empty());
    // After a full pass the cycle wraps to the first record; a single-record file yields that
    // record twice.
    EXPECT_EQ(verses.nextverse(), records.front());
    EXPECT_EQ(verses.nextverse(), records.size() > 1 ? records[1] : records[0]);
    EXPECT_EQ(readbytes(file), bytes);
}

class HugeLines : public HostileFiles, public testing::WithParamInterface<const char*>
{
};

TEST_P(HugeLines, AreCutToTheCapAndReadingGoesOn)
{
    // The parameter is either nothing or an opening quote that never closes.
    const std::string bytes = GetParam() + std::string(100 * 1024 * 1024, 'x') + "\r\nnext\r\n";
    writebytes(file, bytes);
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(verses.nextverse(), std::string(RecordReader::maxtextbytes, 'x'));
    // In both cases the cap ends the record without swallowing the following line.
    EXPECT_EQ(verses.nextverse(), "next");
    // The third click wraps back to the huge line, which is capped again.
    EXPECT_EQ(verses.nextverse()->size(), RecordReader::maxtextbytes);
    EXPECT_EQ(fs::file_size(file), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(OneHundredMegabytes, HugeLines, testing::Values("", "\""),
                         [](const auto& info) {
                             return std::string(*info.param ? "quote_never_closes" : "no_quotes");
                         });

// What this process has read so far, in bytes, as the system counts it; none where the system
// does not say.
std::optional<std::uint64_t> bytesread()
{
    // Without this file the stream fails, the loop never runs, and the result is nullopt.
    std::ifstream counts("/proc/self/io");
    std::string name;
    std::uint64_t count = 0;
    while (counts >> name >> count)
        if (name == "rchar:")
            return count;
    return std::nullopt;
}

struct RunsFile
{
    const char* name;
    std::string bytes;
    std::size_t records;
};

// Makes gtest print only the case's name on failure, not its sixteen megabytes.
void PrintTo(const RunsFile& file, std::ostream* out)
{
    *out << file.name;
}

constexpr std::size_t sixteenmegabytes = 16 * 1024 * 1024;

std::string blanklines(std::size_t size)
{
    std::string lines;
    // Grows in six-byte steps, so it can exceed `size` by up to five bytes: for 16777216 it stops
    // at 2796203 steps, which is 16777218 bytes.
    while (lines.size() < size)
        lines += " \t\r\n\r\n";
    return lines;
}

class LongRunsInTheFile : public HostileFiles, public testing::WithParamInterface<RunsFile>
{
};

// Once a pass through the file has gone over them, a run of blank lines or a line of many
// megabytes costs a click no more than what a verse shows and a few reads.
TEST_P(LongRunsInTheFile, CostAClickABoundedReadAfterTheFirstPass)
{
    if (!bytesread())
        GTEST_SKIP() << "the system does not count this process's reads here";
    writebytes(file, GetParam().bytes);
    ASSERT_FALSE(verses.open());
    const std::size_t records = GetParam().records;
    // The first pass goes over the runs once before anything is measured.
    for (std::size_t click = 0; click < records; ++click)
        ASSERT_TRUE(verses.nextverse());
    // The bound is 1048576 bytes per click.
    constexpr std::uint64_t clickbound = 16 * 64 * 1024;
    std::vector<std::string> again;
    for (std::size_t click = 0; click < 2 * records; ++click) {
        const std::uint64_t before = *bytesread();
        again.push_back(verses.nextverse().value_or("(none)"));
        EXPECT_LE(*bytesread() - before, clickbound) << "click " << records + click + 1;
    }
    // The cycle repeats every `records` clicks, so with 2 records the clicks read first, after,
    // first, after.
    EXPECT_EQ(again.front(), again[records]);
    EXPECT_EQ(again.back(), "after");
}

INSTANTIATE_TEST_SUITE_P(
    SixteenMegabytes, LongRunsInTheFile,
    testing::Values(RunsFile{"blank_lines",
                             "\"first\"\r\n" + blanklines(sixteenmegabytes) + "\"after\"\r\n", 2},
                    RunsFile{"one_line",
                             "first\r\n" + std::string(sixteenmegabytes, 'x') + "\r\nafter\r\n",
                             3}),
    [](const auto& info) { return std::string(info.param.name); });

// What a pass found is the file's as it was: a verse written into a run it went over is shown.
TEST_F(HostileFiles, VerseWrittenIntoAKnownRunIsShown)
{
    const std::string before = "\"first\"\r\n" + blanklines(sixteenmegabytes) + "\"after\"\r\n";
    writebytes(file, before);
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(verses.nextverse(), "first");
    EXPECT_EQ(verses.nextverse(), "after");
    EXPECT_EQ(verses.nextverse(), "first");
    std::string after = before;
    const std::string inside = "\"inside\"\r\n";
    // Overwrites bytes in the middle of the blank run without changing the file's size, so only
    // its content tells of the change.
    after.replace(sixteenmegabytes / 2, inside.size(), inside);
    writebytes(file, after);
    // The cycle had wrapped, so the next click starts again at the top.
    EXPECT_EQ(verses.nextverse(), "first");
    EXPECT_EQ(verses.nextverse(), "inside");
    EXPECT_EQ(verses.nextverse(), "after");
}

TEST_F(HostileFiles, FileEmptiedWhileReadingIsNotFoundAtOnce)
{
    writebytes(file, "\"a\"\r\n\"b\"\r\n\"c\"\r\n");
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(verses.nextverse(), "a");
    fs::resize_file(file, 0);
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    // Reading the emptied file did not write to it.
    EXPECT_EQ(fs::file_size(file), 0u);
}

#ifndef _WIN32
// What stands at the verse file's name in each case, made by the test.
struct NotAFile
{
    const char* name;
    void (*make)(const fs::path& at);
    // An empty value means `open` should report `not_a_regular_file`.
    std::errc reason;
};

void makefolder(const fs::path& at)
{
    fs::create_directory(at);
}
void makefifo(const fs::path& at)
{
    ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
}
void makesocket(const fs::path& at)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for the terminating NUL, which the zeroed address already
    // holds.
    ASSERT_LT(at.native().size(), sizeof address.sun_path);
    at.native().copy(address.sun_path, at.native().size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The socket file stays at the path after the descriptor is closed.
    close(fd);
}
void linktozero(const fs::path& at)
{
    fs::create_symlink("/dev/zero", at);
}
void linktourandom(const fs::path& at)
{
    fs::create_symlink("/dev/urandom", at);
}

class NotARegularFile : public HostileFiles, public testing::WithParamInterface<NotAFile>
{
};

TEST_P(NotARegularFile, IsNeverOpenedAndStaysAsItWas)
{
    GetParam().make(file);
    // Uses `symlink_status` so a link is compared as a link, not as its target.
    const fs::file_type before = fs::symlink_status(file).type();
    const std::error_code error = verses.open();
    EXPECT_EQ(error, GetParam().reason == std::errc{}
                         ? std::error_code(orlinde::versefile_errc::not_a_regular_file)
                         : std::make_error_code(GetParam().reason));
    EXPECT_FALSE(verses.isopen());
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    EXPECT_EQ(fs::symlink_status(file).type(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile,
                         testing::Values(NotAFile{"folder", makefolder, std::errc::is_a_directory},
                                         NotAFile{"fifo", makefifo, std::errc{}},
                                         NotAFile{"socket", makesocket, std::errc{}},
                                         NotAFile{"link_to_dev_zero", linktozero, std::errc{}},
                                         NotAFile{"link_to_dev_urandom", linktourandom,
                                                  std::errc{}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileFiles, FileThatFailsOnReadIsReportedAndLeftAlone)
{
    // Opens as a regular file, then every read fails with EIO, even for root.
    fs::create_symlink("/proc/self/mem", file);
    // Opening succeeds; only the first read fails.
    ASSERT_FALSE(verses.open());
    try {
        verses.nextverse();
        // Reached only when no exception was thrown.
        FAIL() << "a failed read went unreported";
    } catch (const VerseFileError& e) {
        EXPECT_EQ(e.reason(), std::errc::io_error);
        EXPECT_EQ(std::string(e.what()),
                  "Could not read \"" + file.string() + "\": " + e.reason().message());
    }
    // The link still points where it did.
    EXPECT_EQ(fs::read_symlink(file), "/proc/self/mem");
}
#endif

} // namespace
