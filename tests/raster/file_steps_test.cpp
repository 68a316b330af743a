// The steps by which a new image pair replaces the one at its name, stopped
// after each of them as a killed run would be: the output's data file holds
// a whole file, the old or the new, at every stop, and a step that fails
// puts the old pair back byte for byte.

#include "raster/file_steps.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using seam::FileStep;
using test::readTextFile;
using test::writeImageFile;

// Every file of the folder, hidden ones included, with its bytes; the
// scratch pair a rename starts from is left out.
using Folder = std::map<std::string, std::string>;

Folder contents(const fs::path& dir) {
    Folder out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("xTmp", 0) != 0) out[name] = readTextFile(e.path());
    }
    return out;
}

const char* nameOf(FileStep step) {
    switch (step) {
        case FileStep::Exchange:
            return "Exchange";
        case FileStep::LinkOld:
            return "LinkOld";
        case FileStep::MoveOldAside:
            return "MoveOldAside";
        case FileStep::RenameNew:
            return "RenameNew";
        case FileStep::RenameHeader:
            return "RenameHeader";
        case FileStep::KeepLink:
            return "KeepLink";
        case FileStep::KeepCopy:
            return "KeepCopy";
    }
    return "?";
}

std::string bytesOf(const std::vector<float>& values) {
    std::string s(values.size() * sizeof(float), '\0');
    std::memcpy(s.data(), values.data(), s.size());
    return s;
}

const std::vector<float> kOld{7.0f, 8.0f};
const std::vector<float> kNew{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};

struct Scenario {
    const char* what;
    const char* oldHeader;  // the old pair's header, read with out.kuv; empty: none
    int lacks;    // the file system lacks: 0 nothing, 1 exchanging names, 2 hard links too
    bool rename;  // renameImagePair of a scratch pair, else writeImage
    std::vector<FileStep> steps;
    // The steps a file system without them refuses.
    bool refuses(FileStep step) const {
        return (lacks >= 1 && step == FileStep::Exchange) ||
               (lacks >= 2 && step == FileStep::LinkOld);
    }
};

using S = FileStep;
const std::vector<FileStep> kFirst{S::RenameNew, S::RenameHeader};
const std::vector<FileStep> kExchanged{S::Exchange, S::RenameHeader};
const std::vector<FileStep> kLinked{S::Exchange, S::LinkOld, S::RenameNew, S::RenameHeader};
const std::vector<FileStep> kAside{S::Exchange, S::LinkOld, S::MoveOldAside, S::RenameNew,
                                   S::RenameHeader};

const Scenario kScenarios[] = {
    {"first write", "", 0, false, kFirst},
    {"replacement", "out.dep", 0, false, kExchanged},
    {"replacement, names not exchanged", "out.dep", 1, false, kLinked},
    {"replacement, hard links refused too", "out.dep", 2, false, kAside},
    {"replacement of a header in capitals", "out.DEP", 0, false, kExchanged},
    {"replacement of a header in capitals, hard links refused", "out.DEP", 2, false, kAside},
    {"rename, first", "", 0, true, kFirst},
    {"rename over the old pair", "out.dep", 0, true, kExchanged},
    {"rename, names not exchanged", "out.dep", 1, true, kLinked},
    {"rename, hard links refused too", "out.dep", 2, true, kAside},
};

class PairSteps : public ::testing::Test {
  protected:
    RecordingHost rec;
    ScopedHost scope{rec};

    // The folder before the write: the template, the old pair and the
    // scratch pair of a rename.
    static void setUp(const test::TempDir& dir, const Scenario& s) {
        writeImageFile(dir / "tpl.dep", 3, 2, {0, 0, 0, 0, 0, 0});
        if (*s.oldHeader) {
            writeImageFile(dir / "out.dep", 2, 1, kOld);
            if (std::string(s.oldHeader) != "out.dep")
                fs::rename(dir / "out.dep", dir / s.oldHeader);
        }
        if (s.rename) writeImageFile(dir / "xTmp_1.dep", 3, 2, kNew);
    }
    static bool write(const test::TempDir& dir, const Scenario& s) {
        fs::path out = dir / "out";
        if (s.rename) return detail::renameImagePair(dir / "xTmp_1.dep", out);
        BorderedGrid g = BorderedGrid::withRing(3, 2, 0.0f);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 3; ++c)
                g(c, r) = kNew[static_cast<std::size_t>((r - 1) * 3 + c - 1)];
        return writeImage(dir / "tpl.dep", std::move(g), out, 1, 2, 1, 3);
    }
};

TEST_F(PairSteps, TheDataFileIsWholeAfterEveryStep) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.what);
        test::TempDir dir;
        setUp(dir, s);
        const std::string oldData = bytesOf(kOld), newData = bytesOf(kNew);
        std::vector<FileStep> seen;
        seam::ScopedFileStepHook hook([&](FileStep step, const fs::path& target) {
            seen.push_back(step);
            EXPECT_EQ(target, dir / (step == FileStep::RenameHeader ? "out.dep" : "out.kuv"));
            const Folder f = contents(dir.path());
            const auto data = f.find("out.kuv");
            if (data != f.end()) {
                EXPECT_TRUE(data->second == oldData || data->second == newData) << nameOf(step);
                // The data file is in place before the header moves.
                if (step == FileStep::RenameHeader) {
                    EXPECT_EQ(data->second, newData);
                }
            } else if (s.lacks == 2 && step == FileStep::RenameNew) {
                // Without a hard link the old data waits under its hidden name.
                int kept = 0;
                for (const auto& [name, bytes] : f) kept += name[0] == '.' && bytes == oldData;
                EXPECT_EQ(kept, 1) << nameOf(step);
            } else {
                EXPECT_FALSE(*s.oldHeader) << "no data file before " << nameOf(step);
            }
            // The header comes last: before its step no new header is there.
            const auto header = f.find("out.dep");
            if (header != f.end()) {
                EXPECT_NE(header->second.find("cols:\t2"), std::string::npos) << nameOf(step);
            }
            return !s.refuses(step);
        });
        ASSERT_TRUE(write(dir, s));
        EXPECT_EQ(seen, s.steps);
        const Folder after = contents(dir.path());
        std::vector<std::string> names;
        for (const auto& [name, bytes] : after) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"out.dep", "out.kuv", "tpl.dep", "tpl.kuv"}));
        EXPECT_EQ(after.at("out.kuv"), newData);
        EXPECT_NE(after.at("out.dep").find("cols:\t3"), std::string::npos);
        EXPECT_TRUE(rec.messages.empty());
    }
}

TEST_F(PairSteps, AFailedStepPutsTheOldPairBack) {
    for (const Scenario& s : kScenarios) {
        for (const FileStep failing : s.steps) {
            // A refused exchange or link is no fault: the writer takes the
            // next way (the scenarios of file systems that lack them).
            if (failing == FileStep::Exchange || failing == FileStep::LinkOld) continue;
            SCOPED_TRACE(std::string(s.what) + ", " + nameOf(failing) + " fails");
            test::TempDir dir;
            setUp(dir, s);
            const Folder before = contents(dir.path());
            seam::ScopedFileStepHook hook([&](FileStep step, const fs::path&) {
                return step != failing && !s.refuses(step);
            });
            rec.clear();
            EXPECT_FALSE(write(dir, s));
            EXPECT_EQ(contents(dir.path()), before);
            if (!s.rename) {
                EXPECT_EQ(rec.messageTexts(),
                          std::vector<std::string>{"The image " + (dir / "out.dep").string() +
                                                   " could not be written."});
            }
        }
    }
}

}  // namespace
}  // namespace kuv
