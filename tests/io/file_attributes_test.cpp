// The file attributes manager's procedures: the panel's texts, saving with
// every box checked, and image pairs renamed, copied and deleted together.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "io/file_attributes.h"
#include "io/io_fixture.h"
#include "raster/file_steps.h"
#include "raster/image_names.h"
#include "raster/scratch_files.h"
#include "raster/write_faults.h"
#include "support/child_process.h"
#include "support/failing_outputs.h"
#include "vector/vector_file.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

class FileAttributesTest : public IOFiles {
  protected:
    FileAttributesTest() { writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100); }
    // A vector file of two records.
    void writeVector(const std::string& name) {
        Bytes b;
        for (float v : {1.0f, 9.0f}) b.s.append(reinterpret_cast<const char*>(&v), 4);
        for (double v : {50.0, 0.0, 40.0, 0.0}) b.s.append(reinterpret_cast<const char*>(&v), 8);
        for (float v : {1.0f, 1.0f, 2.0f, 3.0f, 2.0f, 9.0f, 0.5f, 0.5f, 1.5f, 1.5f})
            b.s.append(reinterpret_cast<const char*>(&v), 4);
        write(name, b.s);
    }
    ImageAttributeTexts boxes(const std::string& minVal, const std::string& maxVal) {
        return {minVal, maxVal, "100", "190", "200", "260", "2", "3"};
    }
};

TEST_F(FileAttributesTest, PanelTexts) {
    const auto a = readFileAttributes(p("dem.dep"), FileKind::Image);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "dem");
    EXPECT_EQ(std::tie(a->minVal, a->maxVal, a->minX, a->maxX, a->minY, a->maxY, a->rows, a->cols),
              std::make_tuple("1", "6", "100", "190", "200", "260", "2", "3"));
    EXPECT_EQ(a->gridRes, "30");
    EXPECT_EQ(a->fileSize, "0 KB");
    EXPECT_EQ(a->date.size(), 19u) << a->date;
    writeVector("v.vtr");
    const auto v = readFileAttributes(p("v.vtr"), FileKind::Vector);
    ASSERT_TRUE(v);
    EXPECT_EQ(std::tie(v->minVal, v->maxVal, v->maxY, v->rows, v->gridRes),
              std::make_tuple("1", "9", "50", "n/a", "n/a"));
    EXPECT_FALSE(readFileAttributes(p("none.dep"), FileKind::Image));
}

TEST_F(FileAttributesTest, ImageSaveChecksEveryBoxAndTheDataSize) {
    ASSERT_TRUE(saveImageAttributes(p("dem.dep"), boxes("0.0", "2.50")));
    EXPECT_EQ(bytes("dem.dep"),
              crlf({"min:\t0.0", "max:\t2.5", "north:\t260", "south:\t200", "east:\t190",
                    "west:\t100", "cols:\t3", "rows:\t2", "data type:\tfloat"}));
    const std::string saved = bytes("dem.dep");
    struct Case {
        ImageAttributeTexts t;
        std::string message;
    } cases[] = {
        {{"0", "x", "100", "190", "200", "260", "2", "3"}, "Maximum Value is not a number."},
        {{"0", "1", "100", "190", "", "260", "2", "3"}, "Minimum Y is not a number."},
        {{"0", "1", "100", "190", "200", "260", "2.5", "3"},
         "Rows and Columns must be whole numbers from 1 to 32,767."},
        {{"0", "1", "100", "190", "200", "260", "2", "40000"},
         "Rows and Columns must be whole numbers from 1 to 32,767."},
        {{"0", "1", "100", "190", "200", "260", "3", "3"},
         "3 rows of 3 columns need 36 bytes, but " + p("dem.kuv").string() +
             " holds 24; the header was not saved."},
        // Edges that make no grid, by the shared extent check.
        {{"0", "1", "100", "190", "200", "nan", "2", "3"},
         "Maximum Y (NaN) is not a finite number."},
        {{"0", "1", "-inf", "190", "200", "260", "2", "3"},
         "Minimum X (-Infinity) is not a finite number."},
        {{"0", "1", "190", "100", "200", "260", "2", "3"},
         "Maximum X (100) is not above Minimum X (190)."},
        {{"0", "1", "100", "190", "260", "260", "2", "3"},
         "Maximum Y (260) is not above Minimum Y (260)."},
    };
    for (const auto& c : cases) {
        host.clear();
        EXPECT_FALSE(saveImageAttributes(p("dem.dep"), c.t));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("dem.dep"), saved);
    }
}

TEST_F(FileAttributesTest, VectorSaveWritesOnlyTheRange) {
    writeVector("v.vtr");
    const std::string before = bytes("v.vtr");
    ASSERT_TRUE(saveVectorAttributes(p("v.vtr"), "-2", "12.5"));
    const std::string after = bytes("v.vtr");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(8), before.substr(8));
    float range[2];
    std::memcpy(range, after.data(), 8);
    EXPECT_EQ(range[0], -2.0f);
    EXPECT_EQ(range[1], 12.5f);
    // A damaged file (a record cut short) is refused and left alone.
    write("bad.vtr", before.substr(0, before.size() - 4));
    EXPECT_FALSE(saveVectorAttributes(p("bad.vtr"), "0", "1"));
    EXPECT_EQ(texts(), std::vector<std::string>{"The vector file " + p("bad.vtr").string() +
                                                " is damaged at byte 56."});
    EXPECT_EQ(bytes("bad.vtr"), before.substr(0, before.size() - 4));
    host.clear();
    EXPECT_FALSE(saveVectorAttributes(p("v.vtr"), "low", "1"));
    EXPECT_EQ(texts(), std::vector<std::string>{"Minimum Value is not a number."});
}

TEST_F(FileAttributesTest, ARangeBeyondASingleIsAnInvalidValue) {
    // A minimum "nan" or a maximum "-Infinity" would be stored as typed.
    const std::string minimum =
        "Invalid value: the Minimum Value must be a finite number within single precision.";
    const std::string maximum =
        "Invalid value: the Maximum Value must be a finite number within single precision.";
    const struct {
        const char *minVal, *maxVal;
        const std::string& message;
    } cases[] = {
        {"nan", "6", minimum},   {"1", "-Infinity", maximum}, {"inf", "6", minimum},
        {"-1e39", "6", minimum}, {"1", "1e39", maximum},      {"1", "NaN", maximum},
    };
    writeVector("v.vtr");
    const std::string image = bytes("dem.dep"), vector = bytes("v.vtr");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minVal) + " " + c.maxVal);
        host.clear();
        EXPECT_FALSE(saveImageAttributes(p("dem.dep"), boxes(c.minVal, c.maxVal)));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("dem.dep"), image);
        host.clear();
        EXPECT_FALSE(saveVectorAttributes(p("v.vtr"), c.minVal, c.maxVal));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("v.vtr"), vector);
    }
    // The ends of the single range are ranges.
    host.clear();
    ASSERT_TRUE(saveImageAttributes(p("dem.dep"), boxes("-3.4028235e38", "3.4028235e38")));
    ASSERT_TRUE(saveVectorAttributes(p("v.vtr"), "-3.4028235e38", "3.4028235e38"));
    EXPECT_TRUE(texts().empty());
}

TEST_F(FileAttributesTest, PairsMoveCopyAndGoTogether) {
    const std::string header = bytes("dem.dep"), data = bytes("dem.kuv");
    ASSERT_TRUE(copyFilePair(p("dem.dep"), fileTargetOf(p("copy").string(), FileKind::Image),
                             FileKind::Image));
    EXPECT_EQ(bytes("copy.dep"), header);
    EXPECT_EQ(bytes("copy.kuv"), data);
    // Rename onto an existing pair: the old one is replaced, nothing else left.
    write("old.dep", "old header");
    write("old.kuv", "old data");
    ASSERT_TRUE(renameFilePair(p("copy.dep"), p("old.dep"), FileKind::Image));
    EXPECT_EQ(bytes("old.dep"), header);
    EXPECT_EQ(bytes("old.kuv"), data);
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv", "old.dep", "old.kuv"}));
    // Onto itself: left alone.
    EXPECT_TRUE(renameFilePair(p("dem.dep"), p("dem.dep"), FileKind::Image));
    EXPECT_EQ(bytes("dem.dep"), header);
    // A second step that fails (the data file's target is a folder) is undone.
    fs::create_directory(p("blocked.kuv"));
    fs::create_directory(p("blocked.kuv/inside"));
    EXPECT_FALSE(renameFilePair(p("dem.dep"), p("blocked.dep"), FileKind::Image));
    EXPECT_EQ(texts(), std::vector<std::string>{"An error has occurred during renaming; " +
                                                p("dem.dep").string() + " was left as it was."});
    EXPECT_EQ(bytes("dem.dep"), header);
    EXPECT_EQ(bytes("dem.kuv"), data);
    EXPECT_FALSE(exists("blocked.dep"));
    EXPECT_TRUE(fs::is_directory(p("blocked.kuv/inside")));
    // A copy into a missing folder changes nothing.
    host.clear();
    EXPECT_FALSE(copyFilePair(p("dem.dep"), p("no/folder/x.dep"), FileKind::Image));
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "An error has occurred during copying; nothing was changed."});
    // Delete takes both files; a vector file is one.
    ASSERT_TRUE(deleteFilePair(p("old.dep"), FileKind::Image));
    EXPECT_FALSE(exists("old.dep"));
    EXPECT_FALSE(exists("old.kuv"));
    writeVector("v.vtr");
    ASSERT_TRUE(renameFilePair(p("v.vtr"), fileTargetOf(p("w.abc").string(), FileKind::Vector),
                               FileKind::Vector));
    EXPECT_TRUE(exists("w.vtr"));
    ASSERT_TRUE(deleteFilePair(p("w.vtr"), FileKind::Vector));
    EXPECT_EQ(fileTargetOf("x.txt", FileKind::Image), p("x.txt.dep"));
}

TEST_F(FileAttributesTest, ARenameOntoAPairKeepsEveryTargetWholeAndPutsItBackOnAFailure) {
    // A rename of dem onto the pair "old": each target name holds its old
    // file or the new one at every step, on a file system with hard links
    // or without; a failing step on the data file leaves both pairs as
    // they were.
    using seam::FileStep;
    const std::string header = bytes("dem.dep"), data = bytes("dem.kuv");
    for (const bool links : {true, false}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(links ? "links" : "no links") + (fails ? ", fails" : ""));
            for (const auto& e : fs::directory_iterator(dir.path()))
                if (e.path().filename().string().rfind("dem.", 0) != 0) fs::remove(e.path());
            write("old.dep", "old header");
            write("old.kuv", "old data");
            const std::vector<std::string> before = files();
            seam::ScopedFileStepHook hook([&](FileStep step, const fs::path& target) {
                EXPECT_NE(step, FileStep::Exchange);  // the source never shows the old file
                for (const auto& [name, oldBytes, newBytes] :
                     {std::tuple{"old.dep", "old header", header},
                      std::tuple{"old.kuv", "old data", data}}) {
                    if (!exists(name)) continue;  // moved aside, where links are refused
                    EXPECT_TRUE(bytes(name) == oldBytes || bytes(name) == newBytes) << name;
                }
                if (!links && step == FileStep::LinkOld) return false;
                return !(fails && step == FileStep::RenameNew && target.filename() == "old.kuv");
            });
            host.clear();
            EXPECT_EQ(renameFilePair(p("dem.dep"), p("old.dep"), FileKind::Image), !fails);
            if (fails) {
                EXPECT_EQ(files(), before);
                EXPECT_EQ(bytes("dem.dep"), header);
                EXPECT_EQ(bytes("dem.kuv"), data);
                EXPECT_EQ(bytes("old.dep"), "old header");
                EXPECT_EQ(bytes("old.kuv"), "old data");
            } else {
                EXPECT_EQ(files(), (std::vector<std::string>{"old.dep", "old.kuv"}));
                EXPECT_EQ(bytes("old.dep"), header);
                EXPECT_EQ(bytes("old.kuv"), data);
                ASSERT_TRUE(renameFilePair(p("old.dep"), p("dem.dep"), FileKind::Image));
            }
        }
    }
}

// A copy is made whole under hidden names before it replaces anything: on a
// disk too full for it (none of it, the header only, the header and part of
// the data) nothing is changed and nothing of the copy is left; with room
// enough it replaces the pair.
TEST_F(FileAttributesTest, ACopyTheDiskHasNoRoomForChangesNothing) {
    const long long header = static_cast<long long>(bytes("dem.dep").size());
    const long long data = static_cast<long long>(bytes("dem.kuv").size());
    const std::pair<long long, bool> levels[] = {
        {0, false}, {header, false}, {header + data / 2, false}, {header + data, true}};
    for (const auto& [free, fits] : levels) {
        SCOPED_TRACE(free);
        write("old.dep", "old header");
        write("old.kuv", "old data");
        const auto before = folderContents(dir.path());
        seam::ScopedFreeRoom room(free);
        host.clear();
        EXPECT_EQ(copyFilePair(p("dem.dep"), p("old.dep"), FileKind::Image), fits);
        if (fits) {
            EXPECT_EQ(files(),
                      (std::vector<std::string>{"dem.dep", "dem.kuv", "old.dep", "old.kuv"}));
            EXPECT_EQ(bytes("old.kuv"), bytes("dem.kuv"));
        } else {
            EXPECT_EQ(texts(), std::vector<std::string>{
                                   "An error has occurred during copying; nothing was changed."});
            EXPECT_EQ(changedFiles(before, folderContents(dir.path())), std::vector<std::string>{});
        }
    }
}

// What a killed operation of the file manager left (a copy not yet in
// place, files being deleted, a replaced file kept aside) goes with its
// next operation in that folder; what a live one holds stays.
TEST_F(FileAttributesTest, TheNextOperationRemovesWhatAKilledOneLeft) {
    write("gone.dep", "deleted");
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed);
        const auto makeLeftovers = [&] {
            static std::vector<ScratchHold> held;
            for (const char* name :
                 {".copy.dep_123abc.new", ".gone.dep_abcdef.del", ".old.kuv_000111.old"}) {
                held.emplace_back(p(name));
                held.back().create();
            }
        };
        const auto before = files();
        std::optional<test::LiveChild> live;
        if (killed)
            test::inChild([&] {
                makeLeftovers();
                test::killThisProcess();
            });
        else
            live.emplace(makeLeftovers);
        ASSERT_TRUE(renameFilePair(p("dem.dep"), p("moved.dep"), FileKind::Image));
        ASSERT_TRUE(renameFilePair(p("moved.dep"), p("dem.dep"), FileKind::Image));
        std::vector<std::string> expected = before;
        if (!killed)
            for (const char* name :
                 {".copy.dep_123abc.new", ".gone.dep_abcdef.del", ".old.kuv_000111.old"})
                expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected);
    }
}

// x.DEP over x.kuv, a pair made elsewhere: a 5 × 6 image renamed or copied
// to "x" replaces that pair whole, and a failure leaves it whole.
TEST_F(FileAttributesTest, ATargetWhoseHeaderIsInAnotherLetterCaseIsReplacedWhole) {
    writeImage("big", 5, 6, std::vector<float>(30, 7.0f), 60, 0, 50, 0);
    const std::string header = bytes("big.dep"), data = bytes("big.kuv");
    const auto otherPair = [&] {
        write("x.DEP", "2 x 2 header");
        write("x.kuv", std::string(16, '\0'));
    };
    for (const bool rename : {true, false}) {
        otherPair();
        ASSERT_TRUE(targetInUse(p("big.dep"), fileTargetOf("x", FileKind::Image), FileKind::Image));
        const bool ok = rename ? renameFilePair(p("big.dep"), p("x.dep"), FileKind::Image)
                               : copyFilePair(p("big.dep"), p("x.dep"), FileKind::Image);
        ASSERT_TRUE(ok) << rename;
        EXPECT_EQ(bytes("x.dep"), header);
        EXPECT_EQ(bytes("x.kuv"), data);
        EXPECT_FALSE(exists("x.DEP")) << rename;
        EXPECT_TRUE(texts().empty());
        // Back to where it was: renamed back, or the copy deleted.
        ASSERT_TRUE(rename ? renameFilePair(p("x.dep"), p("big.dep"), FileKind::Image)
                           : deleteFilePair(p("x.dep"), FileKind::Image));
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"big.dep", "big.kuv", "dem.dep", "dem.kuv"}));
    // A failing step (the header's target is a folder) puts x.DEP back.
    otherPair();
    fs::create_directory(p("x.dep"));
    fs::create_directory(p("x.dep/inside"));
    EXPECT_FALSE(renameFilePair(p("big.dep"), p("x.dep"), FileKind::Image));
    EXPECT_EQ(bytes("x.DEP"), "2 x 2 header");
    EXPECT_EQ(bytes("x.kuv"), std::string(16, '\0'));
    EXPECT_EQ(bytes("big.kuv"), data);
    fs::remove_all(p("x.dep"));
    // Renaming the pair made elsewhere to its own stem keeps its data file.
    host.clear();
    ASSERT_TRUE(renameFilePair(p("x.DEP"), p("x.dep"), FileKind::Image));
    EXPECT_EQ(bytes("x.dep"), "2 x 2 header");
    EXPECT_EQ(bytes("x.kuv"), std::string(16, '\0'));
    EXPECT_FALSE(exists("x.DEP"));
    // A name without a stem is refused.
    EXPECT_FALSE(
        renameFilePair(p("x.dep"), fileTargetOf(".dep", FileKind::Image), FileKind::Image));
    EXPECT_FALSE(copyFilePair(p("x.dep"), fileTargetOf(".DEP", FileKind::Image), FileKind::Image));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{noImageStemText(p(".dep")), noImageStemText(p(".dep"))}));
    EXPECT_FALSE(exists(".dep"));
    EXPECT_FALSE(exists(".kuv"));
}

TEST_F(FileAttributesTest, ADeleteRemovesThePairThatIsThereOrNothing) {
    // Typed k.dep, only k.DEP there: k.DEP goes with its data file.
    write("k.DEP", "header");
    write("k.kuv", "data");
    ASSERT_TRUE(deleteFilePair(p("k.dep"), FileKind::Image));
    EXPECT_FALSE(exists("k.DEP"));
    EXPECT_FALSE(exists("k.kuv"));
    // Two headers read one data file: all three go.
    write("t.dep", "header");
    write("t.DEP", "header");
    write("t.kuv", "data");
    ASSERT_TRUE(deleteFilePair(p("t.dep"), FileKind::Image));
    EXPECT_FALSE(exists("t.DEP"));
    EXPECT_FALSE(exists("t.kuv"));
    // Two candidates in other cases, or none: nothing is deleted.
    write("m.DEP", "header");
    write("m.Dep", "header");
    write("m.kuv", "data");
    EXPECT_FALSE(deleteFilePair(p("m.dep"), FileKind::Image));
    EXPECT_FALSE(deleteFilePair(p("none.dep"), FileKind::Image));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{p("m.dep").string() + " could not be deleted.",
                                        p("none.dep").string() + " could not be deleted."}));
    // A folder is not an image, nor a vector file: refused, left alone.
    host.clear();
    fs::create_directory(p("x.dep"));
    fs::create_directory(p("v.vtr"));
    EXPECT_FALSE(deleteFilePair(p("x.dep"), FileKind::Image));
    EXPECT_FALSE(deleteFilePair(p("v.vtr"), FileKind::Vector));
    write("y.dep", "header");
    fs::create_directory(p("y.kuv"));
    EXPECT_FALSE(deleteFilePair(p("y.dep"), FileKind::Image));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{
                  p("x.dep").string() + " is a folder, not an image; nothing was deleted.",
                  p("v.vtr").string() + " is a folder, not a vector file; nothing was deleted.",
                  p("y.kuv").string() + " is a folder, not an image; nothing was deleted."}));
    EXPECT_TRUE(fs::is_directory(p("x.dep")));
    EXPECT_TRUE(fs::is_directory(p("v.vtr")));
    EXPECT_TRUE(exists("y.dep"));
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv", "m.DEP", "m.Dep", "m.kuv",
                                                 "v.vtr", "x.dep", "y.dep", "y.kuv"}));
}

}  // namespace
}  // namespace kuv::test
