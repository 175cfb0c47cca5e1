#include "verse_source.h"

#include "file_end.h"
#include "record_reader.h"
#include "text_source.h"

#include <algorithm>
#include <optional>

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
    Reading(const std::string& path, LegacyCodePage codepage, Known& known, std::error_code& error)
        : source(path, error), text(source, &known.positions), reader(text, codepage, &known.runs)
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

VerseSource::VerseSource(std::string file, LegacyCodePage codepage)
    : file_(std::move(file)), codepage_(codepage)
{
}

VerseSource::~VerseSource() = default;

// What runs that ended half-way left beside the file goes at the first look at it: once a run,
// so a click or an Add pays nothing for it.
void VerseSource::tidy()
{
    if (tidied_)
        return;
    tidied_ = true;
    removeleftovers(file_);
}

std::error_code VerseSource::open()
{
    tidy();
    close();
    std::error_code error;
    auto reading = std::make_unique<Reading>(file_, codepage_, known_, error);
    if (error)
        return error;
    if (reading->source.file().stamp() != known_.stamp)
        known_ = Known{reading->source.file().stamp(), {}, {}};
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
    tidy();
    std::string contents;
    for (const std::string_view verse : defaultverses)
        contents += encoderecord(verse);
    bool created = false;
    if (const std::error_code error = createfile(file_, contents, created))
        throw VerseFileError("create", file_, error);
}

namespace {

// How often an Add takes the file at the name again when it was removed or replaced while the
// Add waited for the lock.
constexpr int lockattempts = 3;
// How often an Add starts again when another program changed the file under it: put a new file
// at the name, or wrote to it without the lock, between the Add's look at its end and its write.
constexpr int writeattempts = 3;

// The file at the name, locked for writing, with its stamp as it was opened or, when the lock had
// to be waited for, as it stands under the lock. One that was removed or replaced while this waited
// for the lock (another Add that failed took back the file it made; a script moved a new file over
// it) is let go, and the one now at the name taken instead: a verse written to it would be lost.
SystemFile lockedatname(const std::string& path, const LockWait& wait, std::error_code& error)
{
    for (int attempt = 0; attempt < lockattempts; ++attempt) {
        SystemFile file(path, SystemFile::Mode::append, error);
        bool waited = false;
        if (!error)
            error = file.lock(wait, waited);
        // Another writer holding the lock may add to the file before letting go: after a wait the
        // stamp from the open is stale. A writer that slips in between the open and a lock taken
        // at once is found by the Add's look at the end.
        if (!error && waited)
            error = file.restamp();
        if (error || file.stillatname())
            return file;
    }
    error = versefile_errc::in_use;
    return {};
}

} // namespace

namespace {

// What of an Add's bytes stands in the file after its old end: the file, not what the calls
// answered, tells it, since a network or FUSE file system may answer a write or a flush with a
// failure after part of it landed, or with success before the rest was refused.
struct Landed
{
    bool known = false;
    std::uint64_t own = 0; // how many of the Add's bytes stand right after the old end
    bool others = false;   // whether bytes that are not the Add's stand there too
};

// How many of `bytes` stand at `offset` in `file`, as far as `count` bytes of it; nothing when they
// cannot be read.
std::optional<std::uint64_t> ownbytes(SystemFile& file, std::uint64_t offset, std::size_t count,
                                      std::string_view bytes)
{
    std::string back(count, '\0');
    std::error_code error;
    if (file.readat(offset, back.data(), back.size(), error) != static_cast<std::int64_t>(count))
        return std::nullopt;
    return static_cast<std::uint64_t>(std::mismatch(back.begin(), back.end(), bytes.begin()).first -
                                      back.begin());
}

Landed landedin(SystemFile& file, const std::string& path, std::uint64_t oldsize,
                std::string_view bytes)
{
    if (file.restamp())
        return {};
    const std::uint64_t size = file.stamp().size;
    if (size < oldsize)
        return {.known = true, .own = 0, .others = true};
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(size - oldsize, bytes.size()));
    std::optional<std::uint64_t> own = ownbytes(file, oldsize, count, bytes);
    if (own && *own < count) {
        // Some FUSE drivers (fusefat) give the handle that wrote stale bytes back: the file as a
        // handle of its own reads it has the last word.
        std::error_code error;
        SystemFile again(path, SystemFile::Mode::read, error);
        if (!error && again.stamp().device == file.stamp().device &&
            again.stamp().file == file.stamp().file)
            own = ownbytes(again, oldsize, count, bytes);
    }
    if (!own)
        return {};
    return {.known = true, .own = *own, .others = size > oldsize + *own};
}

} // namespace

// Takes back what a failed write put at the end of `file`, where it is provably this write's
// own: the file is still the one at the name, and after its `oldsize` old bytes stand only bytes
// of this write. Anything else is left as it is: cutting it could take another program's bytes.
// Returns what is left to say about the file: nothing when it is as it was.
std::string VerseSource::takeback(SystemFile& file, std::uint64_t oldsize, std::string_view bytes,
                                  bool readingcurrent)
{
    const Landed landed = landedin(file, file_, oldsize, bytes);
    if (!landed.known || !file.stillatname())
        return "Part of the verse may stand at the end of the file.";
    if (landed.own == 0 && landed.others)
        return "Another program wrote to the file meanwhile: part of the verse may stand after "
               "what "
               "it wrote.";
    if (landed.own == 0)
        return {};
    if (landed.others)
        return "Another program wrote to the file meanwhile: part of the verse stays in it.";
    if (const std::error_code error = file.cutback(oldsize))
        return "Part of the verse stays at the end of the file: " + systemreason(error) + ".";
    // As it was, the file reads as it did, even if the cut is not on the disk yet: reading goes
    // on where it was.
    static_cast<void>(file.flush());
    if (readingcurrent && !file.restamp())
        reading_->source.file().takestamp(file.stamp());
    return {};
}

void VerseSource::append(std::string_view text, const LockWait& wait)
{
    tidy();
    bool nametaken = false;
    for (int attempt = 0; attempt < writeattempts; ++attempt) {
        std::error_code error;
        SystemFile file = lockedatname(file_, wait, error);
        if (error == std::errc::no_such_file_or_directory) {
            // Not there, though a name was taken a moment ago: a link to a missing file.
            if (nametaken)
                throw VerseFileError("append to", file_, versefile_errc::dangling_link);
            // A new file is made beside the name and put there whole, so no crash leaves an empty
            // one. When another program took the name meanwhile, the verse goes at its end.
            bool created = false;
            error = createfile(file_, encoderecord(text), created);
            nametaken = !error && !created;
            if (error)
                throw VerseFileError("append to", file_, error,
                                     created ? "The file holds the verse, but part of the verse "
                                               "may not be on the disk yet."
                                             : "");
            if (created)
                return;
            continue;
        }
        // Under the writers' lock no other writer of ours runs between the look at the end and
        // the write.
        const FileStamp before = file.stamp();
        const bool readingcurrent = !error && reading_ && reading_->source.file().stamp() == before;
        const std::string bytes =
            error ? std::string() : appendbytes(file, before.size, text, codepage_, error);
        // A program that does not take the lock may still have written meanwhile: then the bytes
        // were made for an end that is gone, and the Add looks again.
        if (error == versefile_errc::changed)
            continue;
        std::uint64_t written = 0;
        const bool writing = !error;
        if (writing) {
            error = file.append(bytes, written);
            // A FUSE or network file system may fail a write that landed whole: the file tells.
            if (error && landedin(file, file_, before.size, bytes).own == bytes.size())
                error.clear();
        }
        // A failed flush is never tried again: the system may have dropped what it could not
        // write, and a second flush would find nothing left to fail on.
        if (!error)
            error = file.flush();
        if (error) {
            const std::string aftermath =
                writing && file.isopen() ? takeback(file, before.size, bytes, readingcurrent) : "";
            throw VerseFileError("append to", file_, error, aftermath);
        }
        // One question to the name tells both that the file is still there and how long it is.
        const bool atname = file.restampatname();
        // Another program that writes without the lock may have written just before the verse,
        // or just after it: after it is no harm. Grown by the verse alone, the file holds it.
        const bool grownbyverse =
            (atname || !file.restamp()) && file.stamp().size == before.size + bytes.size();
        const Landed landed = grownbyverse ? Landed{.known = true, .own = bytes.size()}
                                           : landedin(file, file_, before.size, bytes);
        if (landed.known && landed.own < bytes.size())
            throw VerseFileError("append to", file_, versefile_errc::changed,
                                 "Part of the verse stays at its end, after what the other program "
                                 "wrote, and may not read as it was typed.");
        if (atname || file.stillatname())
            return;
    }
    throw VerseFileError("append to", file_, versefile_errc::replaced);
}

} // namespace orlinde
