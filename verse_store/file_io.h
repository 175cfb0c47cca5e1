#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The verse store's few calls into the system: one interface, implemented once for POSIX systems
// (file_io_posix.cpp) and once for Windows (file_io_windows.cpp). Paths are UTF-8 throughout;
// only the Windows half turns them into UTF-16, at the call.

namespace orlinde {

// What a file was when it was looked at: which file, how long, when last written. Two stamps
// differ when the file at a name was replaced or written meanwhile.
struct FileStamp
{
    std::uint64_t device = 0; // with `file`, which file it is
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's own units
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The folder that holds `path`, and the name beside `path` with `suffix` added to it.
std::string folderof(std::string_view path);
std::string siblingof(std::string_view path, std::string_view suffix);
// A name beside `path` that no other process of ours uses at the same time.
std::string buildingname(std::string_view path);
unsigned long processid();
// The process that `name`, in the folder of a file named `file`, is the building name of; none
// when it is no such name.
std::optional<unsigned long> buildingprocess(std::string_view name, std::string_view file);
// The last name in `path`, without the folder.
std::string_view filenameof(std::string_view path);

// Removes the building names beside `path` that runs ended half-way left for good: those whose
// process is gone. Only regular files at such names go; anything else, and anything that cannot
// be looked at, is left as it is.
void removeleftovers(const std::string& path);

// The system's reason for `reason`, in words, as UTF-8.
std::string systemreason(std::error_code reason);

// How long an Add waits for another program to let go of the file, and how often it looks again.
inline constexpr std::chrono::milliseconds lockpatience{2000};
inline constexpr std::chrono::milliseconds lockretry{1};
// Called while the lock is awaited, with how long to wait: the caller keeps its windows painting.
using LockWait = std::function<void(std::chrono::milliseconds)>;

// Lets other programs run for `time`, or, for no time, once.
void pausefor(std::chrono::microseconds time);

// One open file of the system's own: no stdio buffer under the reader's, and every failure with
// the system's own reason.
//
// Opening never blocks and checks what it opened, not what stood at the name a moment before:
// anything but a regular file (a folder, a pipe, a device) is closed again and refused. On
// Windows a file is shared in every way, so an editor may save, replace or delete it meanwhile.
class SystemFile
{
public:
    enum class Mode {
        read,   // reading from the start
        append, // reading, and writing at the end only; never created (see createfile)
    };

    SystemFile() = default;
    // On failure the file is not open and `error` says why. A link whose target is missing is
    // refused with versefile_errc::dangling_link, and nothing is created at its target.
    SystemFile(const std::string& path, Mode mode, std::error_code& error);
    ~SystemFile();
    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;

    bool isopen() const;
    // The stamp of the file as it was opened, or as restamp last found it.
    const FileStamp& stamp() const { return stamp_; }
    std::error_code restamp();
    // Takes `stamp` for the file's: it was written and put back as it was, and reading goes on.
    void takestamp(const FileStamp& stamp) { stamp_ = stamp; }

    // Lets go of the system's handle between reads where holding it would keep other programs
    // from saving the file (Windows); elsewhere it keeps it. The position is kept either way.
    void letgo();
    // Takes the file up again after letgo at the position it had. False when it cannot be, the
    // file at the name no longer being the one let go, unchanged (Windows), or the file closed.
    bool takeback();
    // Whether the file at the name is still the one opened, unchanged since: not replaced,
    // written or removed. Asks the system once; the file is taken back first.
    bool unchangedatname() const;

    // The bytes read at the current position, 0 at the end; on failure -1 and `error` set.
    std::int64_t read(char* buffer, std::size_t size, std::error_code& error);
    std::error_code seek(std::uint64_t offset);
    // Reads `size` bytes at `offset` without moving the position; fewer only at the end.
    std::int64_t readat(std::uint64_t offset, char* buffer, std::size_t size,
                        std::error_code& error);

    // Takes the exclusive lock every writer of the verse file takes, held until close. While
    // another program holds it, tries again every `lockretry` through `wait`, and gives up after
    // `lockpatience` with versefile_errc::in_use. `waited` says whether another program held it
    // first, and so may have written meanwhile.
    std::error_code lock(const LockWait& wait, bool& waited);
    // One try at that lock, without waiting. On a file system that has no such locks (a network
    // one without its lock service) there is nothing to wait for: `locked` is true, and the one
    // write at the end stands alone.
    std::error_code trylock(bool& locked);
    // Whether the file is still the one at its name: false only when it was removed, or another
    // file stands at the name now. When the system cannot tell, it is taken to be. Asks only about
    // the name: which file this is comes from the stamp.
    bool stillatname() const;
    // Takes the stamp from the file at the name when that is this file, one question for both;
    // false, the stamp as it was, when another file or none stands there or the system cannot
    // tell.
    bool restampatname();
    // One write of all of `bytes` at the end of the file, wherever another writer left it;
    // `written` says how many of them went in, also when it fails.
    std::error_code append(std::string_view bytes, std::uint64_t& written);
    // Cuts the file back to `size` bytes, less than it holds: only to take back what this handle
    // wrote.
    std::error_code cutback(std::uint64_t size);
    // Returns once what was written is on the disk.
    std::error_code flush();
    void close();

private:
    std::string path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::uint64_t position_ = 0; // kept across letgo
    FileStamp stamp_;
};

// Creates `path` with `bytes`, durably and only where nothing stands: written beside it, flushed
// to the disk, then put in place without replacing anything. When something took the name
// meanwhile it is left as it is, and that is no failure: nothing is created, and `created` says
// so. A file system that can put no file in place that way (FAT and exFAT through FUSE, some
// shared folders) gets it written at the name itself, made there only where nothing stands, and
// removed again when the write fails. Leftovers of runs that ended half-way go first.
std::error_code createfile(const std::string& path, std::string_view bytes, bool& created);

} // namespace orlinde
