/*
 * Exercises how a working directory is read from, and saved to, a small text file kept in a
 * program folder. The reading tests put a known state on disk, call readWorkingDirectory, then
 * check the folder returned, the fallback flags and the file as it stands afterwards. The setting
 * tests also install a RecordingHost through ScopedHost, because setWorkingDirectory reports its
 * failures as messages and hands the chosen folder to the host. Each test builds its own temporary
 * folders, so none depends on what another left behind.
 */
#include "settings/working_directory.h"

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::TempDir;
using test::writeTextFile;

// Files in `dir` whose names begin with `prefix`.
int countStartingWith(const fs::path& dir, const std::string& prefix) {
    // A folder that cannot be opened counts as 0: with an error_code the iterator starts at its
    // end instead of throwing.
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

TEST(WorkingDirectory, MissingFileFallsBackToSamplesAndWritesIt) {
    TempDir program;
    const WorkingDirectoryReading r = readWorkingDirectory(program.path());
    EXPECT_EQ(r.folder, program.path() / "Samples");
    EXPECT_TRUE(r.fellBack);
    EXPECT_TRUE(r.fileWritten);
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(program.path())),
              (program.path() / "Samples").string() + "\r\n");
    // The fallback is never created.
    EXPECT_FALSE(fs::exists(program.path() / "Samples"));
}

TEST(WorkingDirectory, UnusableFoldersFallBackToSamples) {
    TempDir program;
    TempDir elsewhere;
    writeTextFile(elsewhere / "plain.txt", "x");
    // Creating the folder and removing it again leaves a path whose parent exists but which itself
    // does not.
    fs::create_directory(elsewhere / "gone");
    fs::remove(elsewhere / "gone");
    const std::vector<std::string> cases = {
        (elsewhere / "gone").string(),                 // vanished
        (elsewhere / "plain.txt").string(),            // not a folder
        (elsewhere / "plain.txt" / "below").string(),  // cannot be written: its parent is a file
        "",                                            // empty first line
    };
    for (const std::string& line : cases) {
        // The file is rewritten on every pass because the reading before it replaced the line with
        // the Samples path.
        writeTextFile(workingDirectoryFilePath(program.path()), line + "\r\n");
        const WorkingDirectoryReading r = readWorkingDirectory(program.path());
        EXPECT_EQ(r.folder, program.path() / "Samples") << line;
        EXPECT_TRUE(r.fellBack) << line;
        EXPECT_EQ(readTextFile(workingDirectoryFilePath(program.path())),
                  (program.path() / "Samples").string() + "\r\n")
            << line;
    }
    // A folder even root cannot create files in.
    if (fs::is_directory("/proc")) {
        writeTextFile(workingDirectoryFilePath(program.path()), "/proc\r\n");
        EXPECT_TRUE(readWorkingDirectory(program.path()).fellBack);
    }
}

TEST(WorkingDirectory, FileThatCannotBeReadFallsBack) {
    TempDir program;
    // A folder takes the place of the file, and its child keeps it from being removed as an empty
    // one, so both reading and replacing fail.
    fs::create_directories(workingDirectoryFilePath(program.path()) / "inside");
    const WorkingDirectoryReading r = readWorkingDirectory(program.path());
    EXPECT_EQ(r.folder, program.path() / "Samples");
    // It could not be replaced either, and says so.
    EXPECT_FALSE(r.fileWritten);
}

TEST(WorkingDirectory, WritableFolderIsKeptAndTheTestLeavesNothing) {
    TempDir program;
    TempDir work;
    // The line ends in a bare LF and a second line follows. Only the first line names the folder,
    // and a usable folder leaves the file exactly as it was, with no change to CR LF.
    writeTextFile(workingDirectoryFilePath(program.path()),
                  work.path().string() + "\nsecond line\n");
    const WorkingDirectoryReading r = readWorkingDirectory(program.path());
    EXPECT_EQ(r.folder, work.path());
    EXPECT_FALSE(r.fellBack);
    EXPECT_EQ(countStartingWith(work.path(), "tmpFile"), 0);
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(program.path())),
              work.path().string() + "\nsecond line\n");
}

TEST(WorkingDirectory, ProgramFolderThatCannotBeWritten) {
    TempDir dir;
    writeTextFile(dir / "file", "x");
    // The parent of this path is a regular file, so nothing can be created below it whatever
    // rights the user has. The Samples path is still returned, though it could not be stored.
    const fs::path program = dir / "file" / "bin";
    const WorkingDirectoryReading r = readWorkingDirectory(program);
    EXPECT_EQ(r.folder, program / "Samples");
    EXPECT_FALSE(r.fileWritten);
    EXPECT_FALSE(folderIsWritable(program, "tmpFile"));
}

TEST(SetWorkingDirectory, WritableFolderIsStoredAndTaken) {
    TempDir program;
    TempDir work;
    RecordingHost host;
    // Declared after the host, so it is destroyed first and never outlives the object it refers
    // to.
    ScopedHost scope(host);
    EXPECT_TRUE(setWorkingDirectory(program.path(), work.path()));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.workingDirectory(), work.path());
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(program.path())),
              work.path().string() + "\r\n");
    EXPECT_EQ(countStartingWith(work.path(), "tmpFile2"), 0);
}

TEST(SetWorkingDirectory, UnwritableFolderChangesNothing) {
    TempDir program;
    TempDir work;
    writeTextFile(work / "file", "x");
    // "/old" need not exist: it is only a marker, put both in the file and in the host, to show
    // that neither is touched.
    writeTextFile(workingDirectoryFilePath(program.path()), "/old\r\n");
    RecordingHost host;
    ScopedHost scope(host);
    host.setWorkingDirectory("/old");
    EXPECT_FALSE(setWorkingDirectory(program.path(), work / "file" / "sub"));
    // A fatal check, since indexing messages[0] in an empty vector would be undefined.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "You do not have write privileges on this directory. Please select another "
              "directory.");
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(host.messages[0].buttons, MessageButtons::OK);
    EXPECT_EQ(host.workingDirectory(), fs::path("/old"));
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(program.path())), "/old\r\n");
}

TEST(SetWorkingDirectory, FileThatCannotBeSavedIsReportedButTheFolderIsTaken) {
    TempDir program;
    TempDir work;
    fs::create_directories(workingDirectoryFilePath(program.path()) / "inside");
    RecordingHost host;
    ScopedHost scope(host);
    // The result is true although saving fails: it tells that the folder was taken, and the failed
    // save shows only in the message.
    EXPECT_TRUE(setWorkingDirectory(program.path(), work.path()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Please ensure that the KUV system files are not 'read-only'.");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(host.workingDirectory(), work.path());
}

}  // namespace
}  // namespace kuv
