/*
 * Loads and saves rule text so that the one line end added on saving is dropped on loading; line
 * ends inside the text come back as CR LF.
 */
#include "analysis/reclass_rule_file.h"

#include <system_error>

#include "raster/atomic_file.h"
#include "raster/line_reader.h"

namespace kuv {

std::optional<std::string> readRuleFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    LineReader reader(path);
    if (!reader.isOpen()) return std::nullopt;
    std::string text, line;
    bool first = true;
    while (reader.next(line)) {
        if (!first) text += "\r\n";
        text += line;
        first = false;
    }
    // A read error also ends the loop, so partial text is discarded.
    if (reader.failed()) return std::nullopt;
    return text;
}

bool writeRuleFile(const std::filesystem::path& path, const std::string& text) {
    return writeTextFileAtomically(path, text + "\r\n");
}

}  // namespace kuv
