/*
 * Tests how Form2Core adds a verse to the file on disk while Form1Core reads the same verse
 * source, with a fake desktop recording messages, failures and waits. Each test starts from a
 * two-record file, loaded and shown. It then checks the file's bytes, what the main core was given
 * to show, and whether the box-clearing callback ran.
 */
#include "fake_desktop.h"
#include "form1_core.h"
#include "form2_core.h"
#include "locked_by_another.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>

#ifdef _WIN32
#include "held_against_writing.h"
#else
#include "file_size_limit.h"
#endif

namespace fs = std::filesystem;

namespace {

class Form2CoreTest : public VerseFolder
{
protected:
    void SetUp() override
    {
        // Each record is quoted and ends in CR LF.
        writebytes(file, "\"first\"\r\n\"second\"\r\n");
        form1.load();
        form1.showverse();
    }

    FakeDesktop fake;
    std::vector<std::string> shown;
    Form1Core form1{verses, fake.desktop(),
                    [this](const std::string& verse) { shown.push_back(verse); }};
    Form2Core form2{verses, form1, fake.desktop()};
};

TEST_F(Form2CoreTest, AddWritesThenEmptiesTheBoxThenStartsTheCycleAgain)
{
    std::string fileatclear;
    bool openatclear = true;
    // The callback runs where the box would be emptied: it captures the file and whether the
    // source is open at that moment, showing the write came first and the source was closed for
    // it.
    form2.addverse("third", [&] {
        fileatclear = readbytes(file);
        openatclear = verses.isopen();
    });
    EXPECT_EQ(fileatclear, "\"first\"\r\n\"second\"\r\n\"third\"\r\n");
    EXPECT_FALSE(openatclear);
    // The last "first" comes after the add: the cycle starts again at the file's top rather than
    // going on to "third".
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "first"}));
    EXPECT_TRUE(verses.isopen());
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(fake.failures.empty());
}

TEST_F(Form2CoreTest, AddToAMissingFileCreatesItAndShowsTheVerse)
{
    verses.close();
    fs::remove(file);
    form2.addverse("only", [] {});
    EXPECT_EQ(readbytes(file), "\"only\"\r\n");
    EXPECT_EQ(shown.back(), "only");
}

TEST_F(Form2CoreTest, AFailedAddSaysWhyAndKeepsTheTextTheFileAndThePlaceInTheCycle)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n\"three\"\r\n");
    // Reopening on the rewritten file puts reading back at its first record, so the next showverse
    // gives "one".
    ASSERT_FALSE(verses.open());
    form1.showverse();
    ASSERT_EQ(shown.back(), "one");
    const std::string before = readbytes(file);
    bool cleared = false;
    {
#ifdef _WIN32
        const HeldAgainstWriting held(file);
#else
        // The limit lets the file grow only 4 bytes, fewer than the new record needs, so the
        // append fails.
        const FileSizeLimit full(static_cast<rlim_t>(before.size()) + 4);
#endif
        form2.addverse("a verse that does not fit", [&] { cleared = true; });
    }
    EXPECT_FALSE(cleared);
    EXPECT_EQ(readbytes(file), before);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("The verse was not added."), std::string::npos);
    EXPECT_NE(fake.messages[0].find(file.filename().string()), std::string::npos)
        << fake.messages[0];
    EXPECT_TRUE(fake.failures.empty());
    // Nothing changed in the file, so the cycle goes on where it was.
    form1.showverse();
    EXPECT_EQ(shown.back(), "two");
}

TEST_F(Form2CoreTest, AFailedAddOntoAFileThatCannotBeReadAgainEndsNothing)
{
    verses.close();
    fs::remove(file);
    // A folder at the file's path makes both the write and any later read fail.
    fs::create_directory(file);
    bool cleared = false;
    form2.addverse("kept in the box", [&] { cleared = true; });
    EXPECT_FALSE(cleared);
    EXPECT_TRUE(fake.failures.empty());
    ASSERT_EQ(fake.messages.size(), 1u);
    // rfind from position 0 returning 0 means the message starts with that text.
    EXPECT_EQ(fake.messages[0].rfind("The verse was not added.\n", 0), 0u) << fake.messages[0];
    // The next click reads the file as it then stands.
    form1.showverse();
    EXPECT_EQ(fake.messages.back(), std::string(notfoundmessage));
    fs::remove(file);
    writebytes(file, "\"back\"\r\n");
    form1.showverse();
    EXPECT_EQ(shown.back(), "back");
    EXPECT_TRUE(fake.failures.empty());
}

TEST_F(Form2CoreTest, AnAddedVerseWhoseFileCannotBeReadAgainEndsNothing)
{
    // The file vanishes inside the clear callback, so the reread after a good write finds nothing;
    // that is the not-found message, not a failure.
    form2.addverse("third", [&] { fs::remove(file); });
    EXPECT_TRUE(fake.failures.empty());
    EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(notfoundmessage)});
}

TEST_F(Form2CoreTest, AnAddWaitsForAnotherProgramsLockWithTheWindowsPaintingThenSaysSo)
{
    const std::string before = readbytes(file);
    bool cleared = false;
    {
        const LockedByAnother lock(file);
        ASSERT_TRUE(lock.locked());
        form2.addverse("later", [&] { cleared = true; });
    }
    EXPECT_GT(fake.waits, 0);
    EXPECT_FALSE(cleared);
    EXPECT_EQ(readbytes(file), before);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("in use by another program"), std::string::npos);
    EXPECT_TRUE(fake.failures.empty());
}

TEST_F(Form2CoreTest, NothingTheUserDoesRunsAfterAFailure)
{
    // An editor that throws makes editverses record one failure; after it, every later action must
    // do nothing.
    fake.oneditor = [] { throw std::runtime_error("no editor"); };
    form1.editverses();
    ASSERT_EQ(fake.failures.size(), 1u);
    // Input queued before the program ended must not act.
    const std::size_t shownbefore = shown.size();
    const std::string before = readbytes(file);
    bool cleared = false;
    form2.addverse("later", [&] { cleared = true; });
    form1.showverse();
    EXPECT_FALSE(cleared);
    EXPECT_EQ(readbytes(file), before);
    EXPECT_EQ(shown.size(), shownbefore);
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(fake.failures.size(), 1u);
}

} // namespace
