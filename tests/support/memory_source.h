#pragma once

#include "record_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

// Memory handed out in pieces of at most `chunk` bytes, to put every line end, quote and
// multi-byte character across a buffer boundary somewhere.
class MemorySource : public orlinde::ByteSource
{
public:
    MemorySource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}

    std::size_t read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min({size, chunk_, bytes_.size() - offset_});
        std::memcpy(buffer, bytes_.data() + offset_, count);
        offset_ += count;
        return count;
    }
    void seek(std::uint64_t offset) override
    {
        offset_ = std::min(static_cast<std::size_t>(offset), bytes_.size());
    }

    // Changes the piece size from here on.
    void setchunk(std::size_t chunk) { chunk_ = chunk; }
    bool atend() const { return offset_ == bytes_.size(); }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t offset_ = 0;
};
