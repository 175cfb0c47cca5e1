// Writes and reads the verse file the way Orlinde does, from a process of its own, for the tests of
// what happens when several programs write at once, or a write is watched, stopped or made to fail
// from outside.
//   verse_writer append FILE TEXT
//   verse_writer appendmany FILE COUNT SIZE TAG   COUNT records of SIZE bytes: TAG:index:xxx...
//   verse_writer build FILE
//   verse_writer list FILE   the records as the program reads them, one a line in brackets, with
//                            a backslash, CR and LF in them written \\, \r and \n
// Exits with 1 and the failure on standard error when a write or a read fails.

#include "numbered_verse.h"
#include "verse_source.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: verse_writer append FILE TEXT | appendmany FILE COUNT SIZE TAG | build FILE "
               "| list FILE\n",
               stderr);
    return 2;
}

// One record a line, so records that hold line breaks are told apart by a plain comparison.
void printrecord(std::string_view text)
{
    std::string line = "[";
    for (const char c : text) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    line += "]\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return usage();
    const std::string_view command = argv[1];
    orlinde::VerseSource verses{argv[2]};
    try {
        if (command == "append" && argc == 4) {
            verses.append(argv[3]);
        } else if (command == "appendmany" && argc == 6) {
            const int count = std::atoi(argv[3]);
            const auto size = static_cast<std::size_t>(std::atol(argv[4]));
            for (int i = 0; i < count; ++i)
                verses.append(numberedverse(argv[5], i, size));
        } else if (command == "build" && argc == 3) {
            verses.builddefaults();
        } else if (command == "list" && argc == 3) {
            verses.openorthrow();
            while (!verses.atend())
                printrecord(verses.readnext());
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
