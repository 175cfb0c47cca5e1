#include "verse_source.h"

#include "file_io.h"
#include "record_reader.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace orlinde {

namespace {

class FileSource : public ByteSource
{
public:
    FileSource(const fs::path& path, std::error_code& error) : file_(path, error), path_(path) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        if (ended_)
            return 0;
        const std::int64_t count = file_.read(buffer, size);
        if (count < 0)
            throw VerseFileError("read", path_, lasterror());
        // A regular file reads short only at its end: no need to ask the system again.
        ended_ = static_cast<std::size_t>(count) < size;
        return static_cast<std::size_t>(count);
    }

    void seek(std::uint64_t offset) override
    {
        if (!file_.seek(offset))
            throw VerseFileError("read", path_, lasterror());
        ended_ = false;
    }

private:
    ReadOnlyFile file_;
    fs::path path_;
    bool ended_ = false;
};

// Writes `bytes` and closes the file, returning the first failure.
std::error_code writeandclose(FileHandle file, std::string_view bytes)
{
    errno = 0;
    std::error_code failure;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0)
        failure = lasterror();
    if (std::fclose(file.release()) != 0 && !failure)
        failure = lasterror();
    return failure;
}

} // namespace

struct VerseSource::Reading
{
    Reading(const fs::path& path, std::error_code& error) : source(path, error), reader(source) {}

    FileSource source;
    RecordReader reader;
};

VerseSource::VerseSource(fs::path file) : file_(std::move(file)) {}

VerseSource::~VerseSource() = default;

std::error_code VerseSource::open()
{
    close();
    std::error_code error;
    const fs::file_status status = fs::status(file_, error);
    if (status.type() == fs::file_type::not_found)
        return std::make_error_code(std::errc::no_such_file_or_directory);
    if (error)
        return error;
    if (fs::is_directory(status))
        return std::make_error_code(std::errc::is_a_directory);
    if (!fs::is_regular_file(status))
        return versefile_errc::not_a_regular_file;
    auto reading = std::make_unique<Reading>(file_, error);
    if (error)
        return error;
    reading_ = std::move(reading);
    return {};
}

void VerseSource::openorthrow()
{
    if (const std::error_code error = open())
        throw VerseFileError("open", file_, error);
}

void VerseSource::close()
{
    reading_.reset();
}

bool VerseSource::isopen() const
{
    return reading_ != nullptr;
}

bool VerseSource::atend()
{
    return !reading_ || reading_->reader.atend();
}

std::string VerseSource::readnext()
{
    return reading_ ? reading_->reader.readnext() : std::string();
}

VerseOutcome VerseSource::nextverse()
{
    if (!atend())
        return readnext();
    close();
    if (open())
        return std::nullopt;
    try {
        if (atend())
            return std::nullopt;
        return readnext();
    } catch (const VerseFileError&) {
        return std::nullopt;
    }
}

void VerseSource::builddefaults()
{
    std::string contents;
    for (const std::string_view verse : defaultverses)
        contents += encoderecord(verse);

    fs::path building = file_;
    building += ".new";
    errno = 0;
    FileHandle file = openfile(building, "wb");
    if (!file)
        throw VerseFileError("create", file_, lasterror());
    std::error_code failure = writeandclose(std::move(file), contents);
    if (!failure)
        fs::rename(building, file_, failure);
    if (failure) {
        std::error_code ignored;
        fs::remove(building, ignored);
        throw VerseFileError("create", file_, failure);
    }
}

void VerseSource::append(std::string_view text)
{
    errno = 0;
    FileHandle file = openfile(file_, "ab");
    if (!file)
        throw VerseFileError("append to", file_, lasterror());
    const std::int64_t oldsize =
        seekfile(file.get(), 0, SEEK_END) == 0 ? tellfile(file.get()) : std::int64_t{-1};
    if (oldsize < 0)
        throw VerseFileError("append to", file_, lasterror());
    if (const std::error_code failure = writeandclose(std::move(file), encoderecord(text))) {
        std::error_code ignored;
        fs::resize_file(file_, static_cast<std::uintmax_t>(oldsize), ignored);
        throw VerseFileError("append to", file_, failure);
    }
}

} // namespace orlinde
