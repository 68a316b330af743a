#include "raster/atomic_file.h"

#include <set>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::TempDir;
using test::writeTextFile;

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
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, UncommittedIsDiscarded) {
    TempDir dir;
    writeTextFile(dir / "keep.txt", "old");
    {
        AtomicFile f(dir / "keep.txt");
        ASSERT_TRUE(f.good());
        EXPECT_EQ(f.tempPath().parent_path(), dir.path());
        f.stream() << "new";
        EXPECT_TRUE(fs::exists(f.tempPath()));
    }
    EXPECT_EQ(readTextFile(dir / "keep.txt"), "old");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(UniqueScratchName, FreshNamesInTheFolder) {
    TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    rec.seedRandom(7);
    const auto first = rec.random()();
    rec.seedRandom(7);

    std::set<fs::path> seen;
    for (int i = 0; i < 50; ++i) {
        const fs::path p = uniqueScratchName(dir.path(), "tmpFill");
        EXPECT_EQ(p.parent_path(), dir.path());
        EXPECT_EQ(p.filename().string().rfind("tmpFill_", 0), 0u);
        EXPECT_FALSE(fs::exists(p));
        EXPECT_TRUE(seen.insert(p).second);
        writeTextFile(fs::path(p.string() + ".dep"), "");  // taken from now on
    }
    const fs::path t = uniqueScratchName(dir.path(), "tmpCalc", ".txt");
    EXPECT_EQ(t.extension(), ".txt");
    EXPECT_EQ(t.filename().string().rfind("tmpCalc_", 0), 0u);
    // The host's random sequence is not disturbed.
    EXPECT_EQ(rec.random()(), first);
}

TEST(ScratchImage, RemovesThePairOnEveryExit) {
    TempDir dir;
    const fs::path h = uniqueScratchName(dir.path(), "tmpBreach", ".dep");
    try {
        ScratchImage scratch(h);
        writeTextFile(h, "header");
        writeTextFile(dataPathOf(h), "data");
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(fs::exists(h));
    EXPECT_FALSE(fs::exists(dataPathOf(h)));
    EXPECT_EQ(entries(dir.path()), 0u);
}

}  // namespace
}  // namespace kuv
