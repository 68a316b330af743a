#include "raster/file_tests.h"

#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/recording_host.h"
#include "support/test_support.h"
#include "support/unprivileged_user.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeTextFile;

TEST(FileExists, Cases) {
    TempDir dir;
    writeTextFile(dir / "dem.dep", "x");
    const std::pair<fs::path, bool> cases[] = {
        {dir / "dem.dep", true},
        {dir / "missing.dep", false},                    // the folder exists, the file does not
        {dir / "no folder" / "dem.dep", false},          // a folder of the path is missing
        {dir / "dem.dep" / "inner.dep", false},          // a folder of the path is a file
        {dir / (std::string(300, 'n') + ".dep"), true},  // a name the file system rejects
    };
    for (const auto& [path, exists] : cases) {
        EXPECT_EQ(fileExists(path), exists) << path;
        fileFound = !exists;
        testFileExists(path);
        EXPECT_EQ(fileFound, exists) << path;  // the same meaning as fileExists
    }
}

TEST(FileExists, AccessDeniedCountsAsPresent) {
    TempDir dir;
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    bool exists = false, denied = false;
    {
        test::AsUnprivilegedUser user({dir / "locked"});
        if (!user.active()) GTEST_SKIP() << user.reason();
        std::error_code ec;
        [[maybe_unused]] const fs::file_status st = fs::status(dir / "locked" / "dem.dep", ec);
        denied = ec == std::errc::permission_denied;
        exists = fileExists(dir / "locked" / "dem.dep");
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_TRUE(denied);  // the lock binds the test
    EXPECT_TRUE(exists);
}

TEST(UpdateProgress, ClampsNegativeAndPassesOn) {
    RecordingHost rec;
    ScopedHost scope(rec);
    float f = -0.2f;
    updateProgress(f);
    EXPECT_EQ(f, 0.0f);  // the caller's variable
    EXPECT_EQ(rec.lastProgress(), 0.0f);
    EXPECT_TRUE(rec.progressVisible());

    progressFraction = 0.5f;
    updateProgress(progressFraction);
    EXPECT_EQ(progressFraction, 0.5f);
    EXPECT_EQ(rec.lastProgress(), 0.5f);
    EXPECT_TRUE(rec.progressVisible());

    f = 1.3f;  // not clamped; the bar is hidden
    updateProgress(f);
    EXPECT_EQ(f, 1.3f);
    EXPECT_EQ(rec.lastProgress(), 1.3f);
    EXPECT_FALSE(rec.progressVisible());

    // A loop whose last row gives rows / rows leaves no bar behind.
    const int rows = 7;
    for (int r = 1; r <= rows; ++r) {
        progressFraction = static_cast<float>(r) / rows;
        updateProgress(progressFraction);
    }
    EXPECT_FALSE(rec.progressVisible());
    EXPECT_EQ(rec.progressValues.size(), 3u + rows);
}

TEST(RefersToSameFile, SpellingsLinksAndFilesNotYetWritten) {
    TempDir dir;
    writeTextFile(dir / "a.txt", "a");
    writeTextFile(dir / "b.txt", "b");
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "a.txt", dir / "link.txt");
    const struct {
        fs::path a, b;
        bool same;
    } cases[] = {
        {dir / "a.txt", dir / "a.txt", true},
        {dir / "a.txt", dir / "sub" / ".." / "a.txt", true},
        {dir / "a.txt", dir / "link.txt", true},
        {dir / "a.txt", dir / "b.txt", false},
        {dir / "new.txt", dir / "sub" / ".." / "new.txt", true},  // neither exists yet
        {dir / "a.txt", dir / "new.txt", false},
        {dir / "a.txt", dir / "A.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(refersToSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace kuv
