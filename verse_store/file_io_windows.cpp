#include "file_io.h"

#include "verse_file.h"
#include "windows_text.h"

#include <memory>
#include <optional>
#include <utility>
#include <windows.h>

namespace orlinde {

namespace {

std::error_code lasterror()
{
    const DWORD code = GetLastError();
    return {static_cast<int>(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE),
            std::system_category()};
}

std::uint64_t join(DWORD high, DWORD low)
{
    return (std::uint64_t{high} << 32) | low;
}

// A handle that is closed when it goes.
struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

constexpr DWORD shareall = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

ScopedHandle openhandle(const std::string& path, DWORD access, DWORD sharing, DWORD disposition,
                        DWORD flags = 0)
{
    // Backup semantics let a folder be opened too, so it is told apart from a file by what it is.
    const HANDLE handle =
        CreateFileW(widen(path).c_str(), access, sharing, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    return ScopedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Which file `handle` is, how long and when last written.
std::error_code stampof(HANDLE handle, FileStamp& stamp, BY_HANDLE_FILE_INFORMATION& info)
{
    if (!GetFileInformationByHandle(handle, &info))
        return lasterror();
    stamp =
        FileStamp{.device = info.dwVolumeSerialNumber,
                  .file = join(info.nFileIndexHigh, info.nFileIndexLow),
                  .size = join(info.nFileSizeHigh, info.nFileSizeLow),
                  .modified = static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                             info.ftLastWriteTime.dwLowDateTime))};
    return {};
}

// Anything but a regular file is refused.
std::error_code checkregular(HANDLE handle, FileStamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (const std::error_code error = stampof(handle, stamp, info))
        return error;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::make_error_code(std::errc::is_a_directory);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return versefile_errc::not_a_regular_file;
    return {};
}

// Whether a link stands at the name, opened as itself rather than followed: when the file does
// not open, a link to a missing file.
bool linkstands(const std::string& path)
{
    return openhandle(path, FILE_READ_ATTRIBUTES, shareall, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT) != nullptr;
}

// Far beyond any verse file's end, so the lock that serialises the writers never stands in the
// way of a reader: Windows enforces the locks it grants on the bytes they cover.
constexpr DWORD lockoffsethigh = 0x7FFFFFFF;

OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

std::error_code writeall(HANDLE handle, std::string_view bytes, std::uint64_t& written)
{
    DWORD count = 0;
    const BOOL wrote =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    const std::error_code error = wrote ? std::error_code() : lasterror();
    written = count;
    if (error)
        return error;
    if (count != bytes.size())
        return {ERROR_DISK_FULL, std::system_category()};
    return {};
}

bool nametaken(std::error_code error)
{
    return error == std::error_code(ERROR_ALREADY_EXISTS, std::system_category()) ||
           error == std::error_code(ERROR_FILE_EXISTS, std::system_category());
}

// How a file system, or the redirector of a network one, says it cannot do what it was asked at
// all, as against failing at it.
bool cannotdo(DWORD error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

} // namespace

std::string systemreason(std::error_code reason)
{
    // The C++ library gives Windows' own reasons in the ANSI code page, which is not UTF-8 on most
    // systems, so they are asked of the system in UTF-16 instead.
    if (reason.category() == std::system_category()) {
        wchar_t* wide = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(reason.value()), 0,
                           reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
        const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(wide, &LocalFree);
        std::wstring_view text(wide, length);
        while (!text.empty() &&
               (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
            text.remove_suffix(1);
        if (!text.empty())
            return narrow(text);
    }
    return reason.message();
}

std::wstring widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size,
                                                                  nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), static_cast<int>(utf8.size()),
                        nullptr, nullptr);
    return utf8;
}

unsigned long processid()
{
    return GetCurrentProcessId();
}

void pausefor(std::chrono::microseconds time)
{
    if (time.count() == 0)
        SwitchToThread();
    else
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(time).count()));
}

SystemFile::SystemFile(const std::string& path, Mode mode, std::error_code& error) : path_(path)
{
    // Writes to a handle with FILE_APPEND_DATA and no FILE_WRITE_DATA always go to the end.
    const DWORD access = mode == Mode::read ? GENERIC_READ : FILE_GENERIC_READ | FILE_APPEND_DATA;
    ScopedHandle handle = openhandle(path, access, shareall, OPEN_EXISTING);
    if (!handle && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A link to a missing file is left as it is, and no file appears at its target.
        if (linkstands(path)) {
            error = versefile_errc::dangling_link;
            return;
        }
    }
    if (!handle) {
        error = lasterror();
        return;
    }
    error = checkregular(handle.get(), stamp_);
    if (!error)
        handle_ = handle.release();
}

SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, nullptr)),
      position_(other.position_), stamp_(other.stamp_)
{
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, nullptr);
        position_ = other.position_;
        stamp_ = other.stamp_;
    }
    return *this;
}

bool SystemFile::isopen() const
{
    return handle_ != nullptr;
}

void SystemFile::close()
{
    if (handle_)
        CloseHandle(std::exchange(handle_, nullptr));
}

// Editors open the file for writing without letting anyone read it meanwhile (Notepad's "Save"
// among them): a handle held while the user is away would make their save fail.
void SystemFile::letgo()
{
    close();
}

bool SystemFile::takeback()
{
    if (handle_)
        return true;
    ScopedHandle handle = openhandle(path_, GENERIC_READ, shareall, OPEN_EXISTING);
    FileStamp now;
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || stampof(handle.get(), now, info) || now != stamp_)
        return false;
    handle_ = handle.release();
    return !seek(position_);
}

// Taken back only while unchanged: nothing more to ask.
bool SystemFile::unchangedatname() const
{
    return handle_ != nullptr;
}

std::int64_t SystemFile::read(char* buffer, std::size_t size, std::error_code& error)
{
    DWORD count = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, nullptr)) {
        error = lasterror();
        return -1;
    }
    position_ += count;
    return count;
}

std::int64_t SystemFile::readat(std::uint64_t offset, char* buffer, std::size_t size,
                                std::error_code& error)
{
    OVERLAPPED where = at(offset);
    DWORD count = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, &where)) {
        error = lasterror();
        if (error.value() == ERROR_HANDLE_EOF) {
            error.clear();
            return 0;
        }
        return -1;
    }
    // A positioned read moves the file pointer on Windows: put it back where reading stands.
    if (const std::error_code moved = seek(position_)) {
        error = moved;
        return -1;
    }
    return count;
}

std::error_code SystemFile::seek(std::uint64_t offset)
{
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN))
        return lasterror();
    position_ = offset;
    return {};
}

std::error_code SystemFile::trylock(bool& locked)
{
    OVERLAPPED where{};
    where.OffsetHigh = lockoffsethigh;
    locked =
        LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where);
    if (locked || GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
        return {};
    // No locks here (some network redirectors): nobody can hold one either.
    if (cannotdo(GetLastError())) {
        locked = true;
        return {};
    }
    return lasterror();
}

bool SystemFile::stillatname() const
{
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard, sizeof standard))
        return true;
    if (standard.DeletePending)
        return false;
    const ScopedHandle atname = openhandle(path_, FILE_READ_ATTRIBUTES, shareall, OPEN_EXISTING);
    if (!atname)
        return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
    FileStamp there;
    BY_HANDLE_FILE_INFORMATION info;
    if (stampof(atname.get(), there, info))
        return true;
    return there.device == stamp_.device && there.file == stamp_.file;
}

// The name leads to a handle of its own here: no fewer questions than asking the handle.
bool SystemFile::restampatname()
{
    return !restamp() && stillatname();
}

std::error_code SystemFile::restamp()
{
    BY_HANDLE_FILE_INFORMATION info;
    return stampof(handle_, stamp_, info);
}

std::error_code SystemFile::append(std::string_view bytes, std::uint64_t& written)
{
    return writeall(handle_, bytes, written);
}

std::error_code SystemFile::cutback(std::uint64_t size)
{
    // The append handle may not cut the file; a second one, under the writers' lock, may.
    const ScopedHandle writer(ReOpenFile(handle_, GENERIC_WRITE, shareall, 0));
    if (writer.get() == INVALID_HANDLE_VALUE)
        return lasterror();
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(writer.get(), FileEndOfFileInfo, &end, sizeof end)
               ? std::error_code()
               : lasterror();
}

std::error_code SystemFile::flush()
{
    return FlushFileBuffers(handle_) ? std::error_code() : lasterror();
}

namespace {

// Written beside the name, flushed, then given the name: a run that ends half-way leaves only its
// own building name, which a later run removes. `cannot` when the file system can give it the name
// in no way that replaces nothing.
std::error_code createbeside(const std::string& path, std::string_view bytes, bool& cannot)
{
    cannot = false;
    const std::string building = buildingname(path);
    std::error_code error;
    {
        // Made afresh: what a run of this process's number left there goes first.
        DeleteFileW(widen(building).c_str());
        // Its name can go whatever becomes of the handle.
        const ScopedHandle file =
            openhandle(building, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW);
        if (!file)
            return lasterror();
        std::uint64_t written = 0;
        error = writeall(file.get(), bytes, written);
        if (!error && !FlushFileBuffers(file.get()))
            error = lasterror();
    }
    // A second name for the file replaces nothing that stands at the name, a link to a missing
    // file included, which wine would move a file over; a file system without such names (FAT)
    // moves it there, never over anything either.
    if (!error && !CreateHardLinkW(widen(path).c_str(), widen(building).c_str(), nullptr)) {
        error = lasterror();
        if (!nametaken(error)) {
            const bool moved =
                MoveFileExW(widen(building).c_str(), widen(path).c_str(), MOVEFILE_WRITE_THROUGH);
            cannot = !moved && cannotdo(GetLastError());
            error = moved ? std::error_code() : lasterror();
        }
    }
    DeleteFileW(widen(building).c_str());
    return error;
}

// Written at the name itself, made there only where nothing stands, a link to a missing file
// included: a crash meanwhile leaves it empty or in part. When the write fails, the file made
// here goes again through its own handle, never what another program put at the name meanwhile.
std::error_code createatname(const std::string& path, std::string_view bytes)
{
    const ScopedHandle file = openhandle(path, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                         CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file)
        return lasterror();
    std::uint64_t written = 0;
    std::error_code error = writeall(file.get(), bytes, written);
    if (!error && !FlushFileBuffers(file.get()))
        error = lasterror();
    if (error) {
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
    }
    return error;
}

// Whether the process numbered `process` has ended. One this process may not look at is there.
bool processgone(unsigned long process)
{
    // 0 is the system's idle process, never one of ours.
    if (process == 0)
        return false;
    const ScopedHandle running(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process)));
    if (!running)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    // Ended, though a handle on it keeps its number taken.
    return WaitForSingleObject(running.get(), 0) == WAIT_OBJECT_0;
}

// Closes a search of a folder when it goes.
struct SearchCloser
{
    void operator()(HANDLE search) const { FindClose(search); }
};
using ScopedSearch = std::unique_ptr<void, SearchCloser>;

} // namespace

void removeleftovers(const std::string& path)
{
    const std::string_view file = filenameof(path);
    const std::string folder(path.substr(0, path.size() - file.size()));
    WIN32_FIND_DATAW found;
    const HANDLE first = FindFirstFileW(widen(siblingof(path, ".*")).c_str(), &found);
    if (first == INVALID_HANDLE_VALUE)
        return;
    const ScopedSearch search(first);
    do {
        const std::string name = narrow(found.cFileName);
        const std::optional<unsigned long> process = buildingprocess(name, file);
        // Never through a link: the name itself goes, and only when it is a file.
        if (process &&
            !(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            processgone(*process))
            DeleteFileW(widen(folder + name).c_str());
    } while (FindNextFileW(search.get(), &found));
}

std::error_code createfile(const std::string& path, std::string_view bytes, bool& created)
{
    created = false;
    removeleftovers(path);
    bool cannot = false;
    std::error_code error = createbeside(path, bytes, cannot);
    if (cannot)
        error = createatname(path, bytes);
    if (error)
        return nametaken(error) ? std::error_code() : error;
    created = true;
    return {};
}

} // namespace orlinde
