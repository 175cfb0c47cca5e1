#include "record_reader.h"

#include "text_decoding.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orlinde {

namespace {

constexpr std::size_t buffersize = 64 * 1024;
// The first read after an open is small: starting the file again then costs little, whatever
// its size.
constexpr std::size_t firstreadsize = 4 * 1024;
// A little more than the text cap, so that the last character before the cut is whole.
constexpr std::size_t rawlimit = RecordReader::maxtextbytes + 3;

bool blank(int c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::size_t KnownRuns::place(const Start& start) const
{
    const auto at = std::lower_bound(runs_.begin(), runs_.end(), start,
                                     [](const auto& run, const Start& s) { return run.first < s; });
    return static_cast<std::size_t>(at - runs_.begin());
}

const KnownRuns::Run* KnownRuns::find(std::uint64_t start, bool blank) const
{
    const std::size_t at = place({start, !blank});
    return at < runs_.size() && runs_[at].first == Start{start, !blank} ? &runs_[at].second
                                                                        : nullptr;
}

void KnownRuns::remember(std::uint64_t start, const Run& run)
{
    // A pass meets runs in the order they stand in the file, and a later pass finds them known:
    // one met again after the reader went back a little is left to be read again.
    const Start key{start, !run.blank};
    if (run.end - start >= shortest && runs_.size() < most &&
        (runs_.empty() || runs_.back().first < key))
        runs_.push_back({key, run});
}

RecordReader::RecordReader(ByteSource& source, LegacyCodePage codepage, KnownRuns* known)
    : source_(source), codepage_(codepage), known_(known),
      buffer_(std::make_unique_for_overwrite<char[]>(firstreadsize)), capacity_(firstreadsize)
{
}

bool RecordReader::atend()
{
    if (atrecord_)
        return false;
    skipbyteordermark();
    skipblanks();
    atrecord_ = peek() >= 0;
    return !atrecord_;
}

std::string RecordReader::readnext()
{
    if (!atrecord_ && atend())
        return {};
    atrecord_ = false;
    if (peek() == '"')
        return readquoted();
    seekto(recordline_);
    return readunquoted();
}

bool RecordReader::refill()
{
    const bool first = bufferstart_ == 0 && length_ == 0;
    bufferstart_ += length_;
    pos_ = 0;
    length_ = 0;
    linefeedknown_ = false;
    const std::size_t size = first ? firstreadsize : buffersize;
    // Grown only once a text is longer than its first read: a short file, or the end of one an Add
    // looks at, never takes the whole buffer.
    if (capacity_ < size) {
        buffer_ = std::make_unique_for_overwrite<char[]>(size);
        capacity_ = size;
    }
    length_ = source_.read(buffer_.get(), size);
    return length_ > 0;
}

void RecordReader::seekto(std::uint64_t offset)
{
    if (offset >= bufferstart_ && offset <= bufferstart_ + length_) {
        pos_ = static_cast<std::size_t>(offset - bufferstart_);
        return;
    }
    source_.seek(offset);
    bufferstart_ = offset;
    pos_ = 0;
    length_ = 0;
    linefeedknown_ = false;
}

void RecordReader::skipbyteordermark()
{
    if (started_)
        return;
    started_ = true;
    if (get() == 0xEF && get() == 0xBB && get() == 0xBF)
        return;
    seekto(0);
}

// Goes to the first byte that is not blank, or to the end.
void RecordReader::skipblanks()
{
    const std::uint64_t start = tell();
    if (const KnownRuns::Run* run = known_ ? known_->find(start, true) : nullptr) {
        recordline_ = run->linestart;
        seekto(run->end);
        return;
    }
    do {
        recordline_ = tell();
        while (blank(peek()))
            ++pos_;
    } while (readlineend(nullptr));
    if (known_)
        known_->remember(
            start,
            {.end = tell(), .blank = true, .linestart = recordline_, .lastquote = std::nullopt});
}

bool RecordReader::readlineend(std::string* into)
{
    const int c = peek();
    if (c != '\r' && c != '\n')
        return false;
    ++pos_;
    if (into)
        *into += static_cast<char>(c);
    if (c == '\r' && peek() == '\n') {
        ++pos_;
        if (into)
            *into += '\n';
    }
    return true;
}

const char* RecordReader::findlineend()
{
    // The next LF is remembered, so a file of CR line ends is not searched to its end per line.
    if (!linefeedknown_ || nextlinefeed_ < pos_) {
        const void* lf = std::memchr(buffer_.get() + pos_, '\n', length_ - pos_);
        nextlinefeed_ =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.get()) : length_;
        linefeedknown_ = true;
    }
    const void* cr = std::memchr(buffer_.get() + pos_, '\r', nextlinefeed_ - pos_);
    return cr ? static_cast<const char*>(cr) : buffer_.get() + nextlinefeed_;
}

RecordReader::Line RecordReader::readline(std::string& raw, std::uint64_t& recordlength)
{
    const std::uint64_t start = tell();
    const std::uint64_t startlength = recordlength;
    const KnownRuns::Run* known = known_ ? known_->find(start, false) : nullptr;
    Line line;
    for (;;) {
        if (known && raw.size() >= rawlimit) {
            // All that is kept of the line is read: the rest is known.
            seekto(known->end);
            recordlength = startlength + (known->end - start);
            line.hasquote = known->lastquote.has_value();
            line.lastquote = startlength + known->lastquote.value_or(0);
            return line;
        }
        if (pos_ == length_ && !refill())
            break;
        const char* begin = buffer_.get() + pos_;
        const char* stop = findlineend();
        const auto count = static_cast<std::size_t>(stop - begin);
        const std::size_t quote = std::string_view(begin, count).rfind('"');
        if (quote != std::string_view::npos) {
            line.hasquote = true;
            line.lastquote = recordlength + quote;
        }
        keep(raw, begin, count);
        recordlength += count;
        pos_ += count;
        if (pos_ != length_)
            break;
    }
    if (known_ && !known) {
        std::optional<std::uint64_t> lastquote;
        if (line.hasquote)
            lastquote = line.lastquote - startlength;
        known_->remember(
            start, {.end = tell(), .blank = false, .linestart = start, .lastquote = lastquote});
    }
    return line;
}

void RecordReader::keep(std::string& raw, const char* bytes, std::size_t count) const
{
    raw.append(bytes, std::min(count, rawlimit - raw.size()));
}

std::string RecordReader::readquoted()
{
    ++pos_; // the opening quote
    // Most records are one whole line in the buffer, closed on that line: take them directly.
    if (pos_ < length_) {
        const char* begin = buffer_.get() + pos_;
        const char* stop = findlineend();
        const auto count = static_cast<std::size_t>(stop - begin);
        const std::size_t quote = std::string_view(begin, count).rfind('"');
        if (stop != buffer_.get() + length_ && quote != std::string_view::npos &&
            quote <= rawlimit) {
            std::string text(begin, quote);
            pos_ += count;
            readlineend(nullptr);
            return decodetext(std::move(text), maxtextbytes, codepage_);
        }
    }
    std::string raw;
    std::uint64_t length = 0;
    Line line = readline(raw, length);
    if (line.hasquote) {
        readlineend(nullptr);
        return decode(std::move(raw), line.lastquote);
    }
    const std::uint64_t firstlinelength = length;
    std::string lineend;
    if (!readlineend(&lineend)) {
        leftopen_ = true;
        return decode(std::move(raw), length);
    }
    const std::uint64_t nextline = tell();
    for (;;) {
        keep(raw, lineend.data(), lineend.size());
        length += lineend.size();
        if (length > quotereach) {
            // Out of the quote's reach: its first line alone, and the lines after it as they stand.
            seekto(nextline);
            return decode(std::move(raw), firstlinelength);
        }
        line = readline(raw, length);
        if (line.hasquote) {
            readlineend(nullptr);
            return decode(std::move(raw), line.lastquote);
        }
        lineend.clear();
        if (!readlineend(&lineend)) {
            // The quote never closes: take the first line alone rather than the rest of the file.
            leftopen_ = true;
            seekto(nextline);
            return decode(std::move(raw), firstlinelength);
        }
    }
}

std::string RecordReader::readunquoted()
{
    std::string raw;
    std::uint64_t length = 0;
    readline(raw, length);
    readlineend(nullptr);
    return decode(std::move(raw), length);
}

std::string RecordReader::decode(std::string&& raw, std::uint64_t textlength) const
{
    if (textlength < raw.size())
        raw.resize(static_cast<std::size_t>(textlength));
    return decodetext(std::move(raw), maxtextbytes, codepage_);
}

} // namespace orlinde
