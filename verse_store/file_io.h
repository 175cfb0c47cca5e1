#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

// The verse store's few calls into the system, the same on every system it builds for.

namespace orlinde {

// What a file was when it was looked at: which file, how long, when last written. Two stamps
// differ when the file at a name was replaced or written meanwhile.
struct FileStamp
{
    std::uint64_t device = 0; // with `file`, which file it is; 0 where a name gives no cheap id
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's own units
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path` now, following links; `error` says why there is none.
FileStamp stampof(const std::filesystem::path& path, std::error_code& error);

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
        append, // reading, and writing at the end only; created when missing
    };

    SystemFile() = default;
    // On failure the file is not open and `error` says why. A link whose target is missing is
    // refused with versefile_errc::dangling_link, and nothing is created at its target.
    SystemFile(const std::filesystem::path& path, Mode mode, std::error_code& error);
    ~SystemFile();
    SystemFile(SystemFile&& other) noexcept;
    SystemFile& operator=(SystemFile&& other) noexcept;

    bool isopen() const;
    // The stamp of the file as it was opened.
    const FileStamp& stamp() const { return stamp_; }

    // The bytes read at the current position, 0 at the end; on failure -1 and `error` set.
    std::int64_t read(char* buffer, std::size_t size, std::error_code& error);
    std::error_code seek(std::uint64_t offset);
    // Reads `size` bytes at `offset` without moving the position; fewer only at the end.
    std::int64_t readat(std::uint64_t offset, char* buffer, std::size_t size,
                        std::error_code& error);

    // Waits for the exclusive lock every writer of the verse file takes, held until close.
    std::error_code lock();
    std::error_code size(std::uint64_t& bytes);
    // One write of all of `bytes` at the end of the file, wherever another writer left it.
    std::error_code append(std::string_view bytes);
    std::error_code truncate(std::uint64_t bytes);
    // Returns once what was written is on the disk.
    std::error_code flush();
    void close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    FileStamp stamp_;
};

// Creates `path` afresh with `bytes` and makes it durable: written beside it, flushed to the
// disk, then renamed over it, so a failure or a crash leaves either the old file or the whole
// new one. A link at `path` is followed: the file it names is replaced, the link kept.
std::error_code replacefile(const std::filesystem::path& path, std::string_view bytes);

} // namespace orlinde
