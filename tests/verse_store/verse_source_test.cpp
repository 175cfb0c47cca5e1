#include "verse_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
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

std::string readbytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writebytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path fixture(const char* name)
{
    return fs::path(ORLINDE_TEST_DATA) / name;
}

fs::path newfolder()
{
    std::random_device random;
    fs::path folder = fs::temp_directory_path() / ("orlinde-test-" + std::to_string(random()));
    fs::create_directory(folder);
    return folder;
}

// Each test gets a folder of its own for the verse file.
class VerseSourceTest : public testing::Test
{
protected:
    ~VerseSourceTest() override { fs::remove_all(folder); }

    std::vector<std::string> requests(int count)
    {
        std::vector<std::string> verses;
        for (int i = 0; i < count; ++i)
            verses.push_back(verses_.nextverse().value_or("<not found>"));
        return verses;
    }

    const fs::path folder = newfolder();
    fs::path file() const { return folder / "prayerv.txt"; }
    VerseSource verses_{folder / "prayerv.txt"};
};

TEST_F(VerseSourceTest, BuildsTheDefaultFileByteForByte)
{
    verses_.builddefaults();
    EXPECT_EQ(readbytes(file()), readbytes(fixture("default_prayerv.txt")));
    EXPECT_FALSE(fs::exists(folder / "prayerv.txt.new"));
}

TEST_F(VerseSourceTest, BuildingEmptiesAnExistingFile)
{
    writebytes(file(), "\"old\"\r\n\"older\"\r\n");
    verses_.builddefaults();
    EXPECT_EQ(readbytes(file()), readbytes(fixture("default_prayerv.txt")));
}

TEST_F(VerseSourceTest, CyclesThroughTheDefaultFile)
{
    verses_.builddefaults();
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(requests(7), (std::vector<std::string>{
                               std::string(defaultverses[0]), std::string(defaultverses[1]),
                               std::string(defaultverses[2]), std::string(defaultverses[3]),
                               std::string(defaultverses[4]), std::string(defaultverses[0]),
                               std::string(defaultverses[1])}));
}

TEST_F(VerseSourceTest, OneRecordComesBackOnEveryRequest)
{
    writebytes(file(), "\"only\"\r\n");
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(requests(3), (std::vector<std::string>{"only", "only", "only"}));
}

TEST_F(VerseSourceTest, EmptyFileIsNotFoundOnEveryRequestAndStaysEmpty)
{
    writebytes(file(), "");
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(verses_.nextverse(), std::nullopt);
    EXPECT_EQ(verses_.nextverse(), std::nullopt);
    EXPECT_TRUE(verses_.isopen());
    EXPECT_EQ(fs::file_size(file()), 0u);
}

TEST_F(VerseSourceTest, FileGoneAtTheEndOfTheCycleIsNotFoundAndComesBackWhenTheFileDoes)
{
    writebytes(file(), "\"a\"\r\n\"b\"\r\n");
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(requests(2), (std::vector<std::string>{"a", "b"}));
    fs::remove(file());
    EXPECT_EQ(verses_.nextverse(), std::nullopt);
    EXPECT_FALSE(verses_.isopen());
    writebytes(file(), "\"new\"\r\n");
    EXPECT_EQ(verses_.nextverse(), "new");
}

TEST_F(VerseSourceTest, CloseAndOpenRestartAtTheFirstRecord)
{
    verses_.builddefaults();
    ASSERT_FALSE(verses_.open());
    requests(3);
    verses_.close();
    verses_.close();
    EXPECT_FALSE(verses_.isopen());
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(verses_.nextverse(), std::string(defaultverses[0]));
}

TEST_F(VerseSourceTest, ReadsAHandEditedFile)
{
    fs::copy_file(fixture("hand_edited.txt"), file());
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(requests(8),
              (std::vector<std::string>{"First, with a BOM", "A line without quotes",
                                        "He said \"pray\" today", "Two\r\nlines", "abc",
                                        "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D",
                                        "Last, no line end", "First, with a BOM"}));
}

TEST_F(VerseSourceTest, AppendCreatesAMissingFileWithOneRecord)
{
    verses_.append("Pray always.");
    EXPECT_EQ(readbytes(file()), "\"Pray always.\"\r\n");
}

TEST_F(VerseSourceTest, AppendAddsAtTheEndInOrder)
{
    verses_.builddefaults();
    verses_.append("first");
    verses_.append("");
    EXPECT_EQ(readbytes(file()),
              readbytes(fixture("default_prayerv.txt")) + "\"first\"\r\n\"\"\r\n");
}

class RoundTrip : public VerseSourceTest, public testing::WithParamInterface<std::string>
{
};

TEST_P(RoundTrip, WhatIsAppendedReadsBackTheSame)
{
    verses_.append("before");
    verses_.append(GetParam());
    verses_.append("after");
    ASSERT_FALSE(verses_.open());
    EXPECT_EQ(requests(3), (std::vector<std::string>{"before", GetParam(), "after"}));
}

INSTANTIATE_TEST_SUITE_P(Texts, RoundTrip,
                         testing::Values("", "Isaiah 65:24  before they call, I will answer; and",
                                         "don't   stop", "   leading and trailing   ",
                                         "line one\nline two", "line one\r\nline two\r\n", "\n",
                                         "Jes\xC3\xBAs \xE2\x80\x94 \xF0\x9F\x99\x8F"));

TEST_F(VerseSourceTest, OpenSaysWhyItFailed)
{
    EXPECT_EQ(verses_.open(), std::errc::no_such_file_or_directory);
    fs::create_directory(file());
    EXPECT_EQ(verses_.open(), std::errc::is_a_directory);
    EXPECT_FALSE(verses_.isopen());
    EXPECT_EQ(verses_.nextverse(), std::nullopt);
}

TEST_F(VerseSourceTest, FailuresNameTheOperationTheFileAndTheReason)
{
    fs::create_directory(file());
    try {
        verses_.append("lost?");
        FAIL() << "appending to a folder succeeded";
    } catch (const VerseFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not append to \"" + file().string() + "\": Is a directory");
        EXPECT_EQ(e.file(), file());
    }
    EXPECT_THROW(verses_.builddefaults(), VerseFileError);
    EXPECT_TRUE(fs::is_directory(file()));
}

#ifndef _WIN32
TEST_F(VerseSourceTest, OnlyARegularFileIsOpened)
{
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    EXPECT_EQ(verses_.open(), orlinde::versefile_errc::not_a_regular_file);
    fs::remove(file());
    fs::create_symlink(fixture("default_prayerv.txt"), file());
    EXPECT_FALSE(verses_.open());
    EXPECT_EQ(verses_.nextverse(), std::string(defaultverses[0]));
}

TEST_F(VerseSourceTest, AnAppendThatFailsHalfWayLeavesTheFileAsItWas)
{
    writebytes(file(), "\"kept\"\r\n");
    const std::string before = readbytes(file());
    {
        const FileSizeLimit limit(before.size() + 5);
        EXPECT_THROW(verses_.append("a verse longer than the room left"), VerseFileError);
    }
    EXPECT_EQ(readbytes(file()), before);
}

TEST_F(VerseSourceTest, ABuildThatFailsHalfWayLeavesNoFile)
{
    {
        const FileSizeLimit limit(100);
        EXPECT_THROW(verses_.builddefaults(), VerseFileError);
    }
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(fs::exists(folder / "prayerv.txt.new"));
}
#endif

} // namespace
