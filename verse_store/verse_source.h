#pragma once

#include "code_page.h"
#include "file_io.h"
#include "record_reader.h"
#include "text_source.h"
#include "verse_file.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orlinde {

// A verse, or std::nullopt when there was none to show.
using VerseOutcome = std::optional<std::string>;

// The one reading position in the verse file, and the two writes the program makes to it.
//
// The reading position stays between requests, so each request yields the record after the one
// before, and after the last record the file starts again from the top. Where holding the file
// open would keep other programs from saving it (Windows), the file is let go between requests
// and taken up again at the same place, as long as nobody changed it. Writes never use the
// reading handle.
class VerseSource
{
public:
    // `file` is the verse file's path in UTF-8; bytes in it that are not UTF-8 are read in
    // `codepage`, and a verse is added in it where the file is (see appendbytes).
    explicit VerseSource(std::string file = std::string(versefilename),
                         LegacyCodePage codepage = LegacyCodePage(usercodepage()));
    ~VerseSource();
    VerseSource(const VerseSource&) = delete;
    VerseSource& operator=(const VerseSource&) = delete;

    const std::string& file() const { return file_; }

    // Opens the reading handle before the first record. Returns an empty error code on success;
    // std::errc::no_such_file_or_directory means there is no verse file. Only a regular file is
    // opened, so a folder, a pipe or a device never blocks the program.
    std::error_code open();
    // open, for callers that cannot go on without the file: throws VerseFileError instead.
    void openorthrow();
    // Closing a closed handle is harmless.
    void close();
    bool isopen() const;

    // True when no record follows the reading position, or the file can no longer be read there.
    bool atend();
    // The record at the reading position, which then moves past it. Throws VerseFileError.
    std::string readnext();

    // The next verse. At the end of the file, when the handle is closed, and when the file at the
    // name was replaced or changed since it was opened, it starts again from the top once: a file
    // that has gone or holds no record yields std::nullopt. Throws VerseFileError when a read in
    // the middle of the file fails.
    VerseOutcome nextverse();

    // Creates the file with the default verses where there is none. It is built beside the verse
    // file, flushed to the disk and put in place without replacing anything, so neither a failure
    // nor a crash leaves a half-written file, and a file that took the name meanwhile is kept as
    // it is: then nothing is built. Throws VerseFileError.
    void builddefaults();
    // Adds one record at the end in one write opened for appending that no other writer of ours
    // can split: it never cuts, moves or writes over a byte already there (see appendbytes). A
    // missing file is made beside the name and put there whole. While another program holds the
    // writers' lock, `wait` is called between tries, for about two seconds at most. Returns once
    // the record is on the disk in the file at the name. On failure VerseFileError says why, and
    // what the failure left: the file is as it was when what was written is provably this Add's
    // alone.
    void append(std::string_view text, const LockWait& wait = {});

private:
    struct Reading;
    // What passes through the file found, while it stays the same file, unchanged.
    struct Known
    {
        FileStamp stamp;
        KnownRuns runs;
        TextSource::Checkpoints positions;
    };

    Reading* resumed(bool unchanged);
    void tidy();
    std::string takeback(SystemFile& file, std::uint64_t oldsize, std::string_view bytes,
                         bool readingcurrent);

    std::string file_;
    LegacyCodePage codepage_;
    Known known_;
    std::unique_ptr<Reading> reading_;
    bool tidied_ = false;
};

} // namespace orlinde
