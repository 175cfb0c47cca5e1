// generate_verses [--utf16] FILE [RECORDS]: writes the benchmarks' large verse file.

#include "verse_library.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char* argv[])
{
    const bool utf16 = argc > 1 && std::string_view(argv[1]) == "--utf16";
    const int first = utf16 ? 2 : 1;
    if (argc - first < 1 || argc - first > 2) {
        std::cerr << "usage: generate_verses [--utf16] FILE [RECORDS]\n";
        return 2;
    }
    try {
        writeverselibrary(argv[first],
                          argc - first == 2
                              ? static_cast<std::uint32_t>(std::stoul(argv[first + 1]))
                              : libraryrecords,
                          utf16 ? LibraryEncoding::utf16 : LibraryEncoding::utf8);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
