#pragma once

#include "code_page.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orlinde {

// Where the record reader gets its bytes from: the verse file, or memory in tests and fuzzing.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes, and 0 only at the end. Throws VerseFileError on a read error.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    virtual void seek(std::uint64_t offset) = 0;
};

// What one pass through a file found in its long stretches that hold no verse text: runs of blank
// lines, and long lines past what a verse shows of them. A later pass through the same unchanged
// file goes past them without reading them again, so that a request then reads no more than a
// verse's reach and a constant, whatever the file holds.
class KnownRuns
{
public:
    // Shorter stretches are read again: a read of this size costs less than finding a run.
    static constexpr std::uint64_t shortest = 64 * 1024;
    // Bounds what a file of endless long lines can make the program hold.
    static constexpr std::size_t most = 4096;

    struct Run
    {
        std::uint64_t end = 0;
        // Blank lines up to `end`, the first byte of a record, whose line starts at `linestart`;
        // otherwise one line without a line end, whose last quote, if any, is `lastquote` bytes
        // after the run's start.
        bool blank = false;
        std::uint64_t linestart = 0;
        std::optional<std::uint64_t> lastquote;
    };

    // The run of its kind that starts at `start`, if one is known.
    const Run* find(std::uint64_t start, bool blank) const;
    void remember(std::uint64_t start, const Run& run);

private:
    struct Start
    {
        std::uint64_t at;
        bool line; // after blank lines from the same place, which are passed first
        auto operator<=>(const Start&) const = default;
    };
    // Where a run starting at `start` stands, or would.
    std::size_t place(const Start& start) const;

    std::vector<std::pair<Start, Run>> runs_; // in the order of their starts
};

// Reads verse records one after the other, streaming: it holds one buffer and the record being
// read, never the file.
//
// Besides the records the program writes, it reads whatever a text editor may leave:
// - line ends may be CR LF, LF or CR; a UTF-8 byte-order mark at the start is skipped;
// - blank lines (only spaces or tabs) hold no record;
// - a line that does not start with a double quote, after leading blanks, is one verse as it
// stands;
// - a quoted record ends at the last double quote of the line where it ends; when its first line
//   has no other quote it goes on, line breaks included, up to a line that has one, as long as
//   that line starts within `quotereach` bytes of the opening quote; when the file ends first, or
//   no such line starts within reach, the record is the rest of its first line and reading goes on
//   at the next line. So no record, whatever the file holds, makes a request read further than
//   `quotereach` and one line;
// - bytes that are not UTF-8 are read in `codepage` (see decodetext);
// - a record longer than `maxtextbytes` is cut to that many bytes of text, never inside a
//   character, and reading goes on after its end.
class RecordReader
{
public:
    static constexpr std::size_t maxtextbytes = 64 * 1024;
    // How far after its opening quote a line may start and still close a verse: a verse shows no
    // more than its first 64 KiB anyway.
    static constexpr std::uint64_t quotereach = maxtextbytes;

    // `known`, when given, is what earlier passes through the same unchanged text found, and
    // takes what this one finds.
    explicit RecordReader(ByteSource& source,
                          LegacyCodePage codepage = LegacyCodePage(usercodepage()),
                          KnownRuns* known = nullptr);

    // True when no record follows the reading position.
    bool atend();
    // The text of the record at the reading position, which then moves past it; empty at the end.
    std::string readnext();
    // Whether a verse read so far found no closing quote before the end of the text, and the end
    // is still within its reach: then no line after its opening line holds a quote, and a quote
    // added at the end would close it.
    bool leftopen() const { return leftopen_; }

private:
    int peek()
    {
        if (pos_ == length_ && !refill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int get() { return peek() < 0 ? -1 : static_cast<unsigned char>(buffer_[pos_++]); }
    bool refill();
    const char* findlineend();
    std::uint64_t tell() const { return bufferstart_ + pos_; }
    void seekto(std::uint64_t offset);
    void skipbyteordermark();
    void skipblanks();
    bool readlineend(std::string* into);

    struct Line
    {
        bool hasquote = false;
        std::uint64_t lastquote = 0; // where its last double quote stands, counted in the record
    };
    Line readline(std::string& raw, std::uint64_t& recordlength);
    void keep(std::string& raw, const char* bytes, std::size_t count) const;
    std::string readquoted();
    std::string readunquoted();
    std::string decode(std::string&& raw, std::uint64_t textlength) const;

    ByteSource& source_;
    LegacyCodePage codepage_;
    KnownRuns* known_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t pos_ = 0;
    std::size_t length_ = 0;
    std::size_t nextlinefeed_ = 0; // the first LF at or after pos_, or length_; valid while
    bool linefeedknown_ = false;   // linefeedknown_
    std::uint64_t bufferstart_ = 0;
    bool started_ = false;
    bool atrecord_ = false; // the position is at the first byte of a record that is not blank,
    std::uint64_t recordline_ = 0; // on the line that starts here
    bool leftopen_ = false;
};

} // namespace orlinde
