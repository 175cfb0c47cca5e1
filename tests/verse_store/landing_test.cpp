// What an Add says and leaves when the file system answers its write or its flush otherwise than
// what landed in the file, as FUSE and network file systems do: the file, not the calls, tells
// which bytes are the Add's own. Each case runs the store's own writer with a preloaded shim that
// answers the calls (landing_shim.cpp).

#include "run_writer.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct LandingCase
{
    const char* name;
    const char* landing;
    std::size_t keep;
    bool added;
    // The file after the Add, from the verse's record and another program's line.
    std::string (*after)(const std::string& old, const std::string& record,
                         const std::string& other);
    const char* reason;    // in the message when the Add fails
    const char* aftermath; // in the message too, or nothing
    bool namesanother;     // whether the message speaks of another program
};

const std::string old = "\"Pray without ceasing.\"\r\n";
const std::string other = "another program's line\r\n";
const std::string verse = "Mark 11:24 " + std::string(20000, 'x');

class Landing : public VerseFolder, public testing::WithParamInterface<LandingCase>
{
};

TEST_P(Landing, TheMessageAndTheFileFollowWhatLanded)
{
    const LandingCase& c = GetParam();
    writebytes(file, old);
    // The sanitizers' runtime must come first in a program it is linked into, the shim before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const Finished ended = runwriter(
        ORLINDE_VERSE_WRITER, {"append", file.string(), verse},
        {{"ASAN_OPTIONS", (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"},
         {"LD_PRELOAD", ORLINDE_LANDING_SHIM},
         {"ORLINDE_SHIM_MARK", "Mark 11:24"},
         {"ORLINDE_LANDING", c.landing},
         {"ORLINDE_LANDING_KEEP", std::to_string(c.keep)},
         {"ORLINDE_LANDING_OTHER", other},
         {"ORLINDE_SHIM_FILE", file.string()}},
        folder / "errors");
    const int status = ended.status;
    const std::string& message = ended.said;
    EXPECT_EQ(status == 0, c.added) << message;
    EXPECT_EQ(readbytes(file), c.after(old, "\"" + verse + "\"\r\n", other));
    if (!c.added) {
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(c.aftermath), std::string::npos) << message;
        EXPECT_EQ(message.find("nother program") != std::string::npos, c.namesanother) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, Landing,
    testing::Values(
        // FAT over FUSE on a full disk: part of the write lands, and the write says it failed.
        LandingCase{"part_then_error", "part_then_error", 1445, false,
                    [](const std::string& o, const std::string&, const std::string&) { return o; },
                    "Operation not permitted", "", false},
        LandingCase{
            "all_then_error", "all_then_error", 0, true,
            [](const std::string& o, const std::string& r, const std::string&) { return o + r; },
            "", "", false},
        // sshfs on a full disk: the write takes every byte, the flush keeps part of them.
        LandingCase{"flush_drops", "flush_drops", 3493, false,
                    [](const std::string& o, const std::string&, const std::string&) { return o; },
                    "Input/output error", "", false},
        // Another program that takes no lock appends just after the verse: no harm to it.
        LandingCase{"other_after", "other_after", 0, true,
                    [](const std::string& o, const std::string& r, const std::string& x) {
                        return o + r + x;
                    },
                    "", "", false},
        LandingCase{"part_other_after", "part_other_after", 1445, false,
                    [](const std::string& o, const std::string& r, const std::string& x) {
                        return o + r.substr(0, 1445) + x;
                    },
                    "Operation not permitted", "part of the verse stays", true},
        // A write that took part of the verse goes on with the rest, not the start again.
        LandingCase{
            "short_then_rest", "short_then_rest", 1445, true,
            [](const std::string& o, const std::string& r, const std::string&) { return o + r; },
            "", "", false},
        // An editor saved a new file over the name just after the write: the verse goes again at
        // the end of the file now at the name.
        LandingCase{
            "replaced_after", "replaced_after", 0, true,
            [](const std::string&, const std::string& r, const std::string& x) { return x + r; },
            "", "", false},
        // An editor saved a new file over the name meanwhile: it is not the file written to, and
        // nothing is cut from it.
        LandingCase{"part_replaced", "part_replaced", 1445, false,
                    [](const std::string&, const std::string&, const std::string& x) { return x; },
                    "Operation not permitted", "Part of the verse may stand", false}),
    [](const testing::TestParamInfo<LandingCase>& info) { return info.param.name; });

} // namespace
