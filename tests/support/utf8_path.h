#pragma once

#include <filesystem>
#include <string>

// A path as the program takes it: UTF-8.
inline std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}
