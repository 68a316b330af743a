#pragma once
// Reading and writing the text of the report and text-editor window.
//
// Texts are 8-bit; the editor holds lines separated by CR LF. A file is read
// line by line, a line ending at CR LF or at a lone CR (a lone LF stays in
// its line); the lines are joined with CR LF and no line end follows the
// last. Writing adds one CR LF after the text, so a text of CR LF-separated
// lines survives a save and a reload unchanged.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The lines of a text; a line end at the very end adds no empty line.
std::vector<std::string> splitTextLines(std::string_view text);

// The editor text of a file's content: its lines joined with CR LF.
std::string editorTextOf(std::string_view fileContent);

enum class EditorReadStatus { Ok, Unreadable, TooLarge };

// What the editor can hold: larger files are refused as out of memory.
inline constexpr std::size_t kEditorCapacity = std::size_t{256} * 1024 * 1024;

// Reads `path` into `text` (left as it was unless the result is Ok).
EditorReadStatus readEditorFile(const std::filesystem::path& path, std::string& text,
                                std::size_t capacity = kEditorCapacity);

// Writes the text followed by CR LF, atomically: a failed write leaves an
// existing file as it was. Returns false on failure.
bool writeEditorFile(const std::filesystem::path& path, const std::string& text);

}  // namespace kuv
