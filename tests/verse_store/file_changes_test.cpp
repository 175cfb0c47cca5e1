// Another program may change the verse file at any time: an editor saving in place or by renaming
// a new file over it, a second Orlinde adding a verse. The next request shows the first record of
// the file as it now stands.

#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string oldfile = "\"old 1\"\r\n\"old 2\"\r\n\"old 3\"\r\n";

struct Change
{
    const char* name;
    bool byrename; // as most editors save; otherwise rewritten in place, as Notepad does
    std::string newfile;
    bool sametime = false; // as a restore from a backup leaves it
};

class FileChanged : public VerseFolder, public testing::WithParamInterface<Change>
{
protected:
    void change()
    {
        const fs::file_time_type before = fs::last_write_time(file);
        if (GetParam().byrename) {
            writebytes(folder / "saved", GetParam().newfile);
            fs::rename(folder / "saved", file);
        } else {
            writebytes(file, GetParam().newfile);
        }
        // A save within the file system's clock tick of the open would keep the time.
        fs::last_write_time(file, GetParam().sametime ? before : before + std::chrono::seconds(1));
    }
};

TEST_P(FileChanged, BetweenTwoRequestsTheNextIsTheFirstRecordOfTheNewFile)
{
    writebytes(file, oldfile);
    ASSERT_FALSE(verses.open());
    ASSERT_EQ(verses.nextverse(), "old 1");
    change();
    EXPECT_EQ(verses.nextverse(), "new 1");
    EXPECT_EQ(verses.nextverse(), "new 2");
    EXPECT_EQ(readbytes(file), GetParam().newfile);
}

TEST_P(FileChanged, AfterTheFileWasReopenedItIsReadAsItNowStands)
{
    // "Edit Verses": the handle is reopened while the editor still has the file.
    writebytes(file, oldfile);
    ASSERT_FALSE(verses.open());
    ASSERT_EQ(verses.nextverse(), "old 1");
    verses.close();
    ASSERT_FALSE(verses.open());
    change();
    EXPECT_EQ(verses.nextverse(), "new 1");
}

const Change saves[] = {
    {"renamed_bigger", true, "\"new 1\"\r\n\"new 2\"\r\n\"new 3\"\r\n\"new 4 is longer\"\r\n"},
    {"renamed_smaller", true, "\"new 1\"\r\n\"new 2\"\r\n"},
    {"renamed_same_size", true, "\"new 1\"\r\n\"new 2\"\r\n\"new 3\"\r\n"},
    {"renamed_same_size_and_time", true, "\"new 1\"\r\n\"new 2\"\r\n\"new 3\"\r\n", true},
    {"in_place_bigger", false, "\"new 1\"\r\n\"new 2\"\r\n\"new 3\"\r\n\"new 4 is longer\"\r\n"},
    {"in_place_smaller", false, "\"new 1\"\r\n\"new 2\""},
    {"in_place_same_size", false, "\"new 1\"\r\n\"new 2\"\r\n\"new 3\"\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Saves, FileChanged, testing::ValuesIn(saves),
                         [](const auto& info) { return std::string(info.param.name); });

using FileUnchanged = VerseFolder;

TEST_F(FileUnchanged, KeepsItsPlaceInTheCycle)
{
    writebytes(file, oldfile);
    ASSERT_FALSE(verses.open());
    EXPECT_EQ(verses.nextverse(), "old 1");
    EXPECT_EQ(verses.nextverse(), "old 2");
    EXPECT_EQ(verses.nextverse(), "old 3");
    EXPECT_EQ(verses.nextverse(), "old 1");
}

TEST_F(FileUnchanged, AVerseAddedByAnotherProgramRestartsTheCycle)
{
    writebytes(file, oldfile);
    ASSERT_FALSE(verses.open());
    ASSERT_EQ(verses.nextverse(), "old 1");
    orlinde::VerseSource other(utf8(file));
    other.append("added elsewhere");
    EXPECT_EQ(verses.nextverse(), "old 1");
    EXPECT_EQ(verses.nextverse(), "old 2");
}

TEST_F(FileUnchanged, RemovedBetweenTwoRequestsIsNotFoundAtOnce)
{
    writebytes(file, oldfile);
    ASSERT_FALSE(verses.open());
    ASSERT_EQ(verses.nextverse(), "old 1");
    fs::remove(file);
    EXPECT_EQ(verses.nextverse(), std::nullopt);
    writebytes(file, "\"back\"\r\n");
    EXPECT_EQ(verses.nextverse(), "back");
}

} // namespace
