// generate_verses FILE [RECORDS]: writes the benchmarks' large verse file.

#include "verse_library.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: generate_verses FILE [RECORDS]\n";
        return 2;
    }
    try {
        if (argc == 3)
            writeverselibrary(argv[1], static_cast<std::uint32_t>(std::stoul(argv[2])));
        else
            writeverselibrary(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
