// Tools end to end on inputs that are not what their headers promise: a
// named pipe in place of a data file, which a reader that opened it would
// wait on for ever, and a header claiming far more cells than its data file
// holds, which a tool must refuse before it takes memory for them.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis/run_crosstab.h"
#include "analysis/run_fuzzy_combination.h"
#include "analysis/run_overlay.h"
#include "depressions/run_morphometrics.h"
#include "depressions/run_stochastic.h"
#include "hydrology/run_downslope_change.h"
#include "hydrology/run_flow_routing.h"
#include "hydrology/run_hypsometric.h"
#include "hydrology/run_shape_indices.h"
#include "io/run_ie.h"
#include "support/child_process.h"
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

// The messages `run` shows in a child process whose address space is
// capped a little above what this process maps now, far below the grids
// of the headers' size; "ended by signal" when the child did not finish.
std::optional<std::string> messagesUnderCappedMemory(const std::function<void()>& run,
                                                     test::WorkingFolder& folder) {
    const std::optional<test::ChildRun> child = test::inCappedChild(
        [&] {
            run();
            std::string said;
            for (const std::string& text : folder.host.messageTexts()) said += text + "\n";
            return said;
        },
        512ull << 20);
    if (!child) return std::nullopt;
    return child->exited ? child->said : child->said + "ended by signal";
}

TEST_F(ToolInputRefusals, AHeaderFarLargerThanItsDataFileIsRefusedBeforeItsGridIsMade) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a capped address space";
#endif
    // 20,000 × 20,000 cells (1.6 GB as singles) over a data file of 400 bytes.
    for (const char* name : {"dem", "other", "f1", "f2"}) {
        test::writeHeaderFile(imagePath(name), 20000, 20000);
        test::writeTextFile(dir / (std::string(name) + ".kuv"), std::string(400, '\0'));
    }
    std::vector<ToolCase> tools = demReaders();
    tools.push_back({"Fuzzy Combination", [] {
                         FuzzyCombinationOptions o;
                         o.prefix = "f";
                         return runFuzzyCombination(o);
                     }});
    for (const ToolCase& tool : tools) {
        SCOPED_TRACE(tool.name);
        host.clear();
        const std::optional<std::string> said =
            messagesUnderCappedMemory([&] { tool.run(); }, *this);
        ASSERT_TRUE(said.has_value()) << "the child process could not be run";
        EXPECT_EQ(*said, "File not read.\n");
    }
}

}  // namespace
}  // namespace kuv
