#include "record_reader.h"

#include "text_decoding.h"

#include <algorithm>
#include <string_view>

namespace orlinde {

namespace {

constexpr std::size_t buffersize = 64 * 1024;
// A little more than the text cap, so that the last character before the cut is whole.
constexpr std::size_t rawlimit = RecordReader::maxtextbytes + 3;

bool blank(int c)
{
    return c == ' ' || c == '\t';
}

std::string decode(const std::string& raw, std::uint64_t textlength)
{
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(textlength, raw.size()));
    return decodetext(std::string_view(raw).substr(0, length), RecordReader::maxtextbytes);
}

} // namespace

RecordReader::RecordReader(ByteSource& source) : source_(source), buffer_(buffersize) {}

bool RecordReader::atend()
{
    skipbyteordermark();
    skipblanks();
    return peek() < 0;
}

std::string RecordReader::readnext()
{
    if (atend())
        return {};
    const std::uint64_t start = tell();
    while (blank(peek()))
        ++pos_;
    if (peek() == '"')
        return readquoted();
    seekto(start);
    return readunquoted();
}

int RecordReader::peek()
{
    if (pos_ == length_ && !refill())
        return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

bool RecordReader::refill()
{
    bufferstart_ += length_;
    pos_ = 0;
    length_ = 0;
    length_ = source_.read(buffer_.data(), buffer_.size());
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

void RecordReader::skipblanks()
{
    for (;;) {
        const std::uint64_t start = tell();
        while (blank(peek()))
            ++pos_;
        if (peek() < 0 || !readlineend(nullptr)) {
            if (peek() >= 0)
                seekto(start);
            return;
        }
    }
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

RecordReader::Line RecordReader::readline(std::string& raw, std::uint64_t& recordlength)
{
    Line line;
    for (;;) {
        if (pos_ == length_ && !refill())
            return line;
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + length_;
        const char* p = begin;
        for (; p != end && *p != '\r' && *p != '\n'; ++p) {
            if (*p == '"') {
                ++line.quotes;
                line.lastquote = recordlength + static_cast<std::uint64_t>(p - begin);
            }
        }
        const auto count = static_cast<std::size_t>(p - begin);
        keep(raw, begin, count);
        recordlength += count;
        pos_ += count;
        if (p != end)
            return line;
    }
}

void RecordReader::keep(std::string& raw, const char* bytes, std::size_t count) const
{
    raw.append(bytes, std::min(count, rawlimit - raw.size()));
}

std::string RecordReader::readquoted()
{
    ++pos_; // the opening quote
    std::string raw;
    std::uint64_t length = 0;
    Line line = readline(raw, length);
    if (line.quotes > 0) {
        readlineend(nullptr);
        return decode(raw, line.lastquote);
    }
    const std::uint64_t firstlinelength = length;
    std::string lineend;
    if (!readlineend(&lineend))
        return decode(raw, length);
    const std::uint64_t nextline = tell();
    for (;;) {
        keep(raw, lineend.data(), lineend.size());
        length += lineend.size();
        line = readline(raw, length);
        if (line.quotes > 0) {
            readlineend(nullptr);
            return decode(raw, line.lastquote);
        }
        lineend.clear();
        if (!readlineend(&lineend)) {
            // The quote never closes: take the first line alone rather than the rest of the file.
            seekto(nextline);
            return decode(raw, firstlinelength);
        }
    }
}

std::string RecordReader::readunquoted()
{
    std::string raw;
    std::uint64_t length = 0;
    readline(raw, length);
    readlineend(nullptr);
    return decode(raw, length);
}

} // namespace orlinde
