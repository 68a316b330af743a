/*
 * Compares a folder's contents before and after a run to show that a failed run changes nothing.
 * failEachOutputInTurn takes a snapshot, makes one output fail, runs, and has changedFiles name
 * the differences against a second snapshot. The snapshots are maps from relative path to bytes,
 * held in memory, so they suit small test folders.
 */
#include "support/failing_outputs.h"

#include <gtest/gtest.h>

#include "raster/write_faults.h"
#include "support/test_support.h"

namespace kuv::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        // Folders get an entry too, so an empty one left behind shows up as new.
        contents[name] = e.is_directory() ? std::string("<folder>") : readTextFile(e.path());
    }
    return contents;
}

std::map<std::string, std::string> folderContentsBesideHeld(const fs::path& folder,
                                                            const fs::path& scratch) {
    std::map<std::string, std::string> contents = folderContents(folder);
    const auto held = contents.find(scratch.filename().string());
    EXPECT_TRUE(held != contents.end() && held->second == "held") << scratch;
    if (held != contents.end()) contents.erase(held);
    // For a scratch file a.tmp the lock file is .a.lock; erase returns 1 only if it was there.
    EXPECT_EQ(contents.erase("." + scratch.stem().string() + ".lock"), 1u) << scratch;
    return contents;
}

std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            changed.push_back(name + " (gone)");
        else if (now->second != bytes)
            changed.push_back(name + " (changed)");
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) changed.push_back(name + " (new)");
    return changed;
}

int failEachOutputInTurn(const fs::path& folder, const std::function<bool()>& run) {
    // More outputs than any run writes: a run that never succeeds ends here.
    constexpr int kMostOutputs = 64;
    for (int failing = 1; failing <= kMostOutputs; ++failing) {
        const auto before = folderContents(folder);
        seam::ScopedWriteFault fault(failing);
        // A run with two outputs fails in rounds 1 and 2; in round 3 the fault is never reached,
        // the run succeeds and 2 is returned.
        if (run()) return fault.finished();
        EXPECT_EQ(fault.finished(), failing) << "the run failed before its output " << failing;
        EXPECT_EQ(changedFiles(before, folderContents(folder)), std::vector<std::string>{})
            << "output " << failing << " failed";
        // The run failed for some other reason, so further rounds would only repeat it.
        if (fault.finished() != failing) return 0;
    }
    ADD_FAILURE() << "no run succeeded";
    return 0;
}

}  // namespace kuv::test
