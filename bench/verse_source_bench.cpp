// The verse source in-process: how fast it walks the large file next to a plain read() of it, and
// what one request costs.

#include "text_source.h"
#include "verse_library.h"
#include "verse_source.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
