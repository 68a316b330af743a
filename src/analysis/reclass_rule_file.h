#pragma once
// Reclass rule files (.rcl): the rule box's whole text followed by one
// CR LF, with no header or count.

#include <filesystem>
#include <optional>
#include <string>

namespace kuv {

// The file's lines joined with CR LF, no line end after the last (lines may
// end in CR LF, LF or CR); an empty file gives an empty text. No value when
// the file does not exist or cannot be read.
std::optional<std::string> readRuleFile(const std::filesystem::path& path);

// Writes `text` followed by one CR LF, atomically; an existing file is
// replaced. Returns false when the file could not be written.
bool writeRuleFile(const std::filesystem::path& path, const std::string& text);

}  // namespace kuv
