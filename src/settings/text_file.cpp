/*
 * Loads a whole file and splits it into lines, keeping a missing file apart from an unreadable
 * one.
 */
#include "settings/text_file.h"

#include <optional>
#include <system_error>

#include "raster/input_file.h"

namespace kuv {

namespace fs = std::filesystem;

TextFileLines readTextFileLines(const fs::path& path) {
    TextFileLines result;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        // A file standing where a folder is expected also counts as missing; other errors, such as
        // denied access, do not.
        bool missing =
            !ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
        result.status = missing ? TextFileStatus::Missing : TextFileStatus::Unreadable;
        return result;
    }
    result.status = TextFileStatus::Unreadable;
    const std::optional<std::string> read = readInputFile(path);
    if (!read) return result;
    const std::string& text = *read;

    std::string line;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            result.lines.push_back(line);
            line.clear();
            pending = false;
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
            pending = true;
        }
    }
    // Keeps a last line that has no line end: "a\nb" gives two lines, an empty file none.
    if (pending) result.lines.push_back(line);
    result.status = TextFileStatus::Ok;
    return result;
}

}  // namespace kuv
