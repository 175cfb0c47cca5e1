// generate_verses [--utf16 | --unquoted] FILE [RECORDS]: writes the benchmarks' large verse file,
// in UTF-16, or as unquoted lines.

#include "verse_library.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

int main(int argc, char* argv[])
{
    const std::string_view form = argc > 1 ? argv[1] : "";
    const bool utf16 = form == "--utf16";
    const bool unquoted = form == "--unquoted";
    // With a form flag, the file is argv[2]: `--utf16 out.txt 10` gives first 2 and two operands,
    // so 10 records.
    const int first = utf16 || unquoted ? 2 : 1;
    // Exactly FILE, or FILE and RECORDS, must follow; anything else exits with 2.
    if (argc - first < 1 || argc - first > 2) {
        std::cerr << "usage: generate_verses [--utf16 | --unquoted] FILE [RECORDS]\n";
        return 2;
    }
    try {
        // std::stoul throws on text that is not a number, which is caught below and exits with 1.
        const std::uint32_t records = argc - first == 2
                                          ? static_cast<std::uint32_t>(std::stoul(argv[first + 1]))
                                          : libraryrecords;
        if (unquoted)
            writeunquotedlines(argv[first], records);
        else
            writeverselibrary(argv[first], records,
                              utf16 ? LibraryEncoding::utf16 : LibraryEncoding::utf8);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
