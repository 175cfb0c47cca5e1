/*
 * Turns verse text into the bytes of a record and failures into readable errors. encoderecord
 * wraps the text from withlineends in quotes and a CR LF; VerseFileError builds its message with
 * describe, and make_error_code ties the store's own reasons to a category whose messages name
 * them.
 */
#include "verse_file.h"

#include "file_io.h"

namespace orlinde {

std::string withlineends(std::string_view text, std::string_view lineend)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += lineend;
            // A CR LF pair is one break: skipping its LF makes "a\r\nb" give one `lineend`, not
            // two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\0') {
            // A NUL would end the text early wherever it is handed on as a C string (Windows'
            // controls and clipboard), and after the first quote it would make the file read as
            // UTF-16.
            out += "\xEF\xBF\xBD";
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string encoderecord(std::string_view text)
{
    std::string record;
    // The four extra bytes are the two quotes and the CR LF; a LF that becomes CR LF, or a NUL
    // that becomes three bytes, can still grow the string past this.
    record.reserve(text.size() + 4);
    record += '"';
    record += withlineends(text, "\r\n");
    record += "\"\r\n";
    return record;
}

namespace {

class VerseFileCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "orlinde.versefile"; }
    std::string message(int code) const override
    {
        switch (static_cast<versefile_errc>(code)) {
        case versefile_errc::not_a_regular_file:
            return "Not a regular file";
        case versefile_errc::dangling_link:
            return "It is a link to a file that is missing";
        case versefile_errc::in_use:
            return "It is in use by another program";
        case versefile_errc::replaced:
            return "Another program kept replacing it while the verse was written";
        case versefile_errc::changed:
            return "Another program changed it while the verse was written";
        }
        // A code outside the enum, such as 0, falls through the switch to here.
        return "Unknown error";
    }
};

std::string describe(std::string_view operation, const std::string& file, std::error_code reason,
                     std::string_view aftermath)
{
    std::string text = "Could not ";
    text += operation;
    text += " \"";
    text += file;
    text += "\": ";
    // The message reads: Could not append to "prayerv.txt": then the system's reason, and the
    // aftermath on a line of its own.
    text += systemreason(reason);
    if (!aftermath.empty()) {
        text += '\n';
        text += aftermath;
    }
    return text;
}

} // namespace

std::error_code make_error_code(versefile_errc e)
{
    // One category object for every code: error categories compare by address, so codes made here
    // all match each other.
    static const VerseFileCategory category;
    return {static_cast<int>(e), category};
}

VerseFileError::VerseFileError(std::string_view operation, const std::string& file,
                               std::error_code reason, std::string_view aftermath)
    : std::runtime_error(describe(operation, file, reason, aftermath)), file_(file), reason_(reason)
{
}

} // namespace orlinde
