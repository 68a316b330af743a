// The sample DEM from start to finish: filled, its D8 specific area
// computed, and a network derived by each of the five methods.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "conditioning/run_fill.h"
#include "hydrology/run_derive_network.h"
#include "hydrology/run_flow_routing.h"
#include "hydrology/run_watershed.h"
#include "hydrology/stream_network_analysis.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory in which the sample is filled and its D8 area
// computed anew, since gtest constructs the fixture per test. The steps depend on each other:
// routing reads the filled DEM, and derive reads both results.
class SampleNetworks : public ConditioningFiles {
  protected:
    SampleNetworks() {
        // Header and data file belong together, so both are copied; the runs then work on the
        // copies and write beside them.
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(fs::path(KUV_SAMPLES_DIR) / f, dir / f);
        FillOptions fill;
        fill.demName = "sample_dem";
        fill.outputName = "filled";
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(runFill(fill));
        FlowRoutingOptions flow;
        // No output name is given; the run forms filled_D8_SCA from the DEM's name, and derive
        // counts on that name.
        flow.demName = "filled";
        EXPECT_TRUE(runFlowRouting(flow));
        EXPECT_TRUE(exists("filled_D8_SCA.dep"));
        // Drops what the preparation left in the host, so that later checks for no messages cover
        // the test's own runs.
        host.clear();
    }
    // Derives one network from the filled DEM and returns its cells, checking on the way that the
    // run succeeded in silence.
    std::vector<float> derive(NetworkMethod method, const std::string& out,
                              const std::string& threshold, const std::string& minLength,
                              const std::string& alpha = "2.0") {
        DeriveNetworkOptions o;
        o.method = method;
        o.demName = "filled";
        o.scaName = "filled_D8_SCA";
        o.slopeName = "filled";  // any image of the DEM's size; alpha 0 ignores it
        o.outputName = out;
        // OandM and Montgomery read different threshold fields; filling both lets one argument
        // serve either method.
        o.threshold = o.threshold2 = threshold;
        o.minLength = minLength;
        o.alpha = alpha;
        EXPECT_TRUE(runDeriveNetwork(o)) << out;
        EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
        return readDataFile(dir / (out + ".kuv"));
    }
    // Counts the channel cells and also checks that each cell is exactly 0 or 1, so calling it
    // validates the network as well.
    static std::size_t channels(const std::vector<float>& v) {
        std::size_t n = 0;
        for (float x : v) {
            EXPECT_TRUE(x == 0.0f || x == 1.0f) << x;
            n += x == 1.0f;
        }
        return n;
    }
};

TEST_F(SampleNetworks, EveryMethodWritesANetworkOfTheDemsShape) {
    using M = NetworkMethod;
    const std::pair<M, const char*> methods[] = {{M::OandM, "oandm"},
                                                 {M::Montgomery, "montgomery"},
                                                 {M::PandD, "pandd"},
                                                 {M::Douglas, "douglas"},
                                                 {M::JandR, "jandr"}};
    const std::vector<std::string> dem = headerLines("filled");
    for (const auto& [method, name] : methods) {
        SCOPED_TRACE(name);
        const std::vector<float> net = derive(method, name, "5000", "5", "0.5");
        ASSERT_EQ(net.size(), 320u * 260u);
        const std::size_t n = channels(net);
        EXPECT_GT(n, 0u);
        // Together with the check above, this rules out a network that is empty and one that
        // covers the whole grid.
        EXPECT_LT(n, net.size());
        const std::vector<std::string> lines = headerLines(name);
        for (int i = 2; i < 8; ++i) EXPECT_EQ(lines[i], dem[i]) << "line " << i + 1;
    }
}

TEST_F(SampleNetworks, MontgomeryWithAlphaZeroIsTheAreaThreshold) {
    // The D8 area never falls downstream, so the paths below the cells that
    // reach the threshold reach it too.
    for (const char* minLength : {"0", "10"}) {
        SCOPED_TRACE(minLength);
        const std::vector<float> oandm = derive(NetworkMethod::OandM, "a", "2000", minLength);
        const std::vector<float> mont =
            derive(NetworkMethod::Montgomery, "b", "2000", minLength, "0");
        EXPECT_EQ(oandm, mont);
        // Two empty networks would also be equal, so this makes the comparison mean something.
        EXPECT_GT(channels(oandm), 0u);
    }
    // Erasing only removes cells.
    const std::vector<float> plain = derive(NetworkMethod::OandM, "p", "2000", "0");
    const std::vector<float> erased = derive(NetworkMethod::OandM, "e", "2000", "30");
    ASSERT_EQ(plain.size(), erased.size());
    // Cells are 0 or 1, so less or equal in each cell means that erasing added no channel. The
    // count below must be strictly smaller, which needs a minimum length long enough to remove
    // something from this DEM; 30 is.
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_LE(erased[i], plain[i]) << i;
    EXPECT_LT(channels(erased), channels(plain));
}

TEST_F(SampleNetworks, WatershedsOfTheNetworkByEachStreamMethod) {
    derive(NetworkMethod::OandM, "net", "5000", "5");
    using M = WatershedMethod;
    // StreamLinks has to come before Hillslopes, whose check compares against the link count
    // stored in the first pass; with the count still 0 that check would hardly test anything.
    const std::pair<M, const char*> methods[] = {{M::StreamLinks, "links"},
                                                 {M::StrahlerOrder, "orders"},
                                                 {M::ShreveMagnitude, "magnitudes"},
                                                 {M::Hillslopes, "hillslopes"}};
    std::size_t links = 0;
    for (const auto& [method, name] : methods) {
        SCOPED_TRACE(name);
        WatershedOptions o;
        o.demName = "filled";
        o.imageName = "net";
        o.outputName = name;
        o.method = method;
        WatershedRunState state;
        ASSERT_TRUE(delineateWatersheds(o, {}, {}, &state));
        EXPECT_TRUE(host.messages.empty());
        const std::vector<float> out = readDataFile(dir / (std::string(name) + ".kuv"));
        ASSERT_EQ(out.size(), 320u * 260u);
        // The set gives the distinct values in ascending order, so its last element is the
        // largest.
        const std::set<float> values(out.begin(), out.end());
        const std::size_t labelled = static_cast<std::size_t>(
            std::count_if(out.begin(), out.end(), [](float v) { return v > 0; }));
        // Most of the filled DEM drains to the network.
        EXPECT_GT(labelled, out.size() / 2);
        // A value that survives the trip through int is a whole number, as identifiers, orders and
        // magnitudes must be.
        for (float v : values) EXPECT_EQ(v, static_cast<float>(static_cast<int>(v)));
        switch (method) {
            case M::StreamLinks:
                links = static_cast<std::size_t>(state.idCounter);
                EXPECT_GT(links, 3u);
                // With 5 links, for example, the largest value must be 5 and there must be six
                // distinct values, 0 to 5, so no link is left without cells.
                EXPECT_EQ(*values.rbegin(), static_cast<float>(links));
                EXPECT_EQ(values.size(), links + 1);  // every link and 0
                break;
            case M::StrahlerOrder:
            case M::ShreveMagnitude:
                // A value of 2 first arises where two headwater streams join, so this shows that
                // the network has a junction.
                EXPECT_GE(*values.rbegin(), 2.0f);
                break;
            case M::Hillslopes:
                // Two sides per link and the head areas.
                EXPECT_GT(values.size(), links);
                break;
            default:
                break;
        }
    }
}

TEST_F(SampleNetworks, TheNetworkAnalysesRunOnADerivedNetwork) {
    const std::vector<float> net = derive(NetworkMethod::OandM, "net", "5000", "5");
    const fs::path dem = dir / "filled.dep", str = dir / "net.dep";
    fs::path order = dir / "order.dep", mag = dir / "mag.dep", cls = dir / "cls.dep",
             link = dir / "link.dep", len = dir / "len.dep", lenMasked = dir / "lenm.dep";
    ASSERT_TRUE(streamOrder(dem, str, order, 1.0f, true, 1.0f));
    ASSERT_TRUE(streamMagnitude(dem, str, mag, 1.0f, true, 1.0f));
    ASSERT_TRUE(streamLinkClass(dem, str, cls, 1.0f, true, 1.0f));
    ASSERT_TRUE(streamLinkIndex(dem, str, link, 1.0f, 1.0f));
    ASSERT_TRUE(downslopeFlowLength(dem, len, str, 1.0f, false, -99999.0f));
    ASSERT_TRUE(downslopeFlowLength(dem, lenMasked, str, 1.0f, true, 1.0f));
    EXPECT_TRUE(host.messages.empty());
    // Six analyses ran but three reports are expected; the order report is the first because
    // streamOrder ran first.
    ASSERT_EQ(host.reports.size(), 3u);
    for (const auto& r : host.reports) EXPECT_EQ(r.title, "filled.dep");
    // A branched network: order 2 at least, and its report lists order 1.
    EXPECT_NE(host.reports[0].text.find("\r\n1\t"), std::string::npos);
    const std::vector<float> o = readDataFile(dir / "order.kuv"), l = readDataFile(dir / "len.kuv"),
                             lm = readDataFile(dir / "lenm.kuv");
    ASSERT_EQ(o.size(), net.size());
    float top = 0.0f;
    for (std::size_t i = 0; i < o.size(); ++i) {
        // Both directions are checked: each channel cell has an order, and no cell off the network
        // has one.
        EXPECT_EQ(o[i] > 0.0f, net[i] == 1.0f) << i;
        top = std::max(top, o[i]);
        EXPECT_GE(l[i], 0.0f);
        // Rounded joins may shift the lengths by a little.
        EXPECT_LE(lm[i], l[i] + 1.0f);
        if (net[i] == 1.0f) {
            // With the flag set, the length is measured down to the network, so a cell on it is
            // already there and has length 0.
            EXPECT_EQ(lm[i], 0.0f);
        }
    }
    EXPECT_GE(top, 2.0f);
}

}  // namespace
}  // namespace kuv::test
