#pragma once
// The working directory: the one folder in which tools resolve the names
// users type and write their outputs. Between runs it is kept in the file
// KUV_cwd in the program folder: one line, the folder's full path, ended
// by CR LF.

#include <filesystem>
#include <string>

namespace kuv {

std::filesystem::path workingDirectoryFilePath(const std::filesystem::path& programFolder);
// "Samples" in the program folder; never created by the program.
std::filesystem::path fallbackWorkingDirectory(const std::filesystem::path& programFolder);

// Whether a file can be created in `folder`: creates an empty scratch file
// named `scratchBase` plus a unique suffix and removes it again, on every
// path; the probes of that name a killed run left there are removed first.
bool folderIsWritable(const std::filesystem::path& folder, const std::string& scratchBase);

// Writes KUV_cwd (one line, CR LF) whole and atomically; false on failure,
// leaving the old file as it was.
bool writeWorkingDirectoryFile(const std::filesystem::path& programFolder,
                               const std::filesystem::path& folder);

// The start-up reading, silent: the first line of KUV_cwd. When the file
// is missing or unreadable, its first line is empty, or the folder it names
// cannot be written (missing, not a folder, no permission), the working
// directory becomes the Samples folder and KUV_cwd is rewritten to name it.
struct WorkingDirectoryReading {
    std::filesystem::path folder;
    bool fellBack = false;
    // False when KUV_cwd had to be rewritten and could not be.
    bool fileWritten = true;
};
WorkingDirectoryReading readWorkingDirectory(const std::filesystem::path& programFolder);

// The OK of the working-directory dialog: tests that `folder` can be
// written (refusing with "You do not have write privileges on this
// directory. Please select another directory." and changing nothing),
// then stores it in KUV_cwd (reporting "Please ensure that the KUV system
// files are not 'read-only'." when that fails) and makes it the host's
// working directory. Returns true when the dialog may close.
bool setWorkingDirectory(const std::filesystem::path& programFolder,
                         const std::filesystem::path& folder);

// The message start-up shows when the program folder cannot be written.
std::string programFolderNotWritableText(const std::filesystem::path& programFolder);

}  // namespace kuv
