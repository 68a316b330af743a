/*
 * Exercises atomic text writes, scratch names and leftover cleanup against real files. Each test
 * works in its own TempDir, performs writes or takes names there, then checks both the contents
 * and the folder listing, so a stray temporary or lock file shows up as an extra entry. Tests that
 * depend on the host's random source or write an image install a RecordingHost through ScopedHost
 * first.
 */
#include "raster/atomic_file.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "support/bounded_call.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::TempDir;
using test::writeImageFile;
using test::writeTextFile;

// Counts direct children only, dot-files included, so a hidden temporary raises the result too.
size_t entries(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(AtomicFile, WritesAndReplaces) {
    TempDir dir;
    EXPECT_TRUE(writeTextFileAtomically(dir / "settings", "one\r\n"));
    EXPECT_EQ(readTextFile(dir / "settings"), "one\r\n");
    EXPECT_TRUE(writeTextFileAtomically(dir / "settings", "two\r\n"));
    EXPECT_EQ(readTextFile(dir / "settings"), "two\r\n");
    // One entry after two writes means the second replaced the first and neither left a temporary
    // behind.
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, FailureLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    // The folder does not exist.
    EXPECT_FALSE(writeTextFileAtomically(dir / "none" / "f.txt", "x"));
    EXPECT_FALSE(fs::exists(dir / "none"));
    // The target is a folder: the rename fails, the folder stays.
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(writeTextFileAtomically(dir / "sub", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    // The one entry is "sub" itself; the temporary whose rename failed must be gone.
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, UncommittedIsDiscarded) {
    TempDir dir;
    writeTextFile(dir / "keep.txt", "old");
    {
        // The inner block ends without a commit, so the destructor has already run when the checks
        // below look at the folder.
        AtomicFile f(dir / "keep.txt");
        ASSERT_TRUE(f.good());
        // Sharing the target's folder keeps the final rename within one file system.
        EXPECT_EQ(f.tempPath().parent_path(), dir.path());
        f.stream() << "new";
        EXPECT_TRUE(fs::exists(f.tempPath()));
    }
    EXPECT_EQ(readTextFile(dir / "keep.txt"), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(HoldScratchName, FreshNamesInTheFolder) {
    TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    rec.seedRandom(7);
    // Draws the first number of seed 7, then reseeds to rewind. The last check draws again and
    // matches only if the 51 holdScratchName calls took nothing from this sequence.
    const auto first = rec.random()();
    rec.seedRandom(7);

    std::set<fs::path> seen;
    for (int i = 0; i < 50; ++i) {
        const ScratchHold held = holdScratchName(dir.path(), "tmpFill");
        const fs::path& p = held.path();
        EXPECT_EQ(p.parent_path(), dir.path());
        // rfind with position 0 can match only at the start, so 0 means the name has the prefix.
        EXPECT_EQ(p.filename().string().rfind("tmpFill_", 0), 0u);
        // A held name is reserved without a file being created at that exact path.
        EXPECT_FALSE(fs::exists(p));
        EXPECT_TRUE(seen.insert(p).second);
        writeTextFile(fs::path(p.string() + ".dep"), "");  // taken from now on
    }
    const ScratchHold table = holdScratchName(dir.path(), "tmpCalc", ".txt");
    const fs::path& t = table.path();
    EXPECT_EQ(t.extension(), ".txt");
    EXPECT_EQ(t.filename().string().rfind("tmpCalc_", 0), 0u);
    // The host's random sequence is not disturbed.
    EXPECT_EQ(rec.random()(), first);
}

// Directory iteration order is unspecified, so sorting is what makes the result comparable with
// another sorted list.
std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ScratchLeftovers, TheNextWriteRemovesOnlyItsOwnLeftovers) {
    // What a killed run of "out" leaves (temporary files, replaced files kept
    // aside, a run's kept copies, for the header and the data file), and
    // names that are not those: another output's, a user's, near misses.
    const std::vector<std::string> leftovers = {
        ".out.dep.1a2b3c.tmp", ".out.kuv.00ff00.tmp",  ".out.dep_abcdef.old",
        ".out.kuv_123456.old", ".out.dep_0a0b0c.keep", ".out.kuv_999999.keep",
    };
    // Near misses differ in one detail: upper-case digits, five or seven digits instead of six, a
    // dot before the digits of an .old name, or an underscore before those of a .tmp name.
    const std::vector<std::string> others = {
        ".out.kuv.notes",       ".out.kuv_ABCDEF.old",     ".out.kuv_abcde.old",
        ".out.kuv_abcdefa.old", ".out.kuv.abcdef.old",     ".out.kuv_abcdef.tmp",
        "out.kuv_abcdef.old",   ".out.kuv_abcdef.old.bak", ".other.kuv_abcdef.old",
        ".out.kuv2_abcdef.old", ".out.dep.abcdef.keep",    ".tpl.dep_abcdef.old",
    };
    TempDir dir;
    writeImageFile(dir / "tpl.dep", 1, 1, {1.0f});
    for (const auto& n : leftovers) writeTextFile(dir / n, "left");
    for (const auto& n : others) writeTextFile(dir / n, "mine");
    fs::create_directory(dir / ".out.kuv_fedcba.old");  // a folder is never removed
    RecordingHost rec;
    ScopedHost scope(rec);
    fs::path out = dir / "out";
    ASSERT_TRUE(writeImage(dir / "tpl.dep", BorderedGrid::withRing(1, 1, 2.0f), out, 1, 1, 1, 1));
    // The 12 other names plus the five added below must remain; all six leftovers must be gone.
    std::vector<std::string> expected = others;
    for (const char* n : {".out.kuv_fedcba.old", "out.dep", "out.kuv", "tpl.dep", "tpl.kuv"})
        expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(dir.path()), expected);

    // A text file's leftovers go with its next write too; a temporary file
    // this process still writes stays.
    writeTextFile(dir / ".table.txt.abcdef.tmp", "left");
    writeTextFile(dir / ".table.txt_abcdef.keep", "left");
    // Left open and uncommitted, so its temporary belongs to the same target as the write below.
    // Declared after dir, it is destroyed while the folder still exists.
    AtomicFile writing(dir / "table.txt");
    ASSERT_TRUE(writeTextFileAtomically(dir / "table.txt", "text"));
    EXPECT_FALSE(fs::exists(dir / ".table.txt.abcdef.tmp"));
    EXPECT_FALSE(fs::exists(dir / ".table.txt_abcdef.keep"));
    EXPECT_TRUE(fs::exists(writing.tempPath()));
}

TEST(HoldScratchName, ACandidateThatCannotBeLookedAtEndsTheSearch) {
    TempDir dir;
    // Every candidate's name is longer than the folder takes.
    EXPECT_TRUE(test::withinBound("holdScratchName", [&] {
                    // An over-long name makes the lookup fail with an error rather than report
                    // "not found". Treating that as "taken" would retry forever, hence the bound;
                    // the search must give up with an empty path.
                    return holdScratchName(dir.path(), std::string(300, 'n'), ".keep").path();
                }).empty());
    EXPECT_EQ(entries(dir.path()), 0u);
}

TEST(ScratchStem, RemovesThePairAndItsLockOnEveryExit) {
    TempDir dir;
    // Declared outside the try block so the path outlives the scratch object and can be checked
    // afterwards.
    fs::path h;
    try {
        const ScratchStem scratch(dir.path(), "tmpBreach", ".dep");
        h = scratch.path();
        EXPECT_EQ(h.filename().string().rfind("tmpBreach_", 0), 0u);
        EXPECT_EQ(h.extension(), ".dep");
        EXPECT_EQ(entries(dir.path()), 1u);  // its lock file
        writeTextFile(h, "header");
        writeTextFile(dataPathOf(h), "data");
        // Unwinding to the handler destroys scratch, so this covers cleanup on the exception path.
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(fs::exists(h));
    EXPECT_FALSE(fs::exists(dataPathOf(h)));
    EXPECT_EQ(entries(dir.path()), 0u);
}

}  // namespace
}  // namespace kuv
