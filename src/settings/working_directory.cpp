/*
 * Keeps the working directory across runs in a one-line file and accepts a stored or chosen folder
 * only after creating a scratch file in it. readWorkingDirectory falls back to Samples and
 * rewrites the file when that test fails; setWorkingDirectory refuses the folder and leaves the
 * file alone. Both store through writeWorkingDirectoryFile.
 */
#include "settings/working_directory.h"

#include <fstream>
#include <system_error>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/scratch_files.h"
#include "raster/tool_input.h"
#include "settings/text_file.h"

namespace kuv {

namespace fs = std::filesystem;

fs::path workingDirectoryFilePath(const fs::path& programFolder) {
    return programFolder / "KUV_cwd";
}

fs::path fallbackWorkingDirectory(const fs::path& programFolder) {
    return programFolder / "Samples";
}

bool folderIsWritable(const fs::path& folder, const std::string& scratchBase) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return false;
    // A probe a killed run left goes first. The new one is removed with
    // `probe`, whether or not the open reported success: a failed close can
    // still leave the file behind.
    sweepScratchStems(folder, [&](std::string_view base) { return base == scratchBase; });
    // Declared before the stream, so it is destroyed after it: the file is closed by the time it
    // is removed, on each return below.
    const ScratchStem probe(folder, scratchBase, "");
    std::ofstream out(probe.path(), std::ios::app | std::ios::binary);
    if (!out.is_open()) return false;
    // Closed explicitly so that a failure in closing shows in the stream's state and counts as not
    // writable.
    out.close();
    return !out.fail();
}

bool writeWorkingDirectoryFile(const fs::path& programFolder, const fs::path& folder) {
    return writeTextFileAtomically(workingDirectoryFilePath(programFolder),
                                   folder.string() + "\r\n");
}

WorkingDirectoryReading readWorkingDirectory(const fs::path& programFolder) {
    WorkingDirectoryReading r;
    auto file = readTextFileLines(workingDirectoryFilePath(programFolder));
    std::string first;
    if (file.status == TextFileStatus::Ok && !file.lines.empty()) first = file.lines.front();
    // The empty test comes first, so a blank line leads to the fallback without probing a folder.
    if (!first.empty() && folderIsWritable(fs::path(first), "tmpFile")) {
        r.folder = fs::path(first);
        return r;
    }
    r.folder = fallbackWorkingDirectory(programFolder);
    r.fellBack = true;
    // Rewritten at once, so the next start reads the fallback instead of the rejected folder.
    r.fileWritten = writeWorkingDirectoryFile(programFolder, r.folder);
    return r;
}

bool setWorkingDirectory(const fs::path& programFolder, const fs::path& folder) {
    if (!folderIsWritable(folder, "tmpFile2")) {
        host().message(MessageIcon::None, kTitleError,
                       "You do not have write privileges on this directory. Please select another "
                       "directory.");
        return false;
    }
    // A failed store is reported but does not stop the change: the folder still takes effect for
    // this run, and true is returned.
    if (!writeWorkingDirectoryFile(programFolder, folder))
        host().message(MessageIcon::None, kTitleError,
                       "Please ensure that the KUV system files are not 'read-only'.");
    host().setWorkingDirectory(folder);
    return true;
}

std::string programFolderNotWritableText(const fs::path& programFolder) {
    return "The program folder " + programFolder.string() +
           " is not writable, so the settings and the working directory cannot be saved. "
           "Please ensure that the KUV system files are not 'read-only'.";
}

}  // namespace kuv
