#include "raster/input_file.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/line_reader.h"
#include "support/named_pipe.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// A reader of one kind of input, over a folder holding the 2 × 2 image
// "a" (cells 1 to 4) and the text file "a.txt".
struct ReaderCase {
    const char* name;
    const char* file;                                  // the file it reads, which the cases replace
    std::function<bool(const fs::path& folder)> read;  // true when it read the fixture
    std::vector<std::string> refusal;                  // its messages when refused
};

std::vector<ReaderCase> readerCases() {
    return {
        {"data file",
         "a.kuv",
         [](const fs::path& folder) {
             BorderedGrid grid = BorderedGrid::withRingUnset(2, 2);
             return readImage(folder / "a.dep", grid, kRingValue, 1.0) && grid(1, 1) == 1.0f &&
                    grid(2, 2) == 4.0f;
         },
         {"File not read."}},
        {"header",
         "a.dep",
         [](const fs::path& folder) {
             ImageHeader h;
             return readHeader(folder / "a.dep", h) && h.cols == 2 && h.rows == 2;
         },
         {}},
        {"text input, line by line",
         "a.txt",
         [](const fs::path& folder) {
             LineReader reader(folder / "a.txt");
             std::string line;
             return reader.isOpen() && reader.next(line) && line == "first";
         },
         {}},
        {"text input, whole",
         "a.txt",
         [](const fs::path& folder) {
             const std::optional<std::string> text = readInputFile(folder / "a.txt");
             return text && *text == "first\r\nsecond\r\n";
         },
         {}},
    };
}

class InputFiles : public ::testing::Test {
  protected:
    // A fresh copy of the fixture in its own folder.
    fs::path fixture(const std::string& name) {
        const fs::path folder = dir / name;
        fs::create_directory(folder);
        test::writeImageFile(folder / "a.dep", 2, 2, {1, 2, 3, 4});
        test::writeTextFile(folder / "a.txt", "first\r\nsecond\r\n");
        return folder;
    }

    test::TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
};

TEST_F(InputFiles, ARegularFileReads) {
    const fs::path folder = fixture("regular");
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.read(folder));
    }
    EXPECT_TRUE(host.messages.empty());
}

// A pipe opened for reading waits for a writer; every reader refuses one,
// and a folder, at once, as a file it cannot read.
TEST_F(InputFiles, ANamedPipeOrAFolderInPlaceOfTheFileIsRefusedWithoutWaiting) {
    int n = 0;
    for (const bool pipe : {true, false}) {
        for (const ReaderCase& c : readerCases()) {
            SCOPED_TRACE(std::string(c.name) + (pipe ? ", named pipe" : ", folder"));
            const fs::path folder = fixture("case" + std::to_string(n++));
            const fs::path target = folder / c.file;
            fs::remove(target);
            if (pipe) {
                ASSERT_TRUE(test::makeNamedPipe(target));
            } else {
                fs::create_directory(target);
            }
            host.clear();
            const std::optional<bool> read =
                test::callWithin([&] { return c.read(folder); }, target);
            if (!read) {
                ADD_FAILURE() << "the read waited on the pipe";
                continue;
            }
            EXPECT_FALSE(*read);
            EXPECT_EQ(host.messageTexts(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace kuv
