#pragma once

#include <cstdint>
#include <filesystem>

// Writes a large verse file in the program's own record form, the same bytes on every run and
// every system: `records` verses of 60 to 250 characters, a few over two lines and a few with
// text beyond ASCII. The default count is about what a collector's file holds: ten Bibles.
inline constexpr std::uint32_t libraryrecords = 311'020;

// UTF-16 is little-endian with its byte-order mark, as Notepad's "Unicode" saves it.
enum class LibraryEncoding { utf8, utf16 };

void writeverselibrary(const std::filesystem::path& file, std::uint32_t records = libraryrecords,
                       LibraryEncoding encoding = LibraryEncoding::utf8);

// The same verses as a collector's own text file may hold them: one a line, as it stands, with
// CR LF line ends and no double quote anywhere. A verse over two lines is joined into one.
void writeunquotedlines(const std::filesystem::path& file, std::uint32_t records = libraryrecords);
