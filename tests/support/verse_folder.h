#pragma once

#include "utf8_path.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

inline std::string readbytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writebytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets a fresh folder for its verse file, removed afterwards with all in it.
class VerseFolder : public testing::Test
{
protected:
    ~VerseFolder() override
    {
        verses.close(); // Windows removes no folder with a file open in it
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::filesystem::path newfolder()
    {
        std::random_device random;
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("orlinde-test-" + std::to_string(random()));
        std::filesystem::create_directory(folder);
        return folder;
    }

    // The names in the folder, sorted: what a write left beside the verse file.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    const std::filesystem::path folder = newfolder();
    const std::filesystem::path file = folder / "prayerv.txt";
    orlinde::VerseSource verses{utf8(file)};
};
