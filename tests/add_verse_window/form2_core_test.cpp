#include "fake_desktop.h"
#include "form1_core.h"
#include "form2_core.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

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
    form2.addverse("third", [&] {
        fileatclear = readbytes(file);
        openatclear = verses.isopen();
    });
    EXPECT_EQ(fileatclear, "\"first\"\r\n\"second\"\r\n\"third\"\r\n");
    EXPECT_FALSE(openatclear);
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

TEST_F(Form2CoreTest, AFailedAddSaysWhyAndKeepsTheTextAndTheFile)
{
    const std::string before = readbytes(file);
    bool cleared = false;
    {
#ifdef _WIN32
        const HeldAgainstWriting held(file);
#else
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
    // The program goes on, reading from the top again.
    EXPECT_TRUE(verses.isopen());
    EXPECT_EQ(shown.size(), 2u);
    form1.showverse();
    EXPECT_EQ(shown.back(), "first");
}

TEST_F(Form2CoreTest, AFileThatCannotBeReopenedEndsTheProgram)
{
    verses.close();
    fs::remove(file);
    fs::create_directory(file);
    bool cleared = false;
    form2.addverse("lost?", [&] { cleared = true; });
    // One message, naming both failures: the program ends on it.
    EXPECT_TRUE(fake.messages.empty());
    ASSERT_EQ(fake.failures.size(), 1u);
    EXPECT_EQ(fake.failures[0].rfind("The verse was not added.\n", 0), 0u) << fake.failures[0];
    EXPECT_NE(fake.failures[0].find("Could not open"), std::string::npos) << fake.failures[0];
    EXPECT_FALSE(cleared);
}

TEST_F(Form2CoreTest, NothingTheUserDoesRunsAfterAFailure)
{
    verses.close();
    fs::remove(file);
    fs::create_directory(file);
    form2.addverse("lost?", [] {});
    ASSERT_EQ(fake.failures.size(), 1u);
    // Input queued before the program ended finds a file it could use again: it must not act.
    fs::remove(file);
    writebytes(file, "\"first\"\r\n");
    const std::size_t shownbefore = shown.size();
    bool cleared = false;
    form2.addverse("later", [&] { cleared = true; });
    form1.showverse();
    form1.editverses();
    EXPECT_FALSE(cleared);
    EXPECT_EQ(readbytes(file), "\"first\"\r\n");
    EXPECT_EQ(shown.size(), shownbefore);
    EXPECT_TRUE(fake.editorfiles.empty());
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(fake.failures.size(), 1u);
}

} // namespace
