#include "verse_source.h"

#include "file_io.h"
#include "record_reader.h"
#include "text_source.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace orlinde {

namespace {

class FileSource : public ByteSource
{
public:
    FileSource(const fs::path& path, std::error_code& error)
        : file_(path, SystemFile::Mode::read, error), path_(path)
    {
    }

    const FileStamp& stamp() const { return file_.stamp(); }

    std::size_t read(char* buffer, std::size_t size) override
    {
        if (ended_)
            return 0;
        std::error_code error;
        const std::int64_t count = file_.read(buffer, size, error);
        if (count < 0)
            throw VerseFileError("read", path_, error);
        // A regular file reads short only at its end: no need to ask the system again.
        ended_ = static_cast<std::size_t>(count) < size;
        return static_cast<std::size_t>(count);
    }

    void seek(std::uint64_t offset) override
    {
        if (const std::error_code error = file_.seek(offset))
            throw VerseFileError("read", path_, error);
        ended_ = false;
    }

private:
    SystemFile file_;
    fs::path path_;
    bool ended_ = false;
};

// Whether `last`, the file's last character of `unit` bytes, is a line end.
bool islineend(const char* last, std::optional<ByteOrder> order)
{
    const char high = order == ByteOrder::little ? last[1] : order == ByteOrder::big ? last[0] : 0;
    const char low = order == ByteOrder::big ? last[1] : last[0];
    return high == 0 && (low == '\r' || low == '\n');
}

// The bytes that add a record holding `text` to the end of `file`, `size` bytes long, in the
// file's own encoding: UTF-16 with its byte order when it starts with that mark, else UTF-8. When
// the last line has no line end, one goes first, or the new record would run on from it.
std::string recordbytes(SystemFile& file, std::uint64_t size, std::string_view text,
                        std::error_code& error)
{
    char start[2] = {};
    const std::int64_t startlength = size > 0 ? file.readat(0, start, 2, error) : 0;
    const std::optional<ByteOrder> order = utf16byteorder(
        std::string_view(start, static_cast<std::size_t>(std::max<std::int64_t>(startlength, 0))));
    const std::uint64_t unit = order ? 2 : 1;
    const std::uint64_t contents = order ? size - 2 : size;

    std::string bytes;
    bool lineended = contents == 0;
    if (contents % unit != 0) {
        bytes += '\0'; // completes the unit the file was cut in the middle of
    } else if (!lineended) {
        char last[2] = {};
        lineended =
            file.readat(size - unit, last, unit, error) == static_cast<std::int64_t>(unit) &&
            islineend(last, order);
    }
    const std::string record = (lineended ? "" : "\r\n") + encoderecord(text);
    bytes += order ? toutf16(record, *order) : record;
    return bytes;
}

} // namespace

struct VerseSource::Reading
{
    Reading(const fs::path& path, std::error_code& error)
        : source(path, error), text(source), reader(text)
    {
    }

    FileSource source;
    TextSource text;
    RecordReader reader;
};

VerseSource::VerseSource(fs::path file) : file_(std::move(file)) {}

VerseSource::~VerseSource() = default;

std::error_code VerseSource::open()
{
    close();
    std::error_code error;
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

bool VerseSource::changedsinceopen() const
{
    std::error_code error;
    return stampof(file_, error) != reading_->source.stamp() || error;
}

VerseOutcome VerseSource::nextverse()
{
    // When an editor or another program has changed the file, its first record comes next.
    if (!atend() && !changedsinceopen())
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
    if (const std::error_code error = replacefile(file_, contents))
        throw VerseFileError("create", file_, error);
}

void VerseSource::append(std::string_view text)
{
    std::error_code error;
    SystemFile file(file_, SystemFile::Mode::append, error);
    // Under the writers' lock no other writer of ours runs between the look at the end, the
    // write and a cut-back, so a cut-back removes this write's bytes and nothing else.
    std::uint64_t oldsize = 0;
    if (!error)
        error = file.lock();
    if (!error)
        error = file.size(oldsize);
    const std::string bytes = error ? std::string() : recordbytes(file, oldsize, text, error);
    if (error)
        throw VerseFileError("append to", file_, error);

    error = file.append(bytes);
    if (!error)
        error = file.flush();
    if (error) {
        file.truncate(oldsize);
        throw VerseFileError("append to", file_, error);
    }
}

} // namespace orlinde
