// Two programs adding verses to one file at once: every record arrives whole, none is lost.

#include "child_process.h"
#include "numbered_verse.h"
#include "run_writer.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A verse_writer of its own, running with `arguments`.
ChildProcess startwriter(std::vector<std::string> arguments)
{
    return ChildProcess({.program = besideself("verse_writer"), .arguments = std::move(arguments)});
}

using ConcurrentWrites = VerseFolder;

TEST_F(ConcurrentWrites, TwoProgramsAppendingAtOnceLeaveEveryRecordWhole)
{
#ifdef _WIN32
    // The race on Windows is between finding the end and writing there: many short records.
    const std::string size = "40";
    const int count = 3000;
#else
    // The race on Linux is between the writes of one long record.
    const std::string size = "10000";
    const int count = 1000;
#endif
    writebytes(file, "\"first\"\r\n");
    ChildProcess one =
        startwriter({"appendmany", file.string(), std::to_string(count), size, "one"});
    ChildProcess two =
        startwriter({"appendmany", file.string(), std::to_string(count), size, "two"});
    EXPECT_EQ(one.wait(), 0);
    EXPECT_EQ(two.wait(), 0);

    ASSERT_FALSE(verses.open());
    ASSERT_EQ(verses.readnext(), "first");
    std::map<std::string, int> next{{"one", 0}, {"two", 0}};
    int whole = 0;
    while (!verses.atend()) {
        const std::string text = verses.readnext();
        const std::string tag = text.substr(0, text.find(':'));
        // Each writer's records stand whole, in the order it wrote them.
        const std::string expected = numberedverse(tag, next[tag], std::stoul(size));
        if (text == expected) {
            ++next[tag];
            ++whole;
        }
    }
    EXPECT_EQ(whole, 2 * count);
    EXPECT_EQ(next["one"], count);
    EXPECT_EQ(next["two"], count);
}

// Two Orlindes started at once in a folder without a verse file both build it.
TEST_F(ConcurrentWrites, TwoProgramsBuildingAtOnceBothSucceedAndLeaveOneWholeFile)
{
#ifdef _WIN32
    const int rounds = 10; // starting a program under wine takes a while
#else
    const int rounds = 100;
#endif
    const std::string defaults = readbytes(fs::path(ORLINDE_TEST_DATA) / "default_prayerv.txt");
    for (int round = 0; round < rounds; ++round) {
        fs::remove(file);
        ChildProcess one = startwriter({"build", file.string()});
        ChildProcess two = startwriter({"build", file.string()});
        ASSERT_EQ(one.wait(), 0) << "round " << round;
        ASSERT_EQ(two.wait(), 0) << "round " << round;
        ASSERT_EQ(readbytes(file), defaults) << "round " << round;
        ASSERT_EQ(names(), std::vector<std::string>{"prayerv.txt"}) << "round " << round;
    }
}

} // namespace
