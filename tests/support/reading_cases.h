/*
 * Gives each form of a hand-edited verse file as raw bytes, along with the records the reader must
 * give back for it. Keeping them in one table means a rule about quotes, blank lines, line ends or
 * byte order marks is checked the same way for every encoding.
 */
#pragma once

#include <string>
#include <vector>

// Files as an editor may leave them, and the records read from each.
struct ReadingCase
{
    const char* name;
    // The bytes exactly as they stand on disk. This covers a leading byte order mark, mixed CR, LF
    // and CR LF ends, and cases with no line end at all after the last record.
    std::string bytes;
    // The records in reading order, always as UTF-8, even where the bytes are Windows-1252. An
    // empty vector means no record at all, as for an empty file, a file of only blank lines or a
    // lone byte order mark.
    std::vector<std::string> records;
};

// Shared by the tests of each encoding the reader takes, so every form of file is read the same
// way in each.
inline const ReadingCase readingcases[] = {
    {"empty_file", "", {}},
    {"written_form", "\"a\"\r\n\"b, c; d: e\"\r\n", {"a", "b, c; d: e"}},
    {"empty_record", "\"\"\r\n\"x\"\r\n", {"", "x"}},
    {"runs_of_spaces_kept", "\"Luke 11:9  I tell you\"\r\n", {"Luke 11:9  I tell you"}},
    {"lf_line_ends", "\"a\"\n\"b\"\n", {"a", "b"}},
    {"cr_line_ends", "\"a\"\r\"b\"\r", {"a", "b"}},
    {"no_line_end_at_the_end", "\"a\"\r\n\"b\"", {"a", "b"}},
    {"byte_order_mark_skipped", "\xEF\xBB\xBF\"a\"\r\n", {"a"}},
    {"byte_order_mark_alone", "\xEF\xBB\xBF", {}},
    {"blank_lines_skipped", "\r\n  \t\r\n\"a\"\r\n\r\n\n\"b\"\r\n   ", {"a", "b"}},
    {"only_blank_lines", "  \r\n\t\n\r", {}},
    {"line_without_quotes_as_it_stands",
     "Pray always.\r\n  indented \r\n",
     {"Pray always.", "  indented "}},
    {"quote_after_leading_blanks", "   \"a\"  \r\n", {"a"}},
    {"quotes_inside_a_record", "\"He said \"pray\" today\"\r\n", {"He said \"pray\" today"}},
    {"text_after_closing_quote_dropped", "\"abc\" def\r\n\"x\"\r\n", {"abc", "x"}},
    {"line_breaks_inside_quotes_kept",
     "\"one\r\ntwo\nthree\"\r\n\"next\"\r\n",
     {"one\r\ntwo\nthree", "next"}},
    {"blank_line_inside_quotes_kept", "\"one\r\n\r\ntwo\"\r\n", {"one\r\n\r\ntwo"}},
    {"unclosed_quote_takes_its_line_only", "\"abc\r\ndef\r\nghi", {"abc", "def", "ghi"}},
    {"lone_quote_at_the_end", "\"a\"\r\n\"", {"a", ""}},
    {"unclosed_quote_runs_to_next_quoted_line", "\"abc\r\n\"def\"\r\n", {"abc\r\n\"def"}},
    {"windows_1252",
     "\"caf\xE9 \x93quoted\x94\"\r\n",
     {"caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D"}},
    {"utf8_kept", "\"Jes\xC3\xBAs\"\r\n", {"Jes\xC3\xBAs"}},
};
