#pragma once
// Reading the small text files of the program folder line by line.

#include <filesystem>
#include <string>
#include <vector>

namespace kuv {

enum class TextFileStatus {
    Ok,
    // The file, or a folder on its path, does not exist.
    Missing,
    // It exists but cannot be opened or read (a folder, no permission).
    Unreadable,
};

struct TextFileLines {
    TextFileStatus status = TextFileStatus::Missing;
    // The lines without their ends; lines may end in CR LF, LF or CR. A
    // final line end does not start another line.
    std::vector<std::string> lines;
};

TextFileLines readTextFileLines(const std::filesystem::path& path);

}  // namespace kuv
