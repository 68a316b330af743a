/*
 * Checks how the editor's text passes to and from disk. splitTextLines cuts content into lines,
 * editorTextOf joins them with CR LF and no final line end, and writeEditorFile puts that end
 * back, so a saved text reloads unchanged. The file cases work in a temporary folder and cover
 * failures too, where neither the caller's text nor the old file may change.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "dialogs/editor_text_file.h"
#include "support/test_support.h"
#include "support/unprivileged_user.h"

namespace kuv {
namespace {

// A line end closes a line rather than opening a new one, so a trailing CR LF adds no empty line,
// while CR LF alone gives one empty line. In "a\r\r\nb" the first CR stands alone and the second
// pairs with the LF, giving "a", "" and "b".
TEST(EditorText, LinesEndAtCrLfOrLoneCrButNotAtLoneLf) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"a\r\nb\r\nc", {"a", "b", "c"}},
        {"a\rb", {"a", "b"}},
        {"a\nb\r\n", {"a\nb"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitTextLines(c.text), c.lines) << c.text;
}

TEST(EditorText, FileContentLosesItsLastLineEnd) {
    EXPECT_EQ(editorTextOf("a\r\nb\r\nc\r\n"), "a\r\nb\r\nc");
    EXPECT_EQ(editorTextOf("a\rb\r"), "a\r\nb");
    EXPECT_EQ(editorTextOf(""), "");
    // Just one line end is dropped, so a blank last line survives.
    EXPECT_EQ(editorTextOf("x\r\n\r\n"), "x\r\n");
}

TEST(EditorText, SaveAndReloadKeepTheText) {
    test::TempDir dir;
    const auto path = dir / "rep.txt";
    const std::string text = "a\tb\r\nc\td";
    ASSERT_TRUE(writeEditorFile(path, text));
    EXPECT_EQ(test::readTextFile(path), "a\tb\r\nc\td\r\n");
    std::string back;
    ASSERT_EQ(readEditorFile(path, back), EditorReadStatus::Ok);
    EXPECT_EQ(back, text);
    // Saving again over the file replaces it.
    ASSERT_TRUE(writeEditorFile(path, "new"));
    EXPECT_EQ(test::readTextFile(path), "new\r\n");
}

TEST(EditorText, AnEmptyFileIsAnEmptyText) {
    test::TempDir dir;
    test::writeTextFile(dir / "empty.txt", "");
    // Starts non-empty to prove that a successful read of an empty file overwrites the text.
    std::string text = "old";
    ASSERT_EQ(readEditorFile(dir / "empty.txt", text), EditorReadStatus::Ok);
    EXPECT_EQ(text, "");
}

TEST(EditorText, FailedReadsLeaveTheTextAlone) {
    test::TempDir dir;
    std::string text = "kept";
    EXPECT_EQ(readEditorFile(dir / "missing.txt", text), EditorReadStatus::Unreadable);
    EXPECT_EQ(readEditorFile(dir.path(), text), EditorReadStatus::Unreadable);
    test::writeTextFile(dir / "big.txt", std::string(100, 'x'));
    // The limit is one byte below the file's 100, so the size alone causes the refusal.
    EXPECT_EQ(readEditorFile(dir / "big.txt", text, 99), EditorReadStatus::TooLarge);
    EXPECT_EQ(text, "kept");
}

TEST(EditorText, AFailedSaveLeavesTheOldFile) {
    test::TempDir dir;
    EXPECT_FALSE(writeEditorFile(dir / "no_such_folder" / "rep.txt", "x"));
    const auto folder = dir / "locked";
    std::filesystem::create_directory(folder);
    test::writeTextFile(folder / "rep.txt", "old\r\n");
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // Root passes over permission bits, so the refusal can only be seen as an ordinary user.
        test::AsUnprivilegedUser user({folder});
        if (!user.active()) GTEST_SKIP() << user.reason();
        EXPECT_FALSE(writeEditorFile(folder / "rep.txt", "new"));
    }
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(test::readTextFile(folder / "rep.txt"), "old\r\n");
}

}  // namespace
}  // namespace kuv
