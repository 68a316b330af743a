#pragma once
// .dig outlet point lists: the seed-point list's text, one "x TAB y" line
// per outlet, CR LF line ends.

#include <filesystem>
#include <optional>
#include <string>

namespace kuv {

// The list a .dig file holds: its lines (ended by CR LF, LF or CR; the last
// may lack its break) joined by CR LF. No value when the file cannot be
// read; an empty string for an empty file.
std::optional<std::string> readDigFile(const std::filesystem::path& path);

// Writes the list followed by one CR LF, under a temporary name renamed into
// place, so a failed write leaves an existing file as it was.
bool writeDigFile(const std::filesystem::path& path, const std::string& list);

}  // namespace kuv
