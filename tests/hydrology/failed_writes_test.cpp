// Flow routing and the compound attributes write several images: a run
// whose output fails to be written leaves the images of an earlier run as
// they were and writes none of its own.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/run_flow_routing.h"
#include "hydrology/run_secondary_attributes.h"
#include "raster/file_steps.h"
#include "raster/write_faults.h"
#include "support/failing_outputs.h"
#include "support/grid_builders.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    std::function<bool()> run;
    int outputs;  // output files written, a file written twice counted twice
};

FlowRoutingOptions flow(FlowAlgorithm algorithm, bool dispersal = false) {
    FlowRoutingOptions o;
    o.demName = "dem";
    o.algorithm = algorithm;
    o.pointerFile = true;
    o.dispersalArea = dispersal;
    return o;
}

bool route(FlowRoutingOptions o) {
    return runFlowRouting(o);
}

bool compound() {
    SecondaryAttributesOptions o;
    o.demName = "dem";
    o.wetnessIndex = o.streamPower = o.lsFactor = true;
    return calcSecondaryAttributes(o);
}

TEST(FailedWrites, AFlowOrCompoundRunWhoseOutputFailsLeavesTheEarlierImages) {
    const Case cases[] = {
        {"D8 pointer and area", [] { return route(flow(FlowAlgorithm::D8)); }, 2},
        // Two passes, the pointer written by each.
        {"D8 both areas", [] { return route(flow(FlowAlgorithm::D8, true)); }, 4},
        {"Rho8", [] { return route(flow(FlowAlgorithm::Rho8)); }, 2},
        {"FD8", [] { return route(flow(FlowAlgorithm::FD8)); }, 2},
        {"Dinf", [] { return route(flow(FlowAlgorithm::DInfinity)); }, 2},
        {"ADRA with streams", [] { return route(flow(FlowAlgorithm::ADRA)); }, 4},
        {"FD8-Quinn", [] { return route(flow(FlowAlgorithm::FD8Quinn)); }, 3},
        {"compound attributes", compound, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        RecordingHost h;
        ScopedHost scope(h);
        h.setWorkingDirectory(dir.path());
        // The images of a run over another DEM are in place.
        test::writeImageFile(dir / "dem.dep", 12, 9, test::interior(test::roughDem(12, 9, 1)));
        ASSERT_TRUE(c.run());
        test::writeImageFile(dir / "dem.dep", 12, 9, test::interior(test::roughDem(12, 9, 2)));
        const auto earlier = test::folderContents(dir.path());
        const int written = test::failEachOutputInTurn(dir.path(), [&] {
            h.clear();
            const bool ok = c.run();
            if (!ok) {
                EXPECT_NE(h.messageTexts().back().find("could not be written."), std::string::npos);
            }
            return ok;
        });
        EXPECT_EQ(written, c.outputs);
        // The run that succeeded wrote the images of the earlier run anew.
        const std::vector<std::string> changed =
            test::changedFiles(earlier, test::folderContents(dir.path()));
        EXPECT_FALSE(changed.empty());
        for (const std::string& name : changed) EXPECT_TRUE(name.ends_with(" (changed)")) << name;
    }
}

// A folder that refuses hard links and name exchange, as many memory cards
// and network shares do: the writers keep every earlier output aside by a
// copy before they replace it.
bool withoutLinksOrExchange(seam::FileStep step, const fs::path&) {
    return step != seam::FileStep::Exchange && step != seam::FileStep::LinkOld &&
           step != seam::FileStep::KeepLink;
}

// D8 pointer and specific area over the outputs of an earlier run on a
// larger DEM.
struct OverEarlierOutputs {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    OverEarlierOutputs() {
        h.setWorkingDirectory(dir.path());
        test::writeImageFile(dir / "dem.dep", 20, 15, test::interior(test::roughDem(20, 15, 1)));
        EXPECT_TRUE(route(flow(FlowAlgorithm::D8)));
        test::writeImageFile(dir / "dem.dep", 12, 9, test::interior(test::roughDem(12, 9, 2)));
        h.clear();
    }
};

// The folder after a D8 run over the earlier outputs that met no limit.
const std::map<std::string, std::string>& writtenOverEarlierOutputs() {
    static const std::map<std::string, std::string> written = [] {
        seam::ScopedFileStepHook hook(withoutLinksOrExchange);
        OverEarlierOutputs run;
        EXPECT_TRUE(route(flow(FlowAlgorithm::D8)));
        return test::folderContents(run.dir.path());
    }();
    return written;
}

TEST(FailedWrites, AnEarlierImageThatCannotBeKeptAsideIsNeverReplaced) {
    // The specific area's old data file can be neither linked nor copied
    // (the copy refused, or the disk full partway through it): that output
    // is refused before anything of it is placed, and the pointer the run
    // wrote first is taken back. No earlier file is lost, and no copy is
    // left behind.
    struct Case {
        const char* what;
        bool copyRefused;  // else the disk is full partway through the copy
    };
    const Case cases[] = {
        {"the copy refused", true},
        {"the copy fails partway", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverEarlierOutputs run;
        const auto before = test::folderContents(run.dir.path());
        seam::ScopedFileStepHook hook([&](seam::FileStep step, const fs::path& target) {
            if (step == seam::FileStep::KeepCopy && target.filename() == "dem_D8_SCA.kuv")
                return !c.copyRefused;
            return withoutLinksOrExchange(step, target);
        });
        // Room for the pointer's copies and new files and the area's header
        // copy, and for half of the area's data file copy.
        const auto size = [](const std::map<std::string, std::string>& files, const char* name) {
            return static_cast<long long>(files.at(name).size());
        };
        const auto& after = writtenOverEarlierOutputs();
        const long long room = size(before, "dem_D8_pntr.dep") + size(before, "dem_D8_pntr.kuv") +
                               size(after, "dem_D8_pntr.dep") + size(after, "dem_D8_pntr.kuv") +
                               size(before, "dem_D8_SCA.dep") + size(before, "dem_D8_SCA.kuv") / 2;
        std::optional<seam::ScopedFreeRoom> free;
        if (!c.copyRefused) free.emplace(room);
        ASSERT_FALSE(route(flow(FlowAlgorithm::D8)));
        EXPECT_EQ(run.h.messageTexts().back(),
                  "The image " + (run.dir / "dem_D8_SCA.dep").string() + " could not be written.");
        EXPECT_EQ(test::changedFiles(before, test::folderContents(run.dir.path())),
                  std::vector<std::string>{});
    }
}

TEST(FailedWrites, OnASmallDiskEveryRunWritesAllItsImagesOrLeavesTheFolderAsItWas) {
    // The free room left on a small disk, in a folder without hard links or
    // name exchange, from none to more than the run needs: each run either
    // writes both images (as a run without limits writes them, with no
    // scratch file left) or leaves every earlier file byte for byte.
    seam::ScopedFileStepHook hook(withoutLinksOrExchange);
    long long needed = 0;
    {
        OverEarlierOutputs run;
        seam::ScopedFreeRoom room(1LL << 30);
        ASSERT_TRUE(route(flow(FlowAlgorithm::D8)));
        needed = (1LL << 30) - room.left();
    }
    ASSERT_GT(needed, 0);
    const auto& written = writtenOverEarlierOutputs();
    int succeeded = 0, failed = 0;
    for (int level = 0; level <= 25; ++level) {
        const long long free = needed * level / 24;  // the last two above the need
        SCOPED_TRACE(free);
        OverEarlierOutputs run;
        const auto before = test::folderContents(run.dir.path());
        seam::ScopedFreeRoom room(free);
        if (route(flow(FlowAlgorithm::D8))) {
            ++succeeded;
            EXPECT_EQ(test::changedFiles(written, test::folderContents(run.dir.path())),
                      std::vector<std::string>{});
        } else {
            ++failed;
            EXPECT_NE(run.h.messageTexts().back().find("could not be written."), std::string::npos);
            EXPECT_EQ(test::changedFiles(before, test::folderContents(run.dir.path())),
                      std::vector<std::string>{});
        }
    }
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(failed, 24);
}

}  // namespace
}  // namespace kuv
