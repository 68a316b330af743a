// The headers that share a data file, and the outputs of a run kept as one
// step: checked before the first write, undone when the run fails.

#include "raster/run_outputs.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/recording_host.h"
#include "raster/atomic_file.h"
#include "raster/file_steps.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_files.h"
#include "raster/tool_input.h"
#include "raster/write_faults.h"
#include "support/bounded_call.h"
#include "support/failing_outputs.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::writeTextFile;

class PairFiles : public ::testing::Test {
  protected:
    RecordingHost rec;
    ScopedHost scope{rec};
    test::TempDir dir;

    fs::path p(const std::string& name) const { return dir / name; }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PairFiles, TheHeadersOfADataFileInAnotherLetterCase) {
    writeTextFile(p("dem.DEP"), "upper");
    writeTextFile(p("dem.Dep"), "mixed");
    writeTextFile(p("dem.kuv"), "data");
    writeTextFile(p("dem.dEP"), "own data");
    writeTextFile(p("dem.kUV"), "its data");
    EXPECT_EQ(headersOfStem(p("dem.dep")),
              (std::vector<fs::path>{p("dem.Dep"), p("dem.dEP"), p("dem.DEP")}));
    // dem.dEP reads dem.kUV, its own case; the two others read dem.kuv.
    EXPECT_EQ(otherHeadersOfData(p("dem.dep"), p("dem.kuv")),
              (std::vector<fs::path>{p("dem.Dep"), p("dem.DEP")}));
    EXPECT_EQ(otherHeadersOfData(p("dem.dep"), p("dem.kuv"), {p("dem.DEP")}),
              std::vector<fs::path>{p("dem.Dep")});
    EXPECT_EQ(otherHeadersOfData(p("dem.DEP"), p("dem.kuv")), std::vector<fs::path>{p("dem.Dep")});
    EXPECT_TRUE(otherHeadersOfData(p("other.dep"), p("other.kuv")).empty());

    // Aside, then back; aside, then gone; aside and left: back.
    {
        HeadersAside aside;
        ASSERT_TRUE(aside.moveAside(p("dem.dep"), p("dem.kuv")));
        EXPECT_FALSE(fs::exists(p("dem.DEP")));
        EXPECT_FALSE(fs::exists(p("dem.Dep")));
        aside.restore();
        EXPECT_EQ(readTextFile(p("dem.DEP")), "upper");
        ASSERT_TRUE(aside.moveAside(p("dem.dep"), p("dem.kuv")));
    }
    EXPECT_EQ(readTextFile(p("dem.Dep")), "mixed");
    HeadersAside aside;
    ASSERT_TRUE(aside.moveAside(p("dem.dep"), p("dem.kuv")));
    aside.drop();
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dEP", "dem.kUV", "dem.kuv"}));
}

TEST_F(PairFiles, OutputsAreCheckedBeforeAnythingIsWritten) {
    writeTextFile(p("afile"), "x");
    fs::create_directory(p("folder.txt"));
    fs::create_directory(p("img.kuv"));
    struct Case {
        fs::path path;
        bool image;
        std::string message;  // empty: accepted
    } cases[] = {
        {p("table.txt"), false, ""},
        {p("out"), true, ""},
        {p("no/folder/table.txt"), false,
         "The file " + p("no/folder/table.txt").string() + " could not be written."},
        {p("afile/table.txt"), false,
         "The file " + p("afile/table.txt").string() + " could not be written."},
        {p("folder.txt"), false, "The file " + p("folder.txt").string() + " could not be written."},
        {p("img.DEP"), true, "The image " + p("img.dep").string() + " could not be written."},
        {p("no/out.dep"), true, "The image " + p("no/out.dep").string() + " could not be written."},
        {p(".dep"), true, noImageStemText(p(".dep"))},
        {p(".DEP"), true, noImageStemText(p(".dep"))},
    };
    for (const Case& c : cases) {
        rec.clear();
        const bool ok = c.image ? RunOutputs::checkImage(c.path) : RunOutputs::checkFile(c.path);
        EXPECT_EQ(ok, c.message.empty()) << c.path;
        EXPECT_EQ(rec.messageTexts(), c.message.empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.message})
            << c.path;
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"afile", "folder.txt", "img.kuv"}));
}

TEST_F(PairFiles, AFailedRunPutsTheOldFilesBackAndASuccessfulOneLetsThemGo) {
    for (const bool succeeds : {false, true}) {
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        writeTextFile(p("table.txt"), "old table");
        writeTextFile(p("map.DEP"), "old header");
        writeTextFile(p("map.kuv"), "old data");
        {
            RunOutputs outputs;
            outputs.recordFile(p("table.txt"));
            ASSERT_TRUE(writeTextFileAtomically(p("table.txt"), "new table"));
            outputs.recordFile(p("new.txt"));
            ASSERT_TRUE(writeTextFileAtomically(p("new.txt"), "new"));
            // The pair map.dep + map.kuv replaces map.DEP's data: map.DEP goes.
            fs::path map = p("map");
            outputs.recordImage(map);
            const BorderedGrid g(1, 1, 1, 1, 5.0f);
            ASSERT_TRUE(writeImageWithExtent(map, g, 1, 0, 1, 0));
            // The old files are kept under hidden second names meanwhile.
            std::vector<std::string> shown = files();
            std::erase_if(shown, [](const std::string& n) { return n[0] == '.'; });
            EXPECT_EQ(shown,
                      (std::vector<std::string>{"map.dep", "map.kuv", "new.txt", "table.txt"}));
            EXPECT_EQ(files().size(), 7u);
            if (succeeds) outputs.keep();
        }
        if (succeeds) {
            EXPECT_EQ(files(),
                      (std::vector<std::string>{"map.dep", "map.kuv", "new.txt", "table.txt"}));
            EXPECT_EQ(readTextFile(p("table.txt")), "new table");
            EXPECT_EQ(test::readDataFile(p("map.kuv")), std::vector<float>{5.0f});
        } else {
            EXPECT_EQ(files(), (std::vector<std::string>{"map.DEP", "map.kuv", "table.txt"}));
            EXPECT_EQ(readTextFile(p("table.txt")), "old table");
            EXPECT_EQ(readTextFile(p("map.DEP")), "old header");
            EXPECT_EQ(readTextFile(p("map.kuv")), "old data");
        }
    }
    // An output the run never reached is left as it was.
    {
        RunOutputs outputs;
        outputs.recordFile(p("table.txt"));
    }
    EXPECT_EQ(readTextFile(p("table.txt")), "new table");
}

TEST_F(PairFiles, ARunsKeptCopiesOutliveItsOwnWrites) {
    test::writeImageFile(p("map.dep"), 1, 1, {1.0f});
    const std::string oldHeader = readTextFile(p("map.dep")), oldData = readTextFile(p("map.kuv"));
    writeTextFile(p(".map.kuv_abcdef.keep"), "left by a killed run");
    const auto hidden = [&] {
        std::vector<std::string> names = files();
        std::erase_if(names, [](const std::string& n) { return n[0] != '.'; });
        return names;
    };
    {
        RunOutputs outputs;
        // The run writes its output twice: each write removes what a killed
        // run left, never the copies this run keeps to put back.
        for (const float v : {2.0f, 3.0f}) {
            fs::path map = p("map");
            outputs.recordImage(map);
            ASSERT_TRUE(writeImageWithExtent(map, BorderedGrid(1, 1, 1, 1, v), 1, 0, 1, 0));
            const std::vector<std::string> kept = hidden();
            ASSERT_EQ(kept.size(), 2u);
            EXPECT_EQ(kept[0].rfind(".map.dep_", 0), 0u);
            EXPECT_EQ(kept[1].rfind(".map.kuv_", 0), 0u);
            EXPECT_NE(kept[1], ".map.kuv_abcdef.keep");
        }
    }  // the run fails: the old pair is back
    EXPECT_EQ(files(), (std::vector<std::string>{"map.dep", "map.kuv"}));
    EXPECT_EQ(readTextFile(p("map.dep")), oldHeader);
    EXPECT_EQ(readTextFile(p("map.kuv")), oldData);
}

TEST_F(PairFiles, NamesWhoseScratchNamesDoNotFitAreRefusedAtOnce) {
    // A run keeps each earlier output under ".NAME_XXXXXX.keep", 13 bytes
    // longer than NAME: a longer name than the folder's limit less 13 is
    // refused before anything is written, and keeping it never spins.
    const std::size_t limit =
        static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    ASSERT_GT(limit, 20u);
    const auto named = [&](std::size_t length, const std::string& ending) {
        return p(std::string(length - ending.size(), 'n') + ending);
    };
    for (const std::size_t length : {limit - 14, limit - 13, limit - 12, limit - 11, limit}) {
        SCOPED_TRACE(length);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        const bool fits = length + 13 <= limit;
        const fs::path header = named(length, ".dep"), table = named(length, ".txt");
        test::writeImageFile(header, 1, 1, {1.0f});  // the earlier outputs
        writeTextFile(table, "old");
        const std::vector<std::string> before = files();
        rec.clear();
        EXPECT_EQ(test::withinBound("checkImage", [&] { return RunOutputs::checkImage(header); }),
                  fits);
        EXPECT_EQ(test::withinBound("checkFile", [&] { return RunOutputs::checkFile(table); }),
                  fits);
        const std::vector<std::string> refused{imageNameTooLongText(header),
                                               fileNameTooLongText(table)};
        EXPECT_EQ(rec.messageTexts(), fits ? std::vector<std::string>{} : refused);
        test::withinBound("RunOutputs::image", [&] {
            RunOutputs outputs;
            outputs.recordImage(header);
            outputs.recordFile(table);
            return true;
        });
        EXPECT_EQ(files(), before);
        // The writer in a run that keeps what it replaces takes the same rule.
        rec.clear();
        const bool written = test::withinBound("writeImage in a run", [&] {
            RunOutputs outputs;
            fs::path out = header;
            if (!writeImageWithExtent(out, BorderedGrid(1, 1, 1, 1, 2.0f), 1, 0, 1, 0))
                return false;
            outputs.keep();
            return true;
        });
        EXPECT_EQ(written, fits);
        if (!fits) {
            EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{imageNameTooLongText(header)});
            EXPECT_EQ(files(), before);
        }
    }
}

// The writers register what they replace with the run that lives, so a run
// whose Nth output fails to finish leaves every file as it was.
TEST_F(PairFiles, TheWritersRegisterWithTheRunAndAFailingOutputUndoesIt) {
    writeTextFile(p("a.dep"), "old header");
    writeTextFile(p("a.kuv"), "old data");
    writeTextFile(p("t.txt"), "old table");
    const BorderedGrid g(1, 1, 1, 1, 5.0f);
    // Image a, the text t.txt, the new image n: an image pair is one output.
    auto run = [&] {
        RunOutputs outputs;
        fs::path a = p("a"), n = p("n");
        if (!writeImageWithExtent(a, g, 1, 0, 1, 0)) return false;
        if (!writeTextFileAtomically(p("t.txt"), "new table")) return false;
        if (!writeImageWithExtent(n, g, 1, 0, 1, 0)) return false;
        outputs.keep();
        return true;
    };
    EXPECT_EQ(test::failEachOutputInTurn(dir.path(), run), 3);
    EXPECT_EQ(files(), (std::vector<std::string>{"a.dep", "a.kuv", "n.dep", "n.kuv", "t.txt"}));
    EXPECT_EQ(readTextFile(p("t.txt")), "new table");
}

// A file the run cannot keep aside (no hard link, and no room for a copy,
// or a copy that fails partway) is never replaced: its output is refused
// before anything of it is placed, and the run's undo puts back what it
// had replaced; no half-made copy is left.
TEST_F(PairFiles, AnOutputWhoseOldFileCannotBeKeptAsideIsRefusedWhole) {
    using seam::FileStep;
    struct Case {
        const char* what;
        bool copyRefused;     // the copy fails at once
        long long roomAfter;  // else: bytes free once the table's copy and its new file are made
    };
    const Case cases[] = {
        {"no link, no copy", true, 0},
        {"no link, no room for a copy", false, 0},
        {"no link, the copy fails partway", false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        writeTextFile(p("t.txt"), "old table");
        test::writeImageFile(p("map.dep"), 4, 4, std::vector<float>(16, 1.0f));
        const auto before = test::folderContents(dir.path());
        // Hard links are refused everywhere; the data file's copy as the case says.
        seam::ScopedFileStepHook hook([&](FileStep step, const fs::path& target) {
            if (step == FileStep::KeepLink) return false;
            return !(c.copyRefused && step == FileStep::KeepCopy && target == p("map.kuv"));
        });
        const long long header = static_cast<long long>(fs::file_size(p("map.dep")));
        // The table's copy and its new file, the header's copy, then what is left.
        seam::ScopedFreeRoom room(c.copyRefused ? 1 << 20 : 9 + 9 + header + c.roomAfter);
        rec.clear();
        {
            RunOutputs outputs;
            ASSERT_TRUE(writeTextFileAtomically(p("t.txt"), "new table"));
            fs::path map = p("map");
            EXPECT_FALSE(writeImageWithExtent(map, BorderedGrid(2, 2, 1, 1, 5.0f), 1, 0, 1, 0));
            EXPECT_EQ(rec.messageTexts(),
                      std::vector<std::string>{"The image " + p("map.dep").string() +
                                               " could not be written."});
            // Nothing of the refused output is in place, nor a copy of its files.
            const auto now = test::folderContents(dir.path());
            EXPECT_EQ(now.at("map.dep"), before.at("map.dep"));
            EXPECT_EQ(now.at("map.kuv"), before.at("map.kuv"));
            for (const auto& [name, bytes] : now) EXPECT_FALSE(name.starts_with(".map.")) << name;
        }  // the run fails
        EXPECT_EQ(test::changedFiles(before, test::folderContents(dir.path())),
                  std::vector<std::string>{});
    }
}

// A run started while another lives (a script's next line run from the
// event loop in the middle of another tool's run) takes the files written
// while it lives, and what it keeps stays when the other fails. A file
// written from another thread is the run's too; one written after keep()
// is not.
TEST_F(PairFiles, ARunStartedWhileAnotherLivesKeepsItsOwnFiles) {
    writeTextFile(p("inner.txt"), "old inner");
    writeTextFile(p("thread.txt"), "old thread");
    {
        RunOutputs outer;
        std::thread([&] { EXPECT_TRUE(writeTextFileAtomically(p("thread.txt"), "new")); }).join();
        {
            RunOutputs inner;
            ASSERT_TRUE(writeTextFileAtomically(p("inner.txt"), "new inner"));
            inner.keep();
        }
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"inner.txt", "thread.txt"}));
    EXPECT_EQ(readTextFile(p("inner.txt")), "new inner");
    EXPECT_EQ(readTextFile(p("thread.txt")), "old thread");
    {
        RunOutputs done;
        done.keep();
        ASSERT_TRUE(writeTextFileAtomically(p("inner.txt"), "after"));
    }
    EXPECT_EQ(readTextFile(p("inner.txt")), "after");
}

TEST_F(PairFiles, AnImageNameNeedsAStem) {
    const std::pair<const char*, bool> cases[] = {
        {"dem.dep", true}, {"d", true},     {"x.DEP", true}, {".dep.dep", true},
        {".dep", false},   {".DeP", false}, {"sub/", false},
    };
    for (const auto& [name, stem] : cases) EXPECT_EQ(hasImageStem(p(name)), stem) << name;
    // The writers refuse it, say why and write nothing.
    writeTextFile(p("t.dep"),
                  "min:\t0\r\nmax:\t0\r\nnorth:\t1\r\nsouth:\t0\r\neast:\t1\r\n"
                  "west:\t0\r\ncols:\t1\r\nrows:\t1\r\ndata type:\tfloat\r\n");
    writeTextFile(p("t.kuv"), std::string(4, '\0'));
    for (const char* name : {".dep", ".DEP"}) {
        rec.clear();
        fs::path out = p(name);
        EXPECT_FALSE(writeImage(p("t.dep"), BorderedGrid::withRing(1, 1, 2.0f), out, 1, 1, 1, 1));
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{noImageStemText(p(".dep"))});
        rec.clear();
        out = p(name);
        EXPECT_FALSE(writeImageWithExtent(out, BorderedGrid(1, 1, 1, 1, 2.0f), 1, 0, 1, 0));
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{noImageStemText(p(".dep"))});
    }
    EXPECT_EQ(noImageStemText(p(".dep")),
              "The image " + p(".dep").string() +
                  " could not be written: an image name needs at least one character before "
                  "\".dep\".");
    EXPECT_EQ(files(), (std::vector<std::string>{"t.dep", "t.kuv"}));
}

}  // namespace
}  // namespace kuv
