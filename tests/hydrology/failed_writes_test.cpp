// Flow routing and the compound attributes write several images: a run
// whose output fails to be written leaves the images of an earlier run as
// they were and writes none of its own.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/run_flow_routing.h"
#include "hydrology/run_secondary_attributes.h"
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

}  // namespace
}  // namespace kuv
