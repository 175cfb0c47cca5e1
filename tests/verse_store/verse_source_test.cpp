/*
 * Exercises the verse store end to end through the VerseFolder fixture: building the default file,
 * cycling through records, appending with quoting and CR LF line ends, and how open and append
 * report failures and what they leave on disk. Each test writes or copies bytes into the folder's
 * file, drives verses, and then checks both the file's bytes and what nextverse or readnext
 * return. Lock tests pass append a callback that is called each time it waits for the lock, and
 * use it to count waits or to change the file mid-wait. Tests outside Windows use a FIFO, a
 * symlink and a file size limit to force failures part-way through.
 */
#include "locked_by_another.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "file_size_limit.h"

#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using orlinde::defaultverses;
using orlinde::VerseFileError;
using orlinde::VerseSource;

namespace {

// Path of a named file in the test data folder that the build supplies through ORLINDE_TEST_DATA.
fs::path fixture(const char* name)
{
    return fs::path(ORLINDE_TEST_DATA) / name;
}

class VerseSourceTest : public VerseFolder
{
protected:
    // Asks for count verses in a row, writing <not found> wherever nextverse gives nothing, so
    // that a whole cycle can be compared as one vector.
    std::vector<std::string> requests(int count)
    {
        std::vector<std::string> outcomes;
        for (int i = 0; i < count; ++i)
            outcomes.push_back(verses.nextverse().value_or("<not found>"));
        return outcomes;
    }
};

TEST_F(VerseSourceTest, BuildsTheDefaultFileByteForByte)
{
    verses.builddefaults();
    EXPECT_EQ(readbytes(file), readbytes(fixture("default_prayerv.txt")));
    // Only prayerv.txt is left in the folder, so the build leaves no other file beside it.
    EXPECT_EQ(names(), std::vector<std::string>{"prayerv.txt"});
}

// The user may put their own file in place while the program says it is building one.
TEST_F(VerseSourceTest, BuildingKeepsWhateverTookTheName)
{
    writebytes(file, "\"mine\"\r\n\"also mine\"\r\n");
    verses.builddefaults();
    EXPECT_EQ(readbytes(file), "\"mine\"\r\n\"also mine\"\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"prayerv.txt"});
    fs::remove(file);
    // A directory at the name is kept as well: the build leaves it empty and adds nothing else to
    // the folder.
    fs::create_directory(file);
    verses.builddefaults();
    EXPECT_TRUE(fs::is_empty(file));
    EXPECT_EQ(names(), std::vector<std::string>{"prayerv.txt"});
}

#ifndef _WIN32 // Windows moves no file over one that is open
// A script holds the lock, moves a new file over the verse file, then lets go: the verse goes
// into the file that stands at the name, not into the one moved away.
TEST_F(VerseSourceTest, AnAddWaitingForTheLockWritesToTheFileAtTheNameWhenItGoesIn)
{
    writebytes(file, "\"old\"\r\n");
    // The lock is held in an optional so the wait callback can release it. The callback first
    // moves a new file over the name and then resets the lock, so the Add takes the lock on the
    // file that was moved in.
    std::optional<LockedByAnother> lock(std::in_place, file);
    ASSERT_TRUE(lock->locked());
    verses.append("added", [&](std::chrono::milliseconds) {
        // Once the lock is gone, the callback does nothing on any later wait.
        if (!lock)
            return;
        writebytes(folder / "saved", "\"new\"\r\n");
        fs::rename(folder / "saved", file);
        lock.reset();
    });
    EXPECT_EQ(readbytes(file), "\"new\"\r\n\"added\"\r\n");
}
#endif

TEST_F(VerseSourceTest, AnAddWaitsAWhileForAnotherProgramsLockThenSaysTheFileIsInUse)
{
    writebytes(file, "\"kept\"\r\n");
    int waits = 0;
    {
        const LockedByAnother lock(file);
        ASSERT_TRUE(lock.locked());
        try {
            // Here the callback only counts waits, and the lock is never let go inside the try, so
            // the Add must give up with in_use.
            verses.append("later", [&](std::chrono::milliseconds) { ++waits; });
            FAIL() << "the Add went past another program's lock";
        } catch (const VerseFileError& e) {
            EXPECT_EQ(e.reason(), orlinde::versefile_errc::in_use);
            EXPECT_NE(std::string(e.what()).find("in use by another program"), std::string::npos);
        }
    }
    // At least one wait happened before the Add gave up, and the file was left untouched.
    EXPECT_GT(waits, 0);
    EXPECT_EQ(readbytes(file), "\"kept\"\r\n");
    // Once it is let go, the Add goes in.
    verses.append("later", [&](std::chrono::milliseconds) { ++waits; });
    EXPECT_EQ(readbytes(file), "\"kept\"\r\n\"later\"\r\n");
}

TEST_F(VerseSourceTest, CyclesThroughTheDefaultFile)
{
    verses.builddefaults();
    ASSERT_FALSE(verses.open());
    // Seven requests over five defaults, so the sixth and seventh wrap around to the first two.
    EXPECT_EQ(requests(7), (std::vector<std::string>{
                               std::string(defaultverses[0]), std::string(defaultverses[1]),
                               std::string(defaultverses[2]), std::string(defaultverses[3]),
                               std::string(defaultverses[4]), std::string(defaultverses[0]),
                               std::string(defaultverses[1])}));
}

TEST_F(VerseSourceTest, OneRecordComesBackOnEveryRequest)
{
    writebytes(file, "\"only\"\r\n");
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(requests(3), (std::vector<std::string>{"only", "only", "only"}));
}

TEST_F(VerseSourceTest, EmptyFileIsNotFoundOnEveryRequestAndStaysEmpty)
{
    writebytes(file, "");
    ASSERT_FALSE(verses.open());
    // An empty file yields nothing on each request, yet it stays open and nothing is written into
    // it.
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    EXPECT_TRUE(verses.isopen());
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(VerseSourceTest, FileGoneAtTheEndOfTheCycleIsNotFoundAndComesBackWhenTheFileDoes)
{
    writebytes(file, "\"a\"\r\n\"b\"\r\n");
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(requests(2), (std::vector<std::string>{"a", "b"}));
    fs::remove(file);
    // The request after b would restart the cycle. With the file gone it yields nothing and the
    // source closes, and the next request opens the new file.
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    EXPECT_FALSE(verses.isopen());
    writebytes(file, "\"new\"\r\n");
    EXPECT_EQ(verses.nextverse(), "new");
}

TEST_F(VerseSourceTest, CloseAndOpenRestartAtTheFirstRecord)
{
    verses.builddefaults();
    ASSERT_FALSE(verses.open());
    requests(3);
    verses.close();
    // Closing twice is allowed, and afterwards isopen is false.
    verses.close();
    EXPECT_FALSE(verses.isopen());
    ASSERT_FALSE(verses.open());
    // Reopening starts at the first default, not at the fourth where the three earlier requests
    // left off.
    EXPECT_EQ(verses.nextverse(), std::string(defaultverses[0]));
}

TEST_F(VerseSourceTest, ReadsAHandEditedFile)
{
    fs::copy_file(fixture("hand_edited.txt"), file);
    ASSERT_FALSE(verses.open());
    // Eight requests over the fixture's seven records, so the last one wraps around to the first.
    EXPECT_EQ(requests(8),
              (std::vector<std::string>{"First, with a BOM", "A line without quotes",
                                        "He said \"pray\" today", "Two\r\nlines", "abc",
                                        "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D",
                                        "Last, no line end", "First, with a BOM"}));
}

TEST_F(VerseSourceTest, AppendCreatesAMissingFileWithOneRecord)
{
    verses.append("Pray always.");
    EXPECT_EQ(readbytes(file), "\"Pray always.\"\r\n");
}

TEST_F(VerseSourceTest, AppendAddsAtTheEndInOrder)
{
    verses.builddefaults();
    verses.append("first");
    // An empty text is still written as its own quoted record.
    verses.append("");
    EXPECT_EQ(readbytes(file), readbytes(fixture("default_prayerv.txt")) + "\"first\"\r\n\"\"\r\n");
}

// A text, and what reading its record back gives.
struct Stored
{
    std::string text;
    std::string readback;
};

class RoundTrip : public VerseSourceTest, public testing::WithParamInterface<Stored>
{
};

TEST_P(RoundTrip, WhatIsAppendedReadsBackTheSame)
{
    verses.append("before");
    verses.append(GetParam().text);
    verses.append("after");
    ASSERT_FALSE(verses.open());
    // The records before and after check that the text neither joins nor splits its neighbours,
    // and a lone LF comes back as CR LF.
    EXPECT_EQ(requests(3), (std::vector<std::string>{"before", GetParam().readback, "after"}));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    testing::Values(Stored{"", ""},
                    Stored{"Isaiah 65:24  before they call, I will answer; and",
                           "Isaiah 65:24  before they call, I will answer; and"},
                    Stored{"don't   stop", "don't   stop"},
                    Stored{"   leading and trailing   ", "   leading and trailing   "},
                    Stored{"line one\nline two", "line one\r\nline two"},
                    Stored{"line one\r\nline two\r\n", "line one\r\nline two\r\n"},
                    Stored{"\n", "\r\n"},
                    Stored{"Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F",
                           "Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F"}));

// A typed text, and the bytes of its record: every line break is stored as CR LF.
struct LineBreaks
{
    const char* name;
    std::string text;
    std::string record;
};

class TypedLineBreaks : public VerseSourceTest, public testing::WithParamInterface<LineBreaks>
{
};

TEST_P(TypedLineBreaks, AreStoredAsTheFilesOwnLineEnd)
{
    verses.append(GetParam().text);
    EXPECT_EQ(readbytes(file), GetParam().record);
}

// Each CR, LF or CR LF becomes one CR LF, so doubled breaks stay doubled: a\n\nb is stored as a,
// two CR LF, then b.
INSTANTIATE_TEST_SUITE_P(Kinds, TypedLineBreaks,
                         testing::Values(LineBreaks{"lf", "one\ntwo", "\"one\r\ntwo\"\r\n"},
                                         LineBreaks{"cr", "one\rtwo", "\"one\r\ntwo\"\r\n"},
                                         LineBreaks{"crlf", "one\r\ntwo", "\"one\r\ntwo\"\r\n"},
                                         LineBreaks{"mixed_and_doubled", "a\n\nb\r\rc\r\n\nd\n\r",
                                                    "\"a\r\n\r\nb\r\n\r\nc\r\n\r\nd\r\n\r\n\"\r\n"},
                                         LineBreaks{"only_breaks", "\r\n\n\r",
                                                    "\"\r\n\r\n\r\n\"\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the file ends with before an Add, and the bytes that follow it.
struct FileEnd
{
    const char* name;
    std::string before;
    std::string added;
};

class AppendAfter : public VerseSourceTest, public testing::WithParamInterface<FileEnd>
{
};

TEST_P(AppendAfter, StartsTheRecordOnALineOfItsOwnAndKeepsEveryByte)
{
    writebytes(file, GetParam().before);
    verses.append("new verse");
    EXPECT_EQ(readbytes(file), GetParam().before + GetParam().added);
    ASSERT_FALSE(verses.open());
    std::vector<std::string> records;
    while (!verses.atend())
        records.push_back(verses.readnext());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), "new verse");
}

// A file whose last record has no line end gets a CR LF first, so the new record starts on its own
// line. A file ending in CR, LF or CR LF, or an empty one, gets only the record.
INSTANTIATE_TEST_SUITE_P(
    Ends, AppendAfter,
    testing::Values(FileEnd{"no_line_end", "\"Alpha\"\r\n\"Beta\"", "\r\n\"new verse\"\r\n"},
                    FileEnd{"unquoted_no_line_end", "Beta", "\r\n\"new verse\"\r\n"},
                    FileEnd{"cr", "\"Beta\"\r", "\"new verse\"\r\n"},
                    FileEnd{"lf", "\"Beta\"\n", "\"new verse\"\r\n"},
                    FileEnd{"crlf", "\"Beta\"\r\n", "\"new verse\"\r\n"},
                    FileEnd{"empty", "", "\"new verse\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerseSourceTest, OpenSaysWhyItFailed)
{
    // open returns an error code rather than throwing, first for a missing file and then for a
    // directory at the name.
    EXPECT_EQ(verses.open(), std::errc::no_such_file_or_directory);
    fs::create_directory(file);
    EXPECT_EQ(verses.open(), std::errc::is_a_directory);
    EXPECT_FALSE(verses.isopen());
    EXPECT_EQ(verses.nextverse(), std::nullopt);
}

TEST_F(VerseSourceTest, FailuresNameTheOperationTheFileAndTheReason)
{
    fs::create_directory(file);
    try {
        verses.append("lost?");
        FAIL() << "appending to a folder succeeded";
    } catch (const VerseFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not append to \"" + file.string() + "\": " + e.reason().message());
        EXPECT_EQ(e.file(), utf8(file));
    }
    EXPECT_TRUE(fs::is_directory(file));
}

#ifndef _WIN32
TEST_F(VerseSourceTest, OnlyARegularFileIsOpened)
{
    // A FIFO at the name is refused, while a symlink to a regular file is followed and read.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(verses.open(), orlinde::versefile_errc::not_a_regular_file);
    fs::remove(file);
    fs::create_symlink(fixture("default_prayerv.txt"), file);
    EXPECT_FALSE(verses.open());
    EXPECT_EQ(verses.nextverse(), std::string(defaultverses[0]));
}

TEST_F(VerseSourceTest, AnAppendThatFailsHalfWayLeavesTheFileAsItWas)
{
    writebytes(file, "\"kept\"\r\n");
    const std::string before = readbytes(file);
    {
        // The limit leaves five bytes past the current end, too few for the record, so the write
        // stops part-way and the file must end exactly as it was before.
        const FileSizeLimit limit(before.size() + 5);
        EXPECT_THROW(verses.append("a verse longer than the room left"), VerseFileError);
    }
    EXPECT_EQ(readbytes(file), before);
}

TEST_F(VerseSourceTest, AnAddThatCreatedTheFileAndFailedRemovesIt)
{
    {
        // Four bytes is too little for this record. Because the Add created the file, the failure
        // must leave no file behind.
        const FileSizeLimit limit(4);
        EXPECT_THROW(verses.append("a verse with no room"), VerseFileError);
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(VerseSourceTest, ABuildThatFailsHalfWayLeavesNoFile)
{
    {
        // The build must exceed 100 bytes for the throw to happen, so it fails part-way, and the
        // folder must be left empty.
        const FileSizeLimit limit(100);
        EXPECT_THROW(verses.builddefaults(), VerseFileError);
    }
    EXPECT_TRUE(names().empty());
}
#endif

} // namespace
