#include "verse_file.h"

#include "file_io.h"

namespace orlinde {

namespace {

// `text` as the file stores it: every line break as the file's own line end, whatever gave it.
void appendtext(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\0') {
            // Shown as U+FFFD anyway; and a NUL after the first quote would make the file read
            // as UTF-16.
            out += "\xEF\xBF\xBD";
        } else {
            out += text[i];
        }
    }
}

} // namespace

std::string encoderecord(std::string_view text)
{
    std::string record;
    record.reserve(text.size() + 4);
    record += '"';
    appendtext(record, text);
    record += "\"\r\n";
    return record;
}

bool readsasplainline(std::string_view text)
{
    return text.find_first_of("\r\n\"") == std::string_view::npos &&
           text.find_first_not_of(" \t") != std::string_view::npos;
}

std::string encodeplainline(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 2);
    appendtext(line, text);
    line += "\r\n";
    return line;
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
        }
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
    static const VerseFileCategory category;
    return {static_cast<int>(e), category};
}

VerseFileError::VerseFileError(std::string_view operation, const std::string& file,
                               std::error_code reason, std::string_view aftermath)
    : std::runtime_error(describe(operation, file, reason, aftermath)), file_(file), reason_(reason)
{
}

} // namespace orlinde
