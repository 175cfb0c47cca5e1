#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// The verse verse_writer adds as number `index` of the writer named `tag`: "tag:index:xxx...",
// `size` bytes long, so a record cut or mixed with another is seen at once.
inline std::string numberedverse(std::string_view tag, int index, std::size_t size)
{
    std::string text = std::string(tag) + ':' + std::to_string(index) + ':';
    text.resize(std::max(size, text.size()), 'x');
    return text;
}
