#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// The verse file: its name, the form of a record and the verses a new file starts with.
//
// A record is a double quote, the verse text as it stands, a double quote and CR LF. The file is
// UTF-8 without a byte-order mark and is always written in binary mode, so the line end is the
// same on every system.

namespace orlinde {

// Always this bare name: it resolves against the current directory at each open.
inline constexpr std::string_view versefilename = "prayerv.txt";

inline constexpr std::array<std::string_view, 5> defaultverses = {
    "1 Thessalonians 5:17  Pray without ceasing.",
    "Isaiah 65:24  It shall happen that, before they call, I will answer; and while they are yet "
    "speaking, I will hear.",
    "Luke 11:9  I tell you, keep asking, and it will be given you. Keep seeking, and you will "
    "find. Keep knocking, and it will be opened to you.",
    "John 16:24  Hitherto have ye asked nothing in my name: ask, and ye shall receive, that your "
    "joy may be full.",
    "Isaiah 40:31  but those who wait for Yahweh shall renew their strength; they shall mount up "
    "with wings as eagles; they shall run, and not be weary; they shall walk, and not faint.",
};

// `text` with every line break in it (CR LF, CR or LF) as `lineend`, and every NUL as U+FFFD: as
// the file stores a verse (CR LF), and as the windows show and copy one (the desktop's own).
std::string withlineends(std::string_view text, std::string_view lineend);

// The bytes of one record holding `text`. Line breaks in the text (CR, LF or CR LF) become CR LF,
// a NUL U+FFFD. The text is to hold no double quote (the add window makes them apostrophes): one
// would end the record early.
std::string encoderecord(std::string_view text);

// Reasons of the verse store's own that the system has no code for.
enum class versefile_errc {
    not_a_regular_file = 1,
    dangling_link, // a link whose target is missing: never replaced by a new file
    in_use,        // another program holds the writers' lock and does not let go
    replaced,      // another program put a new file at the name while it was written, twice
    changed,       // another program wrote to it, without the lock, while the verse was written
};
std::error_code make_error_code(versefile_errc e);

// A failed operation on a file: what was tried, on which file, and the system's reason.
class VerseFileError : public std::runtime_error
{
public:
    // `file` is the file's path in UTF-8. `aftermath`, when given, says what the failure left in
    // the file.
    VerseFileError(std::string_view operation, const std::string& file, std::error_code reason,
                   std::string_view aftermath = {});

    const std::string& file() const { return file_; }
    std::error_code reason() const { return reason_; }

private:
    std::string file_;
    std::error_code reason_;
};

} // namespace orlinde

template <> struct std::is_error_code_enum<orlinde::versefile_errc> : std::true_type
{
};
