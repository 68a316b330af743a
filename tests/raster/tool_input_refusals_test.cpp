// Tools end to end on inputs that are not what their headers promise: a
// named pipe in place of a data file, which a reader that opened it would
// wait on for ever.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/run_crosstab.h"
#include "analysis/run_overlay.h"
#include "depressions/run_morphometrics.h"
#include "depressions/run_stochastic.h"
#include "hydrology/run_downslope_change.h"
#include "hydrology/run_flow_routing.h"
#include "hydrology/run_hypsometric.h"
#include "hydrology/run_shape_indices.h"
#include "io/run_ie.h"
#include "support/named_pipe.h"
#include "support/working_folder.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

struct ToolCase {
    const char* name;
    std::function<bool()> run;
};

// The tools that read the image "dem" (with "other" or "mask" beside it
// where they take a second image), each with the options of an ordinary run.
std::vector<ToolCase> demReaders() {
    return {
        {"Flow routing, D8",
         [] {
             FlowRoutingOptions o;
             o.demName = "dem";
             return runFlowRouting(o);
         }},
        {"Flow routing, Monte Carlo",
         [] {
             FlowRoutingOptions o;
             o.demName = "dem";
             o.algorithm = FlowAlgorithm::MonteCarlo;
             return runFlowRouting(o);
         }},
        {"Overlay",
         [] {
             OverlayOptions o;
             o.firstName = "dem";
             o.secondName = "other";
             o.outputName = "out";
             return runOverlay(o);
         }},
        {"Export to GRASS ASCII",
         [] {
             IEOptions o;
             o.inputName = "dem";
             o.outputName = "out";
             o.conversion = IEConversion::TtoG;
             return runIE(o);
         }},
        {"Export to ArcView binary",
         [] {
             IEOptions o;
             o.inputName = "dem";
             o.outputName = "out";
             o.conversion = IEConversion::TtoArcBin;
             return runIE(o);
         }},
        {"Morphometrics and Connectivity",
         [] {
             DepressionMorphometricsOptions o;
             o.demName = "dem";
             return runDepressionMorphometrics(o);
         }},
        {"Cross Tabulation",
         [] {
             CrossTabOptions o;
             o.firstName = "dem";
             o.secondName = "other";
             o.textFileName = "table";
             return runCrossTabulation(o);
         }},
        {"Stochastic Shape Analysis",
         [] {
             StochasticOptions o;
             o.demName = "dem";
             o.outputName = "out";
             o.realizationsText = "2";
             return runStochasticAnalysis(o);
         }},
        {"Shape and Relief Indices",
         [] {
             ShapeIndexOptions o;
             o.txtDEM = "dem";
             o.txtMask = "other";
             return runShapeIndices(o);
         }},
        {"Hypsometric Analysis",
         [] {
             HypsometricOptions o;
             o.txtDEM = "dem";
             o.optYes = false;
             return runHypsometric(o);
         }},
        {"Downslope Change",
         [] {
             DownslopeChangeOptions o;
             o.demName = "dem";
             o.attributeName = "other";
             o.outputName = "out";
             return calcDownslopeChange(o);
         }},
    };
}

const Names kFileNotRead{"File not read."};

class ToolInputRefusals : public ::testing::Test, public test::WorkingFolder {
  protected:
    // "dem" and "other", 6 × 6 images with a pit, alone in the working
    // directory.
    void writeImages() {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
            fs::remove_all(entry.path());
        const test::Rows rows = {{9, 9, 9, 9, 9, 9}, {9, 5, 5, 5, 5, 9}, {9, 5, 1, 2, 5, 9},
                                 {9, 5, 2, 3, 5, 9}, {9, 5, 5, 5, 5, 9}, {9, 9, 9, 9, 9, 8}};
        writeRowsImage("dem", rows);
        writeRowsImage("other", rows);
    }
};

TEST_F(ToolInputRefusals, APipeInPlaceOfTheDataFileIsRefusedAtOnceAndNothingIsWritten) {
    for (const ToolCase& tool : demReaders()) {
        SCOPED_TRACE(tool.name);
        writeImages();
        const fs::path pipe = dir / "dem.kuv";
        ASSERT_TRUE(test::makeNamedPipe(pipe));
        const std::vector<std::string> before = files();
        host.clear();
        const std::optional<bool> ran = test::callWithin(tool.run, pipe);
        if (!ran) {
            ADD_FAILURE() << "the run waited on the pipe";
            continue;
        }
        EXPECT_FALSE(*ran);
        EXPECT_EQ(host.messageTexts(), kFileNotRead);
        EXPECT_EQ(files(), before);
    }
}

}  // namespace
}  // namespace kuv
