#include "verse_source.h"

#include "file_end.h"
#include "record_reader.h"
#include "text_source.h"

namespace orlinde {

namespace {

class FileSource : public ByteSource
{
public:
    FileSource(const std::string& path, std::error_code& error)
        : file_(path, SystemFile::Mode::read, error), path_(path)
    {
    }

    SystemFile& file() { return file_; }
    void letgo() { file_.letgo(); }
    bool takeback(bool unchanged)
    {
        return file_.takeback() && (!unchanged || file_.unchangedatname());
    }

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
    std::string path_;
    bool ended_ = false;
};

} // namespace

struct VerseSource::Reading
{
    Reading(const std::string& path, std::error_code& error)
        : source(path, error), text(source), reader(text)
    {
    }

    FileSource source;
    TextSource text;
    RecordReader reader;
};

namespace {

// Lets go of the file when a request is done, however it ends.
class LetGoAfter
{
public:
    explicit LetGoAfter(FileSource& source) : source_(source) {}
    ~LetGoAfter() { source_.letgo(); }
    LetGoAfter(const LetGoAfter&) = delete;
    LetGoAfter& operator=(const LetGoAfter&) = delete;

private:
    FileSource& source_;
};

} // namespace

VerseSource::VerseSource(std::string file) : file_(std::move(file)) {}

VerseSource::~VerseSource() = default;

std::error_code VerseSource::open()
{
    close();
    std::error_code error;
    auto reading = std::make_unique<Reading>(file_, error);
    if (error)
        return error;
    reading->source.letgo();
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

// The reading state, with the file taken up again where it was left; none when that cannot be,
// or, when asked for `unchanged`, when the file at the name was changed since it was opened.
VerseSource::Reading* VerseSource::resumed(bool unchanged)
{
    if (reading_ && !reading_->source.takeback(unchanged))
        close();
    return reading_.get();
}

bool VerseSource::atend()
{
    Reading* reading = resumed(false);
    if (!reading)
        return true;
    const LetGoAfter done(reading->source);
    return reading->reader.atend();
}

std::string VerseSource::readnext()
{
    Reading* reading = resumed(false);
    if (!reading)
        return {};
    const LetGoAfter done(reading->source);
    return reading->reader.readnext();
}

VerseOutcome VerseSource::nextverse()
{
    // When an editor or another program has changed the file, its first record comes next.
    if (Reading* reading = resumed(true)) {
        const LetGoAfter done(reading->source);
        if (!reading->reader.atend())
            return reading->reader.readnext();
    }
    if (open())
        return std::nullopt;
    Reading* reading = resumed(false);
    if (!reading)
        return std::nullopt;
    const LetGoAfter done(reading->source);
    try {
        if (reading->reader.atend())
            return std::nullopt;
        return reading->reader.readnext();
    } catch (const VerseFileError&) {
        return std::nullopt;
    }
}

void VerseSource::builddefaults()
{
    std::string contents;
    for (const std::string_view verse : defaultverses)
        contents += encoderecord(verse);
    if (const std::error_code error = createfile(file_, contents))
        throw VerseFileError("create", file_, error);
}

namespace {

// How often an Add takes the file at the name again when it was removed or replaced while the
// Add waited for the lock.
constexpr int lockattempts = 3;

// The file at the name, locked for writing. One that was removed or replaced while this waited
// for the lock (another Add that failed took back the file it made; a script moved a new file
// over it) is let go, and the one now at the name taken instead: a verse written to it would be
// lost.
SystemFile lockedatname(const std::string& path, const LockWait& wait, std::error_code& error)
{
    for (int attempt = 0; attempt < lockattempts; ++attempt) {
        SystemFile file(path, SystemFile::Mode::append, error);
        if (!error)
            error = file.lock(wait);
        if (error || file.stillatname())
            return file;
    }
    error = versefile_errc::in_use;
    return {};
}

} // namespace

void VerseSource::append(std::string_view text, const LockWait& wait)
{
    std::error_code error;
    SystemFile file = lockedatname(file_, wait, error);
    // Under the writers' lock no other writer of ours runs between the look at the end, the
    // write and a cut-back, so a cut-back removes this write's bytes and nothing else.
    if (!error)
        error = file.restamp();
    const std::uint64_t oldsize = file.stamp().size;
    // A failed Add leaves the file as it was: reading then goes on where it was.
    const bool readingcurrent =
        !error && reading_ && reading_->source.file().stamp() == file.stamp();
    const AppendPlan plan = error ? AppendPlan() : planappend(file, oldsize, text, error);
    if (!error && plan.keep != oldsize)
        error = file.truncate(plan.keep);
    if (!error) {
        error = file.append(plan.bytes);
        if (!error)
            error = file.flush();
        if (error) {
            // Put back as it was, the file reads as it did: reading goes on where it was.
            const bool putback = !file.truncate(plan.keep) &&
                                 (plan.cut.empty() || !file.append(plan.cut)) && !file.restamp();
            if (putback && readingcurrent)
                reading_->source.file().takestamp(file.stamp());
        }
    }
    if (error) {
        if (file.isopen())
            file.removeifcreatedempty();
        throw VerseFileError("append to", file_, error);
    }
}

} // namespace orlinde
