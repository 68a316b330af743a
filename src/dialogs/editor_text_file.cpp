/*
 * Converts text files to and from the form an editor box holds, with CR LF between lines. Reading
 * checks the size, loads the file and normalises its line breaks by way of splitTextLines(); the
 * closing break dropped there is put back by writeEditorFile().
 */
#include "dialogs/editor_text_file.h"

#include <new>
#include <optional>
#include <system_error>

#include "raster/atomic_file.h"
#include "raster/input_file.h"

namespace kuv {

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    // A break is CR, with or without LF; a lone LF stays inside its line. "a\r\nb\rc" gives a, b
    // and c, and "a\r\n" gives just a, as the loop ends when nothing follows the break.
    while (start < n) {
        std::size_t cr = text.find('\r', start);
        if (cr == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
        if (start < n && text[start] == '\n') ++start;
    }
    return lines;
}

std::string editorTextOf(std::string_view fileContent) {
    std::string out;
    out.reserve(fileContent.size());
    // A flag rather than a test for empty output, because the first line may itself be empty and
    // still needs its break.
    bool first = true;
    for (const std::string& line : splitTextLines(fileContent)) {
        if (!first) out += "\r\n";
        out += line;
        first = false;
    }
    return out;
}

EditorReadStatus readEditorFile(const std::filesystem::path& path, std::string& text,
                                std::size_t capacity) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return EditorReadStatus::Unreadable;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return EditorReadStatus::Unreadable;
    // Tested before loading, so an oversized file is not read at all; one of exactly `capacity`
    // bytes is accepted. `text` changes only when the result is Ok.
    if (size > capacity) return EditorReadStatus::TooLarge;
    try {
        const std::optional<std::string> content = readInputFile(path);
        if (!content) return EditorReadStatus::Unreadable;
        text = editorTextOf(*content);
    } catch (const std::bad_alloc&) {
        return EditorReadStatus::TooLarge;
    }
    return EditorReadStatus::Ok;
}

bool writeEditorFile(const std::filesystem::path& path, const std::string& text) {
    // Added even when the text ends in a break: "a\r\n" is stored as "a\r\n\r\n" and reads back as
    // "a\r\n".
    return writeTextFileAtomically(path, text + "\r\n");
}

}  // namespace kuv
