// An Add loses no byte, wherever it is stopped. The writer (verse_writer, a process of its own)
// adds a verse to each shape of file an Add meets, and at each of its calls into the system in
// turn it is:
// - ended, as by a crash: the file is as it was, or holds what a clean Add appends;
// - made to fail, or its write made to stop short: the same, or the file keeps part of the verse
//   and the writer says so; it reports success only when the whole verse is there;
// - preceded by another program that changes the file without the writers' lock: that program's
//   bytes stay, no NUL byte appears, and the verse reads from the file at the name, or the writer
//   says it was not added.
// On Linux strace ends the writer or fails its system calls, and a preloaded shim makes its write
// stop short, fails the calls that take a write back, and plays the other program; on Windows a
// build of the writer with hooks on its own kernel32 calls does all of it.
// Each table prints how many steps it cut, failed or meddled with, and how many bytes were lost.

#include "run_writer.h"
#include "step_faults.h"
#include "utf8_path.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "windows_text.h"

#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;
using stepfaults::Action;

namespace {

const std::string verse = "Matthew 7:7  Ask, and it will be given you.";

enum class Encoding { utf8, utf16little, utf16big };

// ASCII text in `encoding`.
std::string encoded(std::string_view text, Encoding encoding)
{
    if (encoding == Encoding::utf8)
        return std::string(text);
    std::string bytes;
    for (const char c : text) {
        bytes += encoding == Encoding::utf16little ? c : '\0';
        bytes += encoding == Encoding::utf16little ? '\0' : c;
    }
    return bytes;
}

// A whole file of ASCII text in `encoding`, with a byte-order mark where it is UTF-16.
std::string savedas(std::string_view text, Encoding encoding)
{
    const std::string mark = encoding == Encoding::utf16little ? "\xFF\xFE"
                             : encoding == Encoding::utf16big  ? "\xFE\xFF"
                                                               : "";
    return mark + encoded(text, encoding);
}

struct Shape
{
    std::string name;
    std::optional<std::string> bytes; // none: there is no file
    Encoding encoding = Encoding::utf8;
};

std::vector<Shape> shapes()
{
    // Half a UTF-16 character at the end, as a program that cut the file anywhere leaves it.
    const std::string oddbyte = "c";
    return {
        {"closed", "\"a\"\r\n\"b\"\r\n"},
        {"unclosed with lines after",
         "\"Psalm 23:1  The Lord is my shepherd\r\nI shall not want.\r\nHe makes me lie down in "
         "green pastures.\r\n"},
        {"no last line end", "\"a\"\r\nb"},
        {"UTF-16 little-endian, odd last byte",
         savedas("\"a\"\r\n\"b\"\r\n", Encoding::utf16little) + oddbyte, Encoding::utf16little},
        {"UTF-16 big-endian, odd last byte",
         savedas("\"a\"\r\n\"b\"\r\n", Encoding::utf16big) + oddbyte, Encoding::utf16big},
        {"missing", std::nullopt},
    };
}

std::vector<std::string> linesof(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::size_t commonprefix(std::string_view a, std::string_view b)
{
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                    a.begin());
}

// Bytes as a reader of the failure wants to see them.
std::string shown(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (c >= ' ' && c <= '~' && c != '\\') {
            text += c;
        } else {
            constexpr char digits[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    return text;
}

// Whether the writer ended by a kill planted in it.
bool killedbyfault(const Finished& ended)
{
    return ended.status == static_cast<int>(stepfaults::killedstatus);
}

// A step of the Add: the `at`th call of `call` the writer makes.
struct Step
{
    std::string call;
    long at = 0;
    bool afterwrite = false; // the Add has made its write before this call
    // The Add has looked the name up for the last time before this call: what it reports is
    // settled, and a change another program makes now comes after the Add.
    bool afteradd = false;
    // The Add has yet to read the file for the last time before its write: a line another program
    // adds now is there to find, and the verse goes after it.
    bool beforelook = false;
    std::string head; // strace's way of showing it: its name and what it works on

    // The fault that does `action` at this step.
    std::string fault(Action action) const
    {
        return call + ":" + std::to_string(at) + ":" + std::string(stepfaults::nameof(action));
    }
    std::string described() const
    {
        return call + " #" + std::to_string(at) + (head.empty() ? "" : " (" + head + ", ...)");
    }
};

// One run of the writer: how it ended, what it said, and which of the faults planted fired.
struct Ran
{
    Finished ended;
    std::string message;
    std::vector<std::string> fired;
};

// A folder in which the writer adds the verse to one shape of file, again and again, each time to
// a fresh copy; and what a clean Add does there.
class Lab
{
public:
    explicit Lab(const Shape& shape) : shape_(shape)
    {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("orlinde-steps-" + std::to_string(random()));
        fs::create_directories(root_ / "verses");
        fs::create_directories(root_ / "listed");
        reset();
        const Ran clean = runwriter({});
        EXPECT_EQ(clean.ended.status, 0) << clean.message;
        const std::string after = file().value_or("");
        EXPECT_TRUE(after.starts_with(old())) << "a clean Add changed the file's old bytes";
        added_ = after.substr(std::min(after.size(), old().size()));
        oldrecords_ = records(shape_.bytes);
        cleanrecords_ = records(after);
        EXPECT_FALSE(added_.empty());
        EXPECT_FALSE(cleanrecords_.empty() || cleanrecords_.back() != "[" + verse + "]")
            << "a clean Add does not add the verse";
    }
    ~Lab()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    const Shape& shape() const { return shape_; }
    std::string old() const { return shape_.bytes.value_or(""); }
    const std::string& added() const { return added_; }
    const std::vector<std::string>& oldrecords() const { return oldrecords_; }
    const std::vector<std::string>& cleanrecords() const { return cleanrecords_; }
    fs::path verses() const { return root_ / "verses"; }
    fs::path versefile() const { return verses() / "prayerv.txt"; }
    fs::path place(const std::string& name) const { return root_ / name; }

    // A fresh copy of the shape, alone in its folder.
    void reset()
    {
        fs::remove_all(verses());
        fs::create_directory(verses());
        if (shape_.bytes)
            writebytes(versefile(), *shape_.bytes);
        for (const char* name : {"fired", "log"})
            fs::remove(place(name));
    }

    std::optional<std::string> file() const
    {
        if (!fs::exists(versefile()))
            return std::nullopt;
        return readbytes(versefile());
    }

    // What is in the verse file's folder besides the verse file.
    std::vector<std::string> strays() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(verses()))
            if (entry.path().filename() != "prayerv.txt")
                found.push_back(entry.path().filename().string());
        return found;
    }

    // The records of a file holding `bytes`, as the program reads them: one a line, in brackets.
    std::vector<std::string> records(const std::optional<std::string>& bytes)
    {
        if (!bytes)
            return {};
        const auto known = listed_.find(*bytes);
        if (known != listed_.end())
            return known->second;
        const fs::path copy = root_ / "listed" / "prayerv.txt";
        writebytes(copy, *bytes);
        const Finished ended = ::runwriter(besideself(writer), {"list", utf8(copy)}, {},
                                           place("errors"), place("listing"));
        EXPECT_EQ(ended.status, 0) << readbytes(place("errors"));
        return listed_[*bytes] = linesof(readbytes(place("listing")));
    }

    // Runs `program` ARGUMENTS... append FILE VERSE, with `settings` in its environment.
    Ran run(const fs::path& program, std::vector<std::string> arguments, Settings settings)
    {
        for (const std::string& argument : {std::string("append"), utf8(versefile()), verse})
            arguments.push_back(argument);
        settings.emplace_back(stepfaults::firedvariable, utf8(place("fired")));
        settings.emplace_back(stepfaults::filevariable, utf8(versefile()));
        settings.emplace_back(stepfaults::bytesvariable, utf8(place("other")));
        Ran done;
        done.ended = ::runwriter(program, arguments, settings, place("errors"), place("output"));
        done.message = readbytes(place("errors"));
        done.fired = linesof(readbytes(place("fired")));
        return done;
    }

    // The plain writer: a clean Add.
    Ran runwriter(Settings settings) { return run(besideself(writer), {}, std::move(settings)); }

    // What another program writes, in the shape's own encoding.
    std::string otherbytes(Action action) const
    {
        const Encoding encoding = shape_.encoding;
        if (action == Action::appendline)
            return encoded("\"Another program's line\"\r\n", encoding);
        if (action == Action::saveshorter)
            return savedas("\"s\"\r\n", encoding);
        // As long as the file the Add leaves, where the encoding allows: then only which file
        // stands at the name tells them apart.
        std::string filler;
        std::string bytes = savedas("\"A new file\"\r\n", encoding);
        while (bytes.size() < old().size() + added().size()) {
            filler += 'x';
            bytes = savedas("\"A new file " + filler + "\"\r\n", encoding);
        }
        return bytes;
    }

    void setotherbytes(Action action) { writebytes(place("other"), otherbytes(action)); }

private:
    static constexpr const char* writer = "verse_writer";

    Shape shape_;
    fs::path root_;
    std::string added_;
    std::vector<std::string> oldrecords_;
    std::vector<std::string> cleanrecords_;
    std::map<std::string, std::vector<std::string>> listed_;
};

// The steps logged by the shim or the hooks in a clean Add: every call they see, in order.
// `write` is the call that writes, `lookup` the one that looks the name up, `look` the one that
// reads the file.
std::vector<Step> loggedsteps(Lab& lab, const Ran& clean, std::string_view write,
                              std::string_view lookup, std::string_view look)
{
    EXPECT_EQ(clean.ended.status, 0) << clean.message;
    const std::vector<std::string> calls = linesof(readbytes(lab.place("log")));
    const auto lastlookup = std::find(calls.rbegin(), calls.rend(), lookup).base();
    const auto firstwrite = std::find(calls.begin(), calls.end(), write);
    const auto lastlook =
        std::find(std::make_reverse_iterator(firstwrite), calls.rend(), look).base();
    std::vector<Step> steps;
    std::map<std::string, long> seen;
    bool written = false;
    for (auto call = calls.begin(); call != calls.end(); ++call) {
        steps.push_back({.call = *call,
                         .at = ++seen[*call],
                         .afterwrite = written,
                         .afteradd = call >= lastlookup,
                         .beforelook = call < lastlook,
                         .head = {}});
        written = written || *call == write;
    }
    return steps;
}

// The faults to plant, as ORLINDE_STEP_FAULTS takes them.
std::string faultlist(const std::vector<std::string>& faults)
{
    std::string list;
    for (const std::string& fault : faults)
        list += (list.empty() ? "" : ",") + fault;
    return list;
}

#ifdef _WIN32

const fs::path steppedwriter = besideself("verse_writer_stepped");

// The writer with `faults` planted.
Ran planted(Lab& lab, const std::vector<std::string>& faults)
{
    return lab.run(steppedwriter, {}, {{stepfaults::faultsvariable, faultlist(faults)}});
}

std::vector<Step> librarysteps(Lab& lab)
{
    lab.reset();
    const Ran clean =
        lab.run(steppedwriter, {}, {{stepfaults::logvariable, utf8(lab.place("log"))}});
    return loggedsteps(lab, clean, "WriteFile", "CreateFileW", "ReadFile");
}

std::vector<Step> systemsteps(Lab& lab)
{
    return librarysteps(lab);
}

Ran cutat(Lab& lab, const Step& step)
{
    return planted(lab, {step.fault(Action::kill)});
}

Ran failat(Lab& lab, const Step& step)
{
    return planted(lab, {step.fault(Action::fail)});
}

// A write that stops short, and the calls that take it back failing too.
const std::vector<std::vector<std::string>> partialfailures = {
    {"WriteFile:1:nothing"},
    {"WriteFile:1:half"},
    {"WriteFile:1:allbutone"},
    {"WriteFile:1:half", "SetFileInformationByHandle:1:fail"},
    {"WriteFile:1:half", "FlushFileBuffers:1:fail"},
    {"FlushFileBuffers:1:fail", "SetFileInformationByHandle:1:fail"},
    {"FlushFileBuffers:1:fail", "FlushFileBuffers:2:fail"},
    // Another program adds a line just before a write that stops short.
    {"WriteFile:1:appendline", "WriteFile:1:half"},
};

#else

const fs::path shim = besideself("libadd_step_shim.so");

// LeakSanitizer cannot work under a tracer, and a preloaded library cannot come before the
// sanitizer's runtime: it needs to only when it replaces allocation, which the shim does not.
std::pair<std::string, std::string> sanitizeroptions()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS",
            std::string(options ? options : "") + ":detect_leaks=0:verify_asan_link_order=0"};
}

// The writer with `faults` planted.
Ran planted(Lab& lab, const std::vector<std::string>& faults)
{
    return lab.runwriter({{"LD_PRELOAD", shim.string()},
                          {stepfaults::faultsvariable, faultlist(faults)},
                          sanitizeroptions()});
}

std::vector<Step> librarysteps(Lab& lab)
{
    lab.reset();
    const Ran clean = lab.runwriter({{"LD_PRELOAD", shim.string()},
                                     {stepfaults::logvariable, utf8(lab.place("log"))},
                                     sanitizeroptions()});
    return loggedsteps(lab, clean, "write", "stat", "pread");
}

// A line of strace's: the call, its arguments and its result.
struct Traced
{
    std::string call;
    std::string arguments;
    std::string result;
};

std::optional<Traced> tracedcall(const std::string& line)
{
    // The process is padded with spaces to a width of strace's own.
    const std::size_t start = line.find_first_not_of(' ', line.find(' '));
    const std::size_t open = line.find('(', start);
    const std::size_t equals = line.rfind(" = ");
    if (start == std::string::npos || open == std::string::npos ||
        line.compare(start, 3, "+++") == 0 || line.compare(start, 3, "---") == 0)
        return std::nullopt;
    return Traced{.call = line.substr(start, open - start),
                  .arguments = line.substr(open + 1),
                  .result = equals == std::string::npos ? "" : line.substr(equals + 3)};
}

// The call and the first of its arguments, the second too when the first is no file.
std::string headof(const Traced& traced)
{
    const std::size_t first = traced.arguments.find_first_of(",)");
    std::string head = traced.call + "(" + traced.arguments.substr(0, first);
    if (head.ends_with("AT_FDCWD"))
        head +=
            traced.arguments.substr(first, traced.arguments.find_first_of(",)", first + 1) - first);
    return head;
}

std::vector<std::string> tracelines(const Lab& lab)
{
    return linesof(readbytes(lab.place("trace")));
}

Ran traced(Lab& lab, std::vector<std::string> options)
{
    options.insert(options.begin(), {"-f", "-qq", "-o", utf8(lab.place("trace"))});
    options.push_back(besideself("verse_writer").string());
    return lab.run("strace", options, {sanitizeroptions()});
}

// Every system call of a clean Add that works on the verse file or its folder, from the first
// that names the file: the calls on what those opened, or naming them.
std::vector<Step> systemsteps(Lab& lab)
{
    lab.reset();
    const Ran clean = traced(lab, {});
    EXPECT_EQ(clean.ended.status, 0) << clean.message;
    const std::string file = "\"" + utf8(lab.versefile()) + "\"";
    const std::string folder = "\"" + utf8(lab.verses()) + "\"";
    std::vector<Step> steps;
    std::map<std::string, long> seen;
    std::set<std::string> opened;
    bool started = false;
    bool written = false;
    for (const std::string& line : tracelines(lab)) {
        const std::optional<Traced> call = tracedcall(line);
        if (!call)
            continue;
        const long at = ++seen[call->call];
        const std::string target = call->arguments.substr(0, call->arguments.find_first_of(",)"));
        const bool names = call->arguments.find(file) != std::string::npos ||
                           call->arguments.find(folder) != std::string::npos;
        started = started || names;
        if (!started || (!names && !opened.contains(target)))
            continue;
        steps.push_back({.call = call->call,
                         .at = at,
                         .afterwrite = written,
                         .afteradd = false,
                         .head = headof(*call)});
        written = written || call->call == "write";
        if (names && call->call == "openat" && !call->result.starts_with("-"))
            opened.insert(call->result);
        if (call->call == "close")
            opened.erase(target);
    }
    return steps;
}

// `run` with `fired` set to the call strace acted on, where it is the call in `step`.
Ran firedat(Lab& lab, Ran run, const Step& step, std::string_view mark)
{
    for (const std::string& line : tracelines(lab)) {
        const std::optional<Traced> call = tracedcall(line);
        if (call && line.find(mark) != std::string::npos && headof(*call) == step.head)
            run.fired.push_back(step.head);
    }
    return run;
}

Ran cutat(Lab& lab, const Step& step)
{
    const std::string when = ":when=" + std::to_string(step.at);
    const Ran run = traced(
        lab, {"-e", "trace=" + step.call, "-e", "inject=" + step.call + ":signal=SIGKILL" + when});
    // A call the kill came at is shown unfinished: it never ran.
    return firedat(lab, run, step, " = ?");
}

Ran failat(Lab& lab, const Step& step)
{
    const std::string error = step.call == "write" ? "ENOSPC" : "EIO";
    const Ran run = traced(
        lab, {"-e", "trace=" + step.call, "-e",
              "inject=" + step.call + ":error=" + error + ":when=" + std::to_string(step.at)});
    return firedat(lab, run, step, "(INJECTED)");
}

// A write that stops short, and the calls that take it back failing too.
const std::vector<std::vector<std::string>> partialfailures = {
    {"write:1:nothing"},
    {"write:1:half", "write:2:fail"},
    {"write:1:allbutone", "write:2:fail"},
    {"write:1:half", "write:2:fail", "ftruncate:1:fail"},
    {"write:1:half", "write:2:fail", "fsync:1:fail"},
    {"fsync:1:fail", "ftruncate:1:fail"},
    {"fsync:1:fail", "fsync:2:fail"},
    // Another program adds a line between the two writes of a record, the second of which fails.
    {"write:1:half", "write:2:appendline", "write:2:fail"},
};

#endif

// Whether the writer's message says the file keeps part of the verse, for sure or perhaps.
bool sayspartleft(std::string message)
{
    std::transform(message.begin(), message.end(), message.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return message.find("part of the verse") != std::string::npos;
}

// Whether it says so for sure.
bool sayspartstays(const std::string& message)
{
    return sayspartleft(message) && message.find("stays") != std::string::npos;
}

// What the steps of one table came to.
struct Tally
{
    int steps = 0;
    std::uint64_t lost = 0;
    int wrong = 0;

    Tally& operator+=(const Tally& other)
    {
        steps += other.steps;
        lost += other.lost;
        wrong += other.wrong;
        return *this;
    }
};

// One step's outcome: the bytes it lost, and what is wrong with it.
struct Verdict
{
    std::uint64_t lost = 0;
    std::vector<std::string> wrong;

    void count(Tally& tally, const std::string& where, const Ran& run) const
    {
        ++tally.steps;
        tally.lost += lost;
        if (wrong.empty())
            return;
        ++tally.wrong;
        std::string reasons;
        for (const std::string& reason : wrong)
            reasons += "\n  " + reason;
        ADD_FAILURE() << where << " (status " << run.ended.status << ", said \"" << run.message
                      << "\"):" << reasons;
    }
};

bool startswithall(const std::vector<std::string>& records, const std::vector<std::string>& start)
{
    return records.size() >= start.size() &&
           std::equal(start.begin(), start.end(), records.begin());
}

// What the writer, ended (`crashed`) or failed at one step, left in the file; `otherline` is
// what another program added meanwhile, if anything.
Verdict judgeleft(Lab& lab, const Ran& run, bool crashed, const std::string& otherline = {})
{
    Verdict verdict;
    const auto wrong = [&](const std::string& reason) { verdict.wrong.push_back(reason); };
    if (run.fired.empty())
        wrong("nothing planted fired");
    if (crashed && !killedbyfault(run.ended))
        wrong("the writer was not ended");
    if (!crashed && run.ended.status != 0 && run.ended.status != 1)
        wrong("the writer ended abnormally");
    for (const std::string& stray : lab.strays()) {
#ifdef _WIN32
        // Windows makes no file without a name: ended between writing the new file beside the
        // verse file and naming it, the Add leaves that one there, never anything at the name.
        if (crashed && stray.starts_with("prayerv.txt.") && stray.ends_with(".new"))
            continue;
#endif
        wrong("left " + stray + " beside the verse file");
    }

    const std::string old = lab.old();
    const std::optional<std::string> after = lab.file();
    const bool reportedadded = !crashed && run.ended.status == 0;
    if (!after) {
        if (lab.shape().bytes || !otherline.empty()) {
            wrong("the file is gone");
            verdict.lost += old.size() + otherline.size();
        }
        if (reportedadded) {
            wrong("the verse was reported added, but there is no file");
            verdict.lost += lab.added().size();
        }
        if (!crashed && run.ended.status == 1 && sayspartstays(run.message))
            wrong("the message says part of the verse stays, but there is no file");
        return verdict;
    }
    // The program takes an empty file for one without verses, and never builds the default one
    // in its place: an Add that makes the file can avoid leaving one, as building the default
    // file does, by writing it beside the name and moving it there whole.
    if (!lab.shape().bytes && after->empty())
        wrong("an empty file was left where there was none");
    const std::size_t kept = commonprefix(*after, old);
    if (kept < old.size()) {
        wrong("old bytes changed from byte " + std::to_string(kept) + ": " + shown(*after));
        verdict.lost += old.size() - kept;
        return verdict;
    }
    std::string tail = after->substr(old.size());
    if (!otherline.empty()) {
        const std::size_t at = tail.find(otherline);
        if (at == std::string::npos) {
            wrong("the other program's line is gone");
            verdict.lost += otherline.size();
        } else {
            tail.erase(at, otherline.size());
        }
    }
    const bool none = tail.empty();
    const bool whole = tail == lab.added();
    const bool part = !none && !whole && lab.added().starts_with(tail);
    if (!none && !whole && !part)
        wrong("after the old bytes stands what no clean Add writes: " + shown(tail));
    if (reportedadded && !whole) {
        wrong("the verse was reported added, but the file does not hold it once, whole");
        verdict.lost += lab.added().size() - commonprefix(tail, lab.added());
    }
    if (crashed && part)
        wrong("part of the verse was left: " + shown(tail));
    if (!crashed && run.ended.status == 1) {
        if (none && sayspartstays(run.message))
            wrong("the message says part of the verse stays, but none does");
        if (!none && !sayspartleft(run.message))
            wrong("the file keeps " + shown(tail) + ", and the message does not say so");
    }

    // Another program's line changes how the file reads: what matters then is that both its
    // bytes and the old ones stay.
    if (!otherline.empty())
        return verdict;
    const std::vector<std::string> records = lab.records(after);
    std::vector<std::string> cleanold = lab.cleanrecords();
    cleanold.pop_back();
    if (none && records != lab.oldrecords())
        wrong("the old verses do not read as before");
    if (whole && records != lab.cleanrecords())
        wrong("the verses do not read as after a clean Add");
    if (part && !startswithall(records, lab.oldrecords()) && !startswithall(records, cleanold))
        wrong("the old verses do not read as before");
    return verdict;
}

bool holdsnul(std::string_view bytes, Encoding encoding)
{
    return bytes.find(encoding == Encoding::utf8
                          ? std::string_view("\0", 1)
                          : std::string_view("\0\0", 2)) != std::string_view::npos;
}

// What the writer left, with another program changing the file just before one of its steps.
Verdict judgemeddled(Lab& lab, const Ran& run, Action action, const Step& step)
{
    Verdict verdict;
    const auto wrong = [&](const std::string& reason) { verdict.wrong.push_back(reason); };
    if (run.fired.empty())
        wrong("the other program did not act");
    for (const std::string& fired : run.fired)
        if (fired.ends_with(stepfaults::couldnot))
            wrong(fired);
    if (run.ended.status != 0 && run.ended.status != 1)
        wrong("the writer ended abnormally");
    for (const std::string& stray : lab.strays())
        wrong("left " + stray + " beside the verse file");

    const std::string after = lab.file().value_or("");
    const std::string other = lab.otherbytes(action);
    if (action == Action::appendline) {
        const std::size_t kept = commonprefix(after, lab.old());
        verdict.lost += lab.old().size() - kept;
        if (kept < lab.old().size())
            wrong("old bytes changed from byte " + std::to_string(kept));
        if (after.find(other, lab.old().size()) == std::string::npos) {
            wrong("the other program's line is gone");
            verdict.lost += other.size();
        }
    } else {
        const std::size_t kept = commonprefix(after, other);
        verdict.lost += other.size() - kept;
        if (kept < other.size())
            wrong("the file the other program saved changed from byte " + std::to_string(kept));
    }
    if (holdsnul(after, lab.shape().encoding))
        wrong("a NUL character appeared");

    const std::vector<std::string> records = lab.records(after);
    const auto verses = std::count(records.begin(), records.end(), "[" + verse + "]");
    // A file saved over the verse once it was written, or put at the name once the Add is done,
    // is the last word on it: the verse goes with the rest of what the file held.
    const bool overwritten =
        after == other && ((action == Action::saveshorter && step.afterwrite) ||
                           (action == Action::replace && step.afteradd));
    if (run.ended.status == 0 && verses != 1 && !overwritten) {
        wrong("the verse was reported added, but reads " + std::to_string(verses) +
              " times from the file: " + shown(after));
        if (verses == 0)
            verdict.lost += lab.added().size();
    }
    if (action == Action::appendline && step.beforelook && (run.ended.status != 0 || verses != 1))
        wrong("the other program's line was there to see before the write, yet the verse was "
              "not added once: " +
              run.message);
    if (run.ended.status == 1 && verses > 0 && !sayspartleft(run.message))
        wrong("the verse is in the file, but the writer says it was not added");
    return verdict;
}

void printtally(const std::string& table, const std::string& what, const Tally& tally,
                std::string_view shape = {})
{
    std::cout << (shape.empty() ? table : "  " + std::string(shape)) << ": " << tally.steps
              << " steps " << what << ", " << tally.lost << " bytes lost";
    if (tally.wrong > 0)
        std::cout << ", " << tally.wrong << " not as they should be";
    std::cout << std::endl;
}

TEST(AddSteps, CrashAtEveryStepLosesNoByte)
{
    Tally total;
    for (const Shape& shape : shapes()) {
        Lab lab(shape);
        Tally tally;
        for (const Step& step : systemsteps(lab)) {
            lab.reset();
            const Ran run = cutat(lab, step);
            judgeleft(lab, run, true)
                .count(tally, shape.name + ", ended at " + step.described(), run);
        }
        EXPECT_GT(tally.steps, 0);
        printtally("", "cut", tally, shape.name);
        total += tally;
    }
    printtally("crash at every step", "cut", total);
}

TEST(AddSteps, FailureAtEveryStepLosesNoByte)
{
    Tally total;
    for (const Shape& shape : shapes()) {
        Lab lab(shape);
        Tally tally;
        for (const Step& step : systemsteps(lab)) {
            lab.reset();
            const Ran run = failat(lab, step);
            judgeleft(lab, run, false)
                .count(tally, shape.name + ", failed at " + step.described(), run);
        }
        EXPECT_GT(tally.steps, 0);
        for (const std::vector<std::string>& faults : partialfailures) {
            lab.reset();
            const bool meddled = std::any_of(faults.begin(), faults.end(), [](const auto& fault) {
                return fault.ends_with(":appendline");
            });
            lab.setotherbytes(Action::appendline);
            const Ran run = planted(lab, faults);
            Verdict verdict =
                judgeleft(lab, run, false, meddled ? lab.otherbytes(Action::appendline) : "");
            // A missing file is made whole beside the name: a write to it is never taken back.
            const std::size_t firing = lab.shape().bytes ? faults.size() : 1;
            if (run.fired.size() < firing)
                verdict.wrong.push_back("not all that was planted fired");
            verdict.count(tally, shape.name + ", with " + faultlist(faults), run);
        }
        printtally("", "failed", tally, shape.name);
        total += tally;
    }
    printtally("failure at every step", "failed", total);
}

TEST(AddSteps, AnotherProgramAtEveryStepKeepsItsBytesAndTheVerse)
{
    const Action actions[] = {Action::appendline, Action::saveshorter, Action::replace};
    Tally total;
    for (const Shape& shape : shapes()) {
        Lab lab(shape);
        Tally tally;
        const std::vector<Step> steps = librarysteps(lab);
        for (const Action action : actions) {
            lab.setotherbytes(action);
            for (const Step& step : steps) {
                lab.reset();
                const Ran run = planted(lab, {step.fault(action)});
                judgemeddled(lab, run, action, step)
                    .count(tally, shape.name + ", " + step.fault(action), run);
            }
        }
        EXPECT_GT(tally.steps, 0);
        printtally("", "meddled with", tally, shape.name);
        total += tally;
    }
    printtally("another program at every step", "meddled with", total);
}

} // namespace
