// A run killed while it made a missing verse file beside its name leaves
// prayerv.txt.<process>.new there. The next start-up's build and the next Add that makes the file
// remove such names whose process is gone, as does removeleftovers, which an Add calls: nothing
// else, however much it looks like one, and nothing a running process may still be writing.

#include "child_process.h"
#include "file_io.h"
#include "run_writer.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A process of the test's own, which runs until it is ended.
ChildProcess idle()
{
#ifdef _WIN32
    // Never let run: it only has to be there.
    return ChildProcess({.program = besideself("verse_writer"), .suspended = true});
#else
    return ChildProcess({.program = "sleep", .arguments = {"infinity"}});
#endif
}

std::string building(unsigned long process, const std::string& file = "prayerv.txt")
{
    return file + "." + std::to_string(process) + ".new";
}

enum class Kind { file, folder, link };

// A name put beside the verse file, and whether it is to go.
struct Leftover
{
    std::string name;
    bool removed = false;
    Kind kind = Kind::file;
};

using Leftovers = VerseFolder;

TEST_F(Leftovers, OnlyBuildingNamesOfProcessesThatAreGoneAreRemoved)
{
    const std::string path = utf8(file);
    // How the names are met: at the start-up's build, at an Add that makes the file, and by an
    // Add's own look before it writes.
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"building", [&] { verses.builddefaults(); }},
        {"adding to a missing file", [&] { verses.append("Matthew 7:7"); }},
        {"an Add's look", [&] { orlinde::removeleftovers(path); }},
    };
    for (const auto& [way, removeleftovers] : ways) {
        SCOPED_TRACE(way);
        ChildProcess ended = idle();
        ended.letgo();
        ChildProcess endedtoo = idle();
        endedtoo.letgo();
        ChildProcess running = idle();
        std::vector<Leftover> leftovers = {
            {building(ended.id()), true},
            {building(running.id()), false},
            {"prayerv.txt.12a.new", false},
            {"prayerv.txt.new", false},
            {"prayerv.txt..new", false},
            {"prayerv.txt.0" + std::to_string(ended.id()) + ".new", false},
            {building(ended.id()) + ".old", false},
            {building(ended.id(), "other.txt"), false},
            {building(endedtoo.id()), false, Kind::folder},
        };
#ifdef _WIN32
        // Ended, though a handle on it keeps its number taken.
        ChildProcess held = idle();
        held.end();
        leftovers.push_back({building(held.id()), true});
#else
        ChildProcess linked = idle();
        linked.letgo();
        // A link is never followed: neither it nor what it links to goes.
        leftovers.push_back({"target.txt", false});
        leftovers.push_back({building(linked.id()), false, Kind::link});
#endif
        if (way == "an Add's look") {
            // This very process is running.
            leftovers.push_back({building(orlinde::processid()), false});
            writebytes(file, "\"kept\"\r\n");
        }
        for (const Leftover& leftover : leftovers) {
            const fs::path at = folder / leftover.name;
            if (leftover.kind == Kind::folder)
                fs::create_directory(at);
#ifndef _WIN32
            else if (leftover.kind == Kind::link)
                fs::create_symlink("target.txt", at);
#endif
            else
                writebytes(at, "left");
        }

        removeleftovers();

        for (const Leftover& leftover : leftovers)
            EXPECT_NE(fs::exists(fs::symlink_status(folder / leftover.name)), leftover.removed)
                << leftover.name;
        EXPECT_TRUE(fs::exists(file));
        verses.close();
        fs::remove_all(folder);
        fs::create_directory(folder);
    }
}

} // namespace
