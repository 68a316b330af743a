#pragma once
// Runs whose outputs fail to be written one at a time, for the tests that a
// failed run leaves every file as it was.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kuv::test {

// The bytes of every file in `folder` and its subfolders (hidden ones too),
// by path relative to it: equal before and after a run that failed, the run
// left every file as it was and nothing of its own.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);
// folderContents less the held scratch file `scratch` (written "held")
// and its lock file, which a run must leave as they are: checked here.
std::map<std::string, std::string> folderContentsBesideHeld(const std::filesystem::path& folder,
                                                            const std::filesystem::path& scratch);
// The files that differ between two such contents, each name followed by
// " (changed)", " (gone)" or " (new)"; empty when they are equal.
std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after);

// Runs `run` with its 1st output failing to finish (ScopedWriteFault), then
// its 2nd, and so on until a run succeeds under the hook. Each failing run
// must return false having reached the failing output, and leave `folder`
// as it was before it (checked with gtest). Returns the number of outputs
// the run that succeeded wrote.
int failEachOutputInTurn(const std::filesystem::path& folder, const std::function<bool()>& run);

}  // namespace kuv::test
