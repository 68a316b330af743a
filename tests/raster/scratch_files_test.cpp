// What a killed run leaves and who may remove it: the leftovers of a run
// that ended without clearing up go with the next sweep of their kind, and
// nothing a live run holds, in this process or another, goes, nor a user's
// file of a name like a scratch name.

#include "raster/scratch_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/write_faults.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::TempDir;
using test::writeTextFile;

std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool isTmpFill(std::string_view base) {
    return base == "tmpFill";
}

// A scratch pair of `base` as a run makes it: the stem held, its header and
// data written, and one of its hidden temporary files; the names made.
std::vector<std::string> makeScratchPair(const ScratchStem& stem) {
    writeTextFile(stem.path(), "header");
    writeTextFile(dataPathOf(stem.path()), "data");
    const std::string name = stem.path().filename().string();
    writeTextFile(stem.path().parent_path() / ("." + name + ".1a2b3c.tmp"), "half");
    const std::string s = name.substr(0, name.size() - 4);
    return {name, s + ".kuv", "." + name + ".1a2b3c.tmp", "." + s + ".lock"};
}

TEST(ScratchStems, AKilledRunsStemsGoAndEveryOtherStays) {
    TempDir dir;
    // A killed run's pair, its hidden temporary file and its lock file.
    std::vector<std::string> killed;
    const int signal = test::inChild([&] {
        const ScratchStem stem(dir.path(), "tmpFill", ".dep");
        makeScratchPair(stem);
        test::killThisProcess();
    });
    EXPECT_EQ(signal, SIGKILL);
    ASSERT_EQ(names(dir.path()).size(), 4u);
    // A user's files of names like the scratch names, with no lock file;
    // a killed run of another base.
    const std::vector<std::string> users = {"tmpFill.dep",        "tmpFill_abc.dep",
                                            "tmpFill_abc123.dep", "tmpFill_abc123.kuv",
                                            "xTmp1.dep",          ".tmpFill_abc123.dep.1a2b3c.tmp"};
    for (const std::string& n : users) writeTextFile(dir / n, "mine");
    test::inChild([&] {
        const ScratchStem stem(dir.path(), "tmpBreach", ".dep");
        makeScratchPair(stem);
        test::killThisProcess();
    });
    const std::vector<std::string> otherBase = [&] {
        std::vector<std::string> v;
        for (const std::string& n : names(dir.path()))
            if (n.find("tmpBreach_") != std::string::npos) v.push_back(n);
        return v;
    }();
    ASSERT_EQ(otherBase.size(), 4u);
    // A live run of this process, and one of another process.
    const ScratchStem live(dir.path(), "tmpFill", ".dep");
    const std::vector<std::string> liveHere = makeScratchPair(live);
    std::vector<std::string> liveThere;
    {
        const test::LiveChild child([&] {
            static ScratchStem held(dir.path(), "tmpFill", ".dep");
            makeScratchPair(held);
        });
        for (const std::string& n : names(dir.path()))
            if (n.find("tmpFill_") != std::string::npos &&
                std::find(users.begin(), users.end(), n) == users.end() &&
                std::find(liveHere.begin(), liveHere.end(), n) == liveHere.end())
                liveThere.push_back(n);
        ASSERT_EQ(liveThere.size(), 8u);  // the killed run's and the live child's

        sweepScratchStems(dir.path(), isTmpFill);
        std::vector<std::string> expected = users;
        for (const auto* v : {&otherBase, &liveHere})
            expected.insert(expected.end(), v->begin(), v->end());
        // The live child's four stay; the killed run's four are gone.
        std::vector<std::string> now = names(dir.path());
        int kept = 0;
        for (const std::string& n : liveThere) kept += std::count(now.begin(), now.end(), n);
        EXPECT_EQ(kept, 4);
        for (const std::string& n : expected)
            EXPECT_EQ(std::count(now.begin(), now.end(), n), 1) << n;
        EXPECT_EQ(now.size(), expected.size() + 4);
    }
    // The child has ended without clearing up: its stem is a leftover now.
    sweepScratchStems(dir.path(), isTmpFill);
    std::vector<std::string> expected = users;
    for (const auto* v : {&otherBase, &liveHere})
        expected.insert(expected.end(), v->begin(), v->end());
    EXPECT_EQ(names(dir.path()), sorted(expected));
    for (const std::string& n : users) EXPECT_EQ(readTextFile(dir / n), "mine") << n;
}

TEST(ScratchStems, AStemThatEndsRemovesItsFilesAndItsLock) {
    TempDir dir;
    {
        ScratchStem stem(dir.path(), "xTmpTable", ".txt");
        ASSERT_FALSE(stem.empty());
        EXPECT_EQ(stem.path().extension(), ".txt");
        writeTextFile(stem.path(), "table");
        ScratchStem moved = std::move(stem);
        EXPECT_TRUE(stem.empty());
        EXPECT_EQ(names(dir.path()).size(), 2u);
    }
    EXPECT_TRUE(names(dir.path()).empty());
    // A folder that cannot be written still gives a name (the write that
    // follows says why it fails), held in this process only.
    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    if (::access((dir / "ro").c_str(), W_OK) != 0) {
        const ScratchStem stem(dir / "ro", "tmpFill", ".dep");
        EXPECT_FALSE(stem.empty());
        EXPECT_TRUE(names(dir / "ro").empty());
    }
    fs::permissions(dir / "ro", fs::perms::owner_all);
}

TEST(ScratchLeftovers, TheFileManagersLeftoversGoUnlessALiveRunHoldsThem) {
    TempDir dir;
    const auto made = [&](const std::string& name) {
        ScratchHold hold(dir / name);
        EXPECT_TRUE(hold.create());
        return hold;
    };
    // Left by a killed run: a copy, a delete and a replaced file.
    test::inChild([&] {
        for (const char* n : {".a.dep_123abc.new", ".b.kuv_abcdef.del", ".c.kuv_000111.old"}) {
            static std::vector<ScratchHold> held;
            held.push_back(made(n));
        }
        test::killThisProcess();
    });
    // Held by a live run of this process and of another.
    const ScratchHold here = made(".d.kuv_222333.old");
    const std::vector<std::string> others = {".x_abc.new",        "x.dep_abcdef.new",
                                             ".x.dep_ABCDEF.new", ".x.dep_abcdef.new.bak",
                                             "_abcdef.new",       ".x.dep_abcdef.keep"};
    for (const std::string& n : others) writeTextFile(dir / n, "mine");
    fs::create_directory(dir / ".folder_abcdef.old");
    {
        const test::LiveChild child([&] { static ScratchHold there = made(".e.dep_444555.del"); });
        sweepFileManagerLeftovers(dir.path());
        std::vector<std::string> expected = others;
        for (const char* n : {".d.kuv_222333.old", ".e.dep_444555.del", ".folder_abcdef.old"})
            expected.push_back(n);
        EXPECT_EQ(names(dir.path()), sorted(expected));
    }
    sweepFileManagerLeftovers(dir.path());
    std::vector<std::string> expected = others;
    for (const char* n : {".d.kuv_222333.old", ".folder_abcdef.old"}) expected.push_back(n);
    EXPECT_EQ(names(dir.path()), sorted(expected));
}

TEST(ScratchLeftovers, AWriteLeavesTheScratchFilesAnotherRunningProcessHolds) {
    TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    test::writeImageFile(dir / "out.dep", 1, 1, {1.0f});
    {
        // Another process writes out.dep too, and keeps the old data file
        // aside meanwhile.
        const test::LiveChild child([&] {
            static ScratchHold kept(dir / ".out.kuv_abcdef.keep");
            kept.create();
            static ScratchHold writing(dir / ".out.dep.abcdef.tmp");
            writing.create();
        });
        fs::path out = dir / "out";
        ASSERT_TRUE(writeImageWithExtent(out, BorderedGrid(1, 1, 1, 1, 2.0f), 1, 0, 1, 0));
        EXPECT_EQ(names(dir.path()),
                  (std::vector<std::string>{".out.dep.abcdef.tmp", ".out.kuv_abcdef.keep",
                                            "out.dep", "out.kuv"}));
    }
    // Once that process has ended, they are leftovers.
    fs::path out = dir / "out";
    ASSERT_TRUE(writeImageWithExtent(out, BorderedGrid(1, 1, 1, 1, 3.0f), 1, 0, 1, 0));
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"out.dep", "out.kuv"}));
}

TEST(CopyToScratch, ACopyIsWholeOrNotThere) {
    TempDir dir;
    const std::string bytes(100000, 'x');
    writeTextFile(dir / "src", bytes);
    fs::permissions(dir / "src",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        ScratchHold copy = holdScratchName(dir.path(), ".src", ".keep");
        ASSERT_TRUE(copyToScratch(dir / "src", copy));
        EXPECT_EQ(readTextFile(copy.path()), bytes);
        EXPECT_EQ(fs::status(copy.path()).permissions(), fs::status(dir / "src").permissions());
        fs::remove(copy.path());
    }
    // A disk that fills partway through the copy: nothing of it is left, and
    // its room is free again.
    for (const long long free : {0LL, 1LL, 50000LL, 99999LL}) {
        SCOPED_TRACE(free);
        seam::ScopedFreeRoom room(free);
        ScratchHold copy = holdScratchName(dir.path(), ".src", ".keep");
        EXPECT_FALSE(copyToScratch(dir / "src", copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(names(dir.path()), std::vector<std::string>{"src"});
        EXPECT_EQ(room.left(), free);
    }
    // A source that is not there, or not a file.
    ScratchHold copy = holdScratchName(dir.path(), ".none", ".keep");
    EXPECT_FALSE(copyToScratch(dir / "none", copy));
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(copyToScratch(dir / "folder", copy));
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"folder", "src"}));
}

}  // namespace
}  // namespace kuv
