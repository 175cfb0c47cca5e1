#pragma once

#include "record_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlinde {

enum class ByteOrder { little, big };

// How a verse file's text is stored, told by its first bytes: UTF-16 when it starts with a
// UTF-16 byte-order mark, or with a double quote in UTF-16 (22 00 or 00 22: a file saved without
// the mark), in that byte order; otherwise bytes, UTF-8 or not.
struct TextLayout
{
    std::optional<ByteOrder> utf16;
    std::uint64_t textstart = 0; // where the text begins, after the mark
};
TextLayout textlayout(std::string_view start);

// UTF-8 text as UTF-16 in `order`, without a byte-order mark. What is not valid UTF-8 becomes
// U+FFFD.
std::string toutf16(std::string_view utf8, ByteOrder order);

// The verse file's bytes as the record reader reads them: a UTF-16 file (see textlayout; as
// Notepad's "Unicode" saves it) is turned into UTF-8 as it is read, the mark left out; every
// other file passes through as it is. Unpaired surrogates and an odd last byte
// become U+FFFD.
//
// Streaming either way: it holds one buffer of the file, and a position in the UTF-8 text every
// 64 KiB or more of it, so that the reader can go back to where a record began.
class TextSource : public ByteSource
{
public:
    struct Checkpoint
    {
        std::uint64_t text; // a position in the UTF-8 text, at a character boundary
        std::uint64_t file; // where that character starts in the file
    };
    using Checkpoints = std::vector<Checkpoint>;

    // `known`, when given, holds the positions earlier sources found in the same unchanged file
    // and takes this one's: a later pass then seeks far ahead without turning all before it.
    explicit TextSource(ByteSource& file, Checkpoints* known = nullptr);

    std::size_t read(char* buffer, std::size_t size) override;
    void seek(std::uint64_t offset) override;

private:
    enum class Kind { unknown, bytes, utf16 };

    std::size_t startreading(char* buffer, std::size_t size);
    std::size_t decode(char* out, std::size_t size);
    bool available(std::size_t count);
    char16_t unitat(std::size_t index) const;

    ByteSource& file_;
    Kind kind_ = Kind::unknown;
    ByteOrder order_ = ByteOrder::little;

    std::unique_ptr<char[]> raw_; // the file's bytes not yet turned into text
    std::size_t rawpos_ = 0;
    std::size_t rawlength_ = 0;
    std::uint64_t rawoffset_ = 0; // where raw_ stands in the file

    std::uint64_t produced_ = 0; // UTF-8 bytes handed out so far
    char pending_[4] = {};       // the rest of a character that did not fit the last read
    std::size_t pendingpos_ = 0;
    std::size_t pendinglength_ = 0;

    Checkpoints own_;
    Checkpoints& checkpoints_;
};

} // namespace orlinde
