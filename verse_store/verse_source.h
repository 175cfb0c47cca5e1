#pragma once

#include "verse_file.h"

#include <filesystem>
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
// The reading handle stays open between requests, so each request yields the record after the
// one before, and after the last record the file starts again from the top. Writes never use the
// reading handle: callers close it before a write and open it after.
class VerseSource
{
public:
    explicit VerseSource(std::filesystem::path file = std::filesystem::path(versefilename));
    ~VerseSource();
    VerseSource(const VerseSource&) = delete;
    VerseSource& operator=(const VerseSource&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Opens the reading handle before the first record. Returns an empty error code on success;
    // std::errc::no_such_file_or_directory means there is no verse file. Only a regular file is
    // opened, so a folder, a pipe or a device never blocks the program.
    std::error_code open();
    // open, for callers that cannot go on without the file: throws VerseFileError instead.
    void openorthrow();
    // Closing a closed handle is harmless.
    void close();
    bool isopen() const;

    // True when no record follows the reading position. The handle must be open.
    bool atend();
    // The record at the reading position, which then moves past it. Throws VerseFileError.
    std::string readnext();

    // The next verse. At the end of the file, when the handle is closed, and when the file at the
    // name was replaced or changed since it was opened, it starts again from the top once: a file
    // that has gone or holds no record yields std::nullopt. Throws VerseFileError when a read in
    // the middle of the file fails.
    VerseOutcome nextverse();

    // Writes the file afresh with the default verses. It is built beside the verse file, flushed
    // to the disk and renamed into place, so neither a failure nor a crash leaves a half-written
    // file. Only a regular file is replaced; a link to a missing file is refused, never replaced.
    // Throws VerseFileError.
    void builddefaults();
    // Adds one record at the end, creating the file when it is missing, in one write that no
    // other writer of the file can split. When the last line has no line end, one goes before the
    // record. Returns once the record is on the disk. On failure the file is cut back to its old
    // length, so no partial record stays, and VerseFileError is thrown.
    void append(std::string_view text);

private:
    struct Reading;

    bool changedsinceopen() const;

    std::filesystem::path file_;
    std::unique_ptr<Reading> reading_;
};

} // namespace orlinde
