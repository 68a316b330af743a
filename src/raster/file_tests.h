#pragma once
// File tests and progress display shared by every tool.

#include <filesystem>

namespace kuv {

// False when the file is missing (its folder exists, or a folder of the
// path does not exist or is a file); true otherwise, also when the file
// system refuses the query for another reason (access denied, a name it
// rejects).
bool fileExists(const std::filesystem::path& path);

// Whether two paths name the same file: the same file on disk when both
// exist (a link, or another spelling of the folder), else the same path once
// made absolute and normal.
bool refersToSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The older form: sets fileFound, with the same meaning as fileExists.
extern bool fileFound;
void testFileExists(const std::filesystem::path& path);

// Shared progress variable through which tools pass the fraction done.
extern float progressFraction;

// Draws the progress bar through the host: a negative fraction is set to 0
// in the caller's variable; 1 or more hides the bar.
void updateProgress(float& fraction);

}  // namespace kuv
