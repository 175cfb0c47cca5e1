// The verse source in-process: how fast it walks the large file next to a plain read() of it, and
// what one request and one Add cost.

#include "text_source.h"
#include "verse_library.h"
#include "verse_source.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Made once a run, in the temporary folder.
const fs::path& libraryfile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-library.txt";
        writeverselibrary(f);
        return f;
    }();
    return file;
}

// The same verses as Notepad's "Unicode" saves them.
const fs::path& utf16libraryfile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-library-utf16.txt";
        writeverselibrary(f, libraryrecords, LibraryEncoding::utf16);
        return f;
    }();
    return file;
}

// A file descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

// Cuts the file to `size` bytes and flushes that to the disk, so that the next flush carries only
// what is written after it.
bool cutback(const fs::path& file, std::uintmax_t size)
{
    const Descriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    return fd.get() >= 0 && ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0 &&
           ::fsync(fd.get()) == 0;
}

// The large files Adds write to, made once a run, each on the disk before the first Add so that
// no Add's flush carries the file's own making.
const fs::path& appendlibraryfile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-append-library.txt";
        writeverselibrary(f);
        cutback(f, fs::file_size(f));
        return f;
    }();
    return file;
}

// The same verses one a line, with no double quote anywhere: nothing near the end tells an Add
// whether it is inside a verse.
const fs::path& unquotedlinesfile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-unquoted-lines.txt";
        writeunquotedlines(f);
        cutback(f, fs::file_size(f));
        return f;
    }();
    return file;
}

const fs::path& onerecordfile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-one-record.txt";
        std::ofstream(f, std::ios::binary) << orlinde::encoderecord(orlinde::defaultverses[0]);
        return f;
    }();
    return file;
}

void wholefile(benchmark::State& state)
{
    orlinde::VerseSource verses(libraryfile());
    verses.openorthrow();
    for (auto _ : state)
        for (std::uint32_t i = 0; i < libraryrecords; ++i)
            benchmark::DoNotOptimize(verses.nextverse());
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(libraryfile())));
}
BENCHMARK(wholefile)->Name("nextverse_whole_file")->Unit(benchmark::kMillisecond);

// The reader alone, without the check for a changed file that each request makes.
void readerwalk(benchmark::State& state, const fs::path& (*file)())
{
    orlinde::VerseSource verses(file());
    for (auto _ : state) {
        verses.openorthrow();
        while (!verses.atend())
            benchmark::DoNotOptimize(verses.readnext());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file())));
}
BENCHMARK_CAPTURE(readerwalk, utf8, libraryfile)
    ->Name("readnext_whole_file")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readerwalk, utf16, utf16libraryfile)
    ->Name("readnext_whole_utf16_file")
    ->Unit(benchmark::kMillisecond);

// The most a reader can do: read() into a buffer of the size the verse source reads with.
void rawread(benchmark::State& state)
{
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(libraryfile().c_str(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0)
            benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(libraryfile())));
}
BENCHMARK(rawread)->Name("read_whole_file")->Unit(benchmark::kMillisecond);

// One click in the middle of the large file.
void typicalrequest(benchmark::State& state)
{
    orlinde::VerseSource verses(libraryfile());
    verses.openorthrow();
    for (auto _ : state)
        benchmark::DoNotOptimize(verses.nextverse());
}
BENCHMARK(typicalrequest)->Name("nextverse_typical");

// A file of one record: every request after the first starts the file again.
void startagain(benchmark::State& state)
{
    orlinde::VerseSource verses(onerecordfile());
    verses.openorthrow();
    verses.nextverse();
    for (auto _ : state)
        benchmark::DoNotOptimize(verses.nextverse());
}
BENCHMARK(startagain)->Name("nextverse_start_again");

// What any start-again costs the system here: the calls it cannot do without.
void systemfloor(benchmark::State& state)
{
    char buffer[4096];
    struct stat status;
    for (auto _ : state) {
        ::stat(onerecordfile().c_str(), &status);
        const int fd = ::open(onerecordfile().c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
        ::close(fd);
    }
}
BENCHMARK(systemfloor)->Name("stat_open_read_close");

// What every request now asks the system: has the file changed since it was opened?
void statfloor(benchmark::State& state)
{
    struct stat status;
    for (auto _ : state)
        benchmark::DoNotOptimize(::stat(libraryfile().c_str(), &status));
}
BENCHMARK(statfloor)->Name("stat");

// The unquoted lines after a first line whose quote never closes: a verse that, but for the
// quote's reach, would run to the end of the file.
const fs::path& strayquotefile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-stray-quote.txt";
        const fs::path lines = fs::temp_directory_path() / "orlinde-bench-stray-quote-lines.txt";
        writeunquotedlines(lines);
        {
            std::ofstream out(f, std::ios::binary);
            out << "\"Psalm 23:1  The Lord is my shepherd\r\n" << std::ifstream(lines).rdbuf();
        }
        fs::remove(lines);
        cutback(f, fs::file_size(f));
        return f;
    }();
    return file;
}

// The five default verses, as a new verse file holds them.
const fs::path& defaultversesfile()
{
    static const fs::path file = [] {
        fs::path f = fs::temp_directory_path() / "orlinde-bench-default.txt";
        std::ofstream out(f, std::ios::binary);
        for (const std::string_view verse : orlinde::defaultverses)
            out << orlinde::encoderecord(verse);
        out.close();
        cutback(f, fs::file_size(f));
        return f;
    }();
    return file;
}

// The first request on a file whose first line opens a quote that never closes.
void strayquote(benchmark::State& state)
{
    orlinde::VerseSource verses(strayquotefile().string());
    for (auto _ : state) {
        verses.close();
        benchmark::DoNotOptimize(verses.nextverse());
    }
}
BENCHMARK(strayquote)->Name("nextverse_stray_quote")->Unit(benchmark::kMicrosecond);

constexpr std::size_t longrunsize = 45 * 1000 * 1000;

// Two verses around 45 MB that hold none: blank lines, or one line.
const fs::path& longrunfile(bool blanklines)
{
    static const auto make = [](const char* name, bool blank) {
        fs::path f = fs::temp_directory_path() / name;
        std::ofstream out(f, std::ios::binary);
        out << "\"first\"\r\n";
        const std::string piece = blank ? std::string("  \r\n") : std::string(1000, 'x');
        for (std::size_t written = 0; written < longrunsize; written += piece.size())
            out << piece;
        out << (blank ? "" : "\r\n") << "\"after\"\r\n";
        return f;
    };
    static const fs::path blank = make("orlinde-bench-blank-run.txt", true);
    static const fs::path line = make("orlinde-bench-one-line.txt", false);
    return blanklines ? blank : line;
}

// One cycle through that file, two requests, once an earlier pass went over the run; and the
// first pass, which reads it through.
void longrun(benchmark::State& state, bool blanklines, bool firstpass)
{
    const std::string file = longrunfile(blanklines).string();
    auto verses = std::make_unique<orlinde::VerseSource>(file);
    for (auto _ : state) {
        if (firstpass)
            verses = std::make_unique<orlinde::VerseSource>(file);
        benchmark::DoNotOptimize(verses->nextverse());
        benchmark::DoNotOptimize(verses->nextverse());
    }
}
BENCHMARK_CAPTURE(longrun, blank_known, true, false)
    ->Name("cycle_blank_run_known")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(longrun, blank_first, true, true)
    ->Name("cycle_blank_run_first")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(longrun, line_known, false, false)
    ->Name("cycle_one_line_known")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(longrun, line_first, false, true)
    ->Name("cycle_one_line_first")
    ->Unit(benchmark::kMillisecond);

// One Add: open, lock, look at the end, write, flush to the disk, close.
void appendone(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / "orlinde-bench-append.txt";
    fs::remove(file);
    orlinde::VerseSource verses(file);
    for (auto _ : state)
        verses.append(orlinde::defaultverses[1]);
    fs::remove(file);
}
BENCHMARK(appendone)->Name("append")->Unit(benchmark::kMicrosecond);

// What any durable append costs the system here.
void durablewritefloor(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / "orlinde-bench-append-floor.txt";
    const std::string record = orlinde::encoderecord(orlinde::defaultverses[1]);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        benchmark::DoNotOptimize(::write(fd, record.data(), record.size()));
        ::fsync(fd);
        ::close(fd);
    }
    fs::remove(file);
}
BENCHMARK(durablewritefloor)->Name("open_write_fsync_close")->Unit(benchmark::kMicrosecond);

// How much of the end of a file is compared before and after an Add.
constexpr std::uintmax_t tailbytes = 64 * 1024;

std::string readpart(const fs::path& file, std::uintmax_t offset, std::uintmax_t count)
{
    std::string bytes(static_cast<std::size_t>(count), '\0');
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return in ? bytes : std::string();
}

// Writes `bytes` at the end of the file as the least a durable append needs: open, write, fsync,
// close.
bool durablewrite(const fs::path& file, const std::string& bytes)
{
    const Descriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    return fd.get() >= 0 &&
           ::write(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
           ::fsync(fd.get()) == 0;
}

double seconds(std::chrono::steady_clock::duration time)
{
    return std::chrono::duration<double>(time).count();
}

// One Add at the end of a large file, next to its floor: the very bytes that Add writes, written
// to the same file in one open, write, fsync and close. The two take turns, so that whatever else
// the machine does weighs on both alike. After each, what it wrote is cut off again, outside the
// timed parts and flushed to the disk too, so that every write finds the same end and its flush
// carries only its own bytes. Letting the records pile up instead would measure Adds to a file
// that ends in this benchmark's own records, and an Add reads the end before it writes.
void appendnexttofloor(benchmark::State& state, const fs::path& (*file)())
{
    using clock = std::chrono::steady_clock;
    const std::uintmax_t size = fs::file_size(file());
    const std::uintmax_t tailstart = size - std::min<std::uintmax_t>(size, tailbytes);
    const std::string tail = readpart(file(), tailstart, size - tailstart);
    orlinde::VerseSource verses(file().string());
    verses.append(orlinde::defaultverses[1]);
    const std::string bytes = readpart(file(), size, fs::file_size(file()) - size);
    // Cutting back undoes an Add only when it wrote nothing before the old end.
    if (bytes.empty() || readpart(file(), tailstart, size - tailstart) != tail ||
        !cutback(file(), size)) {
        state.SkipWithError("could not tell what an Add writes, or it changed what was there");
        return;
    }
    clock::duration addtime{};
    clock::duration floortime{};
    for (auto _ : state) {
        const clock::time_point addstart = clock::now();
        verses.append(orlinde::defaultverses[1]);
        const clock::duration add = clock::now() - addstart;
        bool done = cutback(file(), size);
        const clock::time_point floorstart = clock::now();
        done = done && durablewrite(file(), bytes);
        floortime += clock::now() - floorstart;
        if (!done || !cutback(file(), size)) {
            state.SkipWithError("could not write or cut back the file");
            break;
        }
        addtime += add;
        state.SetIterationTime(seconds(add));
    }
    state.counters["floor_seconds"] =
        benchmark::Counter(seconds(floortime), benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_floor"] = seconds(addtime) / seconds(floortime);
}
// A fixed count of turns for each repetition, as each turn flushes twice more outside the timed
// parts: enough turns to outweigh one slow flush, few enough to keep the run to seconds.
constexpr benchmark::IterationCount turns = 100;
BENCHMARK_CAPTURE(appendnexttofloor, library, appendlibraryfile)
    ->Name("append_large_file")
    ->UseManualTime()
    ->Iterations(turns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendnexttofloor, unquoted, unquotedlinesfile)
    ->Name("append_unquoted_lines")
    ->UseManualTime()
    ->Iterations(turns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendnexttofloor, defaults, defaultversesfile)
    ->Name("append_default_file")
    ->UseManualTime()
    ->Iterations(turns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(appendnexttofloor, strayquote, strayquotefile)
    ->Name("append_stray_quote")
    ->UseManualTime()
    ->Iterations(turns)
    ->Unit(benchmark::kMillisecond);

// After Edit Verses or Add: close, open, and the first request, on the large file.
void afterreopen(benchmark::State& state)
{
    orlinde::VerseSource verses(libraryfile());
    for (auto _ : state) {
        verses.close();
        verses.openorthrow();
        benchmark::DoNotOptimize(verses.nextverse());
    }
}
BENCHMARK(afterreopen)->Name("close_open_nextverse");

} // namespace

BENCHMARK_MAIN();
