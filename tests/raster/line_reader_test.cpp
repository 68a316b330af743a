/*
 * Checks that LineReader splits a text at CR LF, LF or CR and returns each line without its end.
 * The tests write a small or very long file, read it to the end through readAll, and compare the
 * lines and their numbers. A path that cannot be opened as a file leaves the reader closed.
 */
#include "raster/line_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kuv {
namespace {

std::vector<std::string> readAll(const std::filesystem::path& p,
                                 std::vector<size_t>* numbers = nullptr) {
    LineReader reader(p);
    EXPECT_TRUE(reader.isOpen());
    std::vector<std::string> lines;
    std::string line;
    // The line number is taken after next succeeds, when it counts the line just returned,
    // starting from 1.
    while (reader.next(line)) {
        lines.push_back(line);
        if (numbers) numbers->push_back(reader.lineNumber());
    }
    // next returns false both at the end and when nothing can be read, so this check tells a full
    // read from a broken one.
    EXPECT_FALSE(reader.failed());
    return lines;
}

struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(LineReader, EveryLineEndEndsALine) {
    // A line end closes a line but does not start another: "\r\n" gives one empty line and an
    // empty file none.
    const std::vector<LineCase> cases = {
        {"CR LF", "a\r\nbb\r\n\r\nc\r\n", {"a", "bb", "", "c"}},
        {"LF", "a\nbb\n\nc\n", {"a", "bb", "", "c"}},
        {"CR", "a\rbb\r\rc\r", {"a", "bb", "", "c"}},
        {"mixed", "a\r\nbb\n\rc", {"a", "bb", "", "c"}},
        {"no last line end", "a\r\nlast", {"a", "last"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty file", "", {}},
        {"one line end", "\r\n", {""}},
        {"blanks are kept", "  x \t\r\n", {"  x \t"}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        const auto p = dir / "t.txt";
        test::writeTextFile(p, c.text);
        std::vector<size_t> numbers;
        EXPECT_EQ(readAll(p, &numbers), c.lines) << c.name;
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1) << c.name;
    }
}

TEST(LineReader, LinesLongerThanTheBufferAndEndsAcrossIt) {
    test::TempDir dir;
    // A CR at the end of one buffer and its LF at the start of the next stay one line end.
    for (size_t firstLength : {size_t{65535}, size_t{65534}, size_t{200000}}) {
        // 65535 characters and the CR fill 65536 bytes, leaving the LF for the next block of that
        // size; with 65534 the pair ends exactly on the boundary.
        const std::string first(firstLength, 'x');
        const std::string text = first + "\r\n" + "second\r\n";
        test::writeTextFile(dir / "long.txt", text);
        const auto lines = readAll(dir / "long.txt");
        ASSERT_EQ(lines.size(), 2u) << firstLength;
        EXPECT_EQ(lines[0], first);
        EXPECT_EQ(lines[1], "second");
    }
}

TEST(LineReader, MissingFileOrFolderIsNotOpen) {
    test::TempDir dir;
    EXPECT_FALSE(LineReader(dir / "missing.txt").isOpen());
    EXPECT_FALSE(LineReader(dir.path()).isOpen());
    std::string line;
    LineReader none(dir / "missing.txt");
    EXPECT_FALSE(none.next(line));
}

}  // namespace
}  // namespace kuv
