/*
 * Tests Form1Core through its three collaborators: the verse source `verses`, a FakeDesktop whose
 * hooks run while a message is up or while the editor starts, and a callback that appends each
 * verse shown to `shown`. Each test puts `file` into some state, then calls load, showverse or
 * editverses. It then checks the messages, the verses shown and the bytes left on disk. The hooks
 * let a test change the file at the moment Form1Core is waiting on the desktop.
 */
#include "fake_desktop.h"
#include "form1_core.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;
using orlinde::defaultverses;

namespace {

class Form1CoreTest : public VerseFolder
{
protected:
    FakeDesktop fake;
    std::vector<std::string> shown;
    // Declared after fake and shown because members are built in declaration order: fake.desktop()
    // must already exist here, and the lambda appends to shown through this.
    Form1Core form1{verses, fake.desktop(),
                    [this](const std::string& verse) { shown.push_back(verse); }};
};

TEST_F(Form1CoreTest, StartupWithoutAFileSaysSoThenBuildsTheDefaultOne)
{
    bool fileexistedduringmessage = true;
    // Runs while the building message is up, so it shows whether the file was written before or
    // after the user was told.
    fake.onmessage = [&] { fileexistedduringmessage = fs::exists(file); };
    form1.load();
    EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(buildingmessage)});
    EXPECT_FALSE(fileexistedduringmessage);
    EXPECT_EQ(shown, std::vector<std::string>{std::string(defaultverses[0])});
    // The built file must match the reference copy in the test data byte for byte, line ends
    // included.
    EXPECT_EQ(readbytes(file), readbytes(fs::path(ORLINDE_TEST_DATA) / "default_prayerv.txt"));
}

TEST_F(Form1CoreTest, StartupKeepsAFilePutInPlaceWhileTheMessageWaits)
{
    // A file that appears while the message waits must be read as it is, not overwritten with the
    // defaults.
    fake.onmessage = [&] { writebytes(file, "\"restored\"\r\n\"from a backup\"\r\n"); };
    form1.load();
    EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(buildingmessage)});
    EXPECT_EQ(readbytes(file), "\"restored\"\r\n\"from a backup\"\r\n");
    EXPECT_EQ(shown, std::vector<std::string>{"restored"});
    EXPECT_TRUE(fake.failures.empty());
}

TEST_F(Form1CoreTest, AVerseWithANulShowsItAsTheReplacementCharacter)
{
    // The explicit length keeps the NUL bytes, where a plain literal would end the string at the
    // first one.
    writebytes(file, std::string("\"abc\0def\"\r\n\"\0\"\r\n", 14));
    form1.load();
    form1.showverse();
    // EF BF BD is the UTF-8 form of U+FFFD, which takes the place of each NUL.
    EXPECT_EQ(shown, (std::vector<std::string>{"abc\xEF\xBF\xBD"
                                               "def",
                                               "\xEF\xBF\xBD"}));
}

TEST_F(Form1CoreTest, StartupNeverRebuildsAFileItCannotOpen)
{
    // A folder at the file's name cannot be opened as a file, so load must throw before any
    // message and leave the folder standing.
    fs::create_directory(file);
    EXPECT_THROW(form1.load(), orlinde::VerseFileError);
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(Form1CoreTest, StartupWithAnEmptyFileSaysNoVerseWasFound)
{
    // An empty file is not missing: it gets the not-found message, no verse, and no rebuild.
    writebytes(file, "");
    form1.load();
    EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(notfoundmessage)});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(readbytes(file), "");
}

TEST_F(Form1CoreTest, ShowverseCyclesAndKeepsTheVerseWhenThereIsNone)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n");
    form1.load();
    form1.showverse();
    form1.showverse();
    EXPECT_EQ(shown, (std::vector<std::string>{"one", "two", "one"}));
    // The source is closed first so the next showverse has to open the file again and finds it
    // gone.
    verses.close();
    fs::remove(file);
    form1.showverse();
    EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(notfoundmessage)});
    // A failed showverse calls no callback, so the label keeps its last verse.
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(fake.failures.empty());
}

TEST_F(Form1CoreTest, EditVersesLetsGoOfTheFileWhileTheEditorStarts)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n");
    form1.load();
    bool heldopen = true;
    fake.oneditor = [&] {
        // Recorded during the editor's start, when the source must already have let go of the
        // file.
        heldopen = verses.isopen();
        writebytes(file, "\"edited\"\r\n");
    };
    form1.editverses();
    EXPECT_FALSE(heldopen);
    EXPECT_EQ(fake.editorfiles, std::vector<std::string>{utf8(file)});
    // editverses shows nothing itself; only the next showverse reads the edited file from its
    // first record.
    EXPECT_EQ(shown, std::vector<std::string>{"one"});
    form1.showverse();
    EXPECT_EQ(shown.back(), "edited");
    EXPECT_TRUE(fake.failures.empty());
}

// Whatever the file is while the editor starts, the program goes on; the next verse is the first
// of the file as it then stands.
TEST_F(Form1CoreTest, EditVersesGoesOnWhenTheFileIsMissingOrUnreadable)
{
    // One fixture serves both passes, so shown and the messages are cleared at the top of each
    // pass.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder at the name" : "no file");
        shown.clear();
        fake.messages.clear();
        writebytes(file, "\"one\"\r\n");
        form1.load();
        fake.oneditor = [&] {
            fs::remove(file);
            if (folder)
                fs::create_directory(file);
        };
        form1.editverses();
        EXPECT_TRUE(fake.failures.empty());
        EXPECT_FALSE(verses.isopen());

        form1.showverse();
        EXPECT_EQ(fake.messages, std::vector<std::string>{std::string(notfoundmessage)});
        EXPECT_EQ(shown, std::vector<std::string>{"one"});

        // The editor saves at last.
        fs::remove(file);
        // Once the name is free again, the next showverse starts over from the new file's first
        // record.
        writebytes(file, "\"saved\"\r\n");
        form1.showverse();
        EXPECT_EQ(shown.back(), "saved");
        EXPECT_TRUE(fake.failures.empty());
    }
}

TEST_F(Form1CoreTest, AnEditorThatCannotStartEndsTheProgram)
{
    writebytes(file, "\"one\"\r\n");
    form1.load();
    // The failure reaches fake.failures and the verse file stays as it was.
    fake.oneditor = [] { throw std::runtime_error("Could not start the editor"); };
    form1.editverses();
    EXPECT_EQ(fake.failures, std::vector<std::string>{"Could not start the editor"});
    EXPECT_EQ(readbytes(file), "\"one\"\r\n");
}

} // namespace
