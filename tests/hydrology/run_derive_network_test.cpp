// The Derive Stream Network run procedure: the order of its checks with
// their texts and titles, the number boxes, name resolution and the
// dispatch to the five methods.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "hydrology/run_derive_network.h"
#include "raster/message_texts.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// Four rows of three cells: the middle column is the valley, lower than both sides in its row and
// falling by 1 per row, and kSca grows along it from 1 to 4. Both grids need the same shape, and
// the expected network in NamesAndOutputs is worked out from these numbers, so a change here
// changes that list too.
const Rows kDem = {{9, 8, 9}, {8, 7, 8}, {7, 6, 7}, {6, 5, 6}};
const Rows kSca = {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}, {1, 4, 1}};

// Writes a valid DEM, SCA and slope image before each test, so a refusal can be put down to the
// entry that the test itself altered. gtest builds a new fixture for each test, but cases looped
// inside one test share its directory and its host, which is why those loops clear the host
// themselves.
class DeriveNetworkRun : public ConditioningFiles {
  protected:
    // The slope image is 4 rows by 3 columns like the other two, with the same 45 in every cell.
    DeriveNetworkRun() {
        writeDem("dem", kDem);
        writeDem("sca", kSca);
        writeDem("slope", Rows(4, std::vector<float>(3, 45.0f)));
    }
    // Filled-in entries for a method; each test breaks one of them.
    static DeriveNetworkOptions entries(NetworkMethod method) {
        // Minimum length, alpha and both thresholds keep the defaults of DeriveNetworkOptions.
        // Tests that blank one of them rely on the remaining defaults being acceptable.
        DeriveNetworkOptions o;
        o.method = method;
        o.demName = "dem";
        o.scaName = "sca";
        o.slopeName = "slope";
        o.outputName = "net";
        return o;
    }
    // Takes the options by reference because the run writes the resolved output path back into
    // them. The flag is reset first, so it tells about this call and not an earlier one.
    bool run(DeriveNetworkOptions& o) {
        accepted = false;
        return runDeriveNetwork(o, [this] { accepted = true; });
    }
    // Set by the callback handed to runDeriveNetwork. It is separate from the return value: a run
    // whose entries pass but whose method then fails leaves it true and still returns false.
    bool accepted = false;
};

// An empty optional marks text that is refused. The range applies after rounding: 32767.4 becomes
// 32767 and passes, 32767.6 would become 32768 and fails, and -32768.5 goes to the even -32768 and
// passes. Blanks around the number and an exponent are accepted, while a decimal comma or trailing
// letters are not.
TEST(DeriveNetworkMinLength, RoundsHalfToEvenWithinSixteenBits) {
    const std::pair<const char*, std::optional<short>> cases[] = {
        {"4.5", 4},     {"5.5", 6}, {"-32768.5", -32768}, {"32767.4", 32767}, {"32767.6", {}},
        {"-32769", {}}, {" 7 ", 7}, {"1e3", 1000},        {"5,5", {}},        {"5x", {}},
        {"1e39", {}},   {"", {}},   {"-0.5", 0},          {"2.5", 2},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(minLengthOf(text), expected) << text;
}

TEST_F(DeriveNetworkRun, ChecksInOrderAndRefusesBeforeAnythingIsWritten) {
    using M = NetworkMethod;
    // Each case starts from complete entries, spoils them through a captureless lambda, and names
    // the one message expected. Texts of blanks count as empty.
    struct Case {
        const char* what;
        M method;
        void (*breakIt)(DeriveNetworkOptions&);
        const char* text;
        const char* title;
    } cases[] = {
        {"output empty", M::PandD, [](DeriveNetworkOptions& o) { o.outputName = "  "; },
         "It is necessary to enter a DEM or output name.", kTitleErrorLowerHas},
        {"DEM of blanks before an empty SCA", M::OandM,
         [](DeriveNetworkOptions& o) {
             // Two entries are spoiled here on purpose: getting the DEM text and no SCA text shows
             // that the DEM is checked first.
             o.demName = "   ";
             o.scaName = "";
         },
         "It is necessary to enter a DEM or output name.", kTitleErrorLowerHas},
        {"DEM missing", M::Douglas, [](DeriveNetworkOptions& o) { o.demName = "nodem"; },
         "DEM file does not exist.", kTitleError},
        {"SCA empty", M::OandM, [](DeriveNetworkOptions& o) { o.scaName = " "; },
         "It is necessary to enter an SCA image name.", kTitleErrorLowerHas},
        {"SCA missing", M::Montgomery, [](DeriveNetworkOptions& o) { o.scaName = "nosca"; },
         "SCA file does not exist.", kTitleError},
        {"minimum length empty", M::OandM, [](DeriveNetworkOptions& o) { o.minLength = ""; },
         "Minimum stream length not specified.", kTitleErrorLowerHas},
        {"minimum length not a number", M::OandM,
         [](DeriveNetworkOptions& o) { o.minLength = "five"; },
         "The minimum stream length must be a number from -32768 to 32767.", kTitleErrorLowerHas},
        {"minimum length too large", M::Montgomery,
         [](DeriveNetworkOptions& o) { o.minLength = "32767.6"; },
         "The minimum stream length must be a number from -32768 to 32767.", kTitleErrorLowerHas},
        {"slope empty", M::Montgomery, [](DeriveNetworkOptions& o) { o.slopeName = ""; },
         "It is necessary to enter a Slope image name.", kTitleErrorLowerHas},
        {"slope missing", M::Montgomery, [](DeriveNetworkOptions& o) { o.slopeName = "noslope"; },
         "Slope file does not exist.", kTitleError},
        {"alpha empty", M::Montgomery, [](DeriveNetworkOptions& o) { o.alpha = " "; },
         "Alpha or threshold not specified.", kTitleErrorLowerHas},
        {"Montgomery threshold empty", M::Montgomery,
         [](DeriveNetworkOptions& o) { o.threshold2 = ""; }, "Alpha or threshold not specified.",
         kTitleErrorLowerHas},
        {"alpha not a number", M::Montgomery, [](DeriveNetworkOptions& o) { o.alpha = "2,0"; },
         "Alpha and threshold must be numbers.", kTitleErrorLowerHas},
        {"Montgomery threshold beyond single precision", M::Montgomery,
         [](DeriveNetworkOptions& o) { o.threshold2 = "1e40"; },
         "Alpha and threshold must be numbers.", kTitleErrorLowerHas},
        {"threshold empty", M::OandM, [](DeriveNetworkOptions& o) { o.threshold = ""; },
         "Threshold not specified.", kTitleErrorLowerHas},
        {"threshold not a number", M::OandM, [](DeriveNetworkOptions& o) { o.threshold = "1 0"; },
         "The threshold must be a number.", kTitleErrorLowerHas},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The host outlives the case, so without this the count of exactly one message would
        // include those of earlier cases.
        host.clear();
        DeriveNetworkOptions o = entries(k.method);
        k.breakIt(o);
        EXPECT_FALSE(run(o));
        // The acceptance callback must stay silent when an entry is refused.
        EXPECT_FALSE(accepted);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, k.text);
        EXPECT_EQ(host.messages[0].title, k.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(statusShown());
        EXPECT_FALSE(exists("net.dep"));
    }
}

TEST_F(DeriveNetworkRun, EachMethodNeedsOnlyItsOwnEntries) {
    using M = NetworkMethod;
    // The reverse of the refusal test: entries that a method does not use are blanked or filled
    // with nonsense, and the run must still succeed without a message.
    struct Case {
        const char* what;
        M method;
        void (*clearIt)(DeriveNetworkOptions&);
    } cases[] = {
        {"Peuker and Douglas: no SCA, length or threshold", M::PandD,
         [](DeriveNetworkOptions& o) {
             o.scaName = o.minLength = o.threshold = o.slopeName = o.alpha = o.threshold2 = "";
         }},
        {"Douglas: no SCA", M::Douglas, [](DeriveNetworkOptions& o) { o.scaName = "x"; }},
        {"Johnston and Rosenfeld: no numbers", M::JandR,
         [](DeriveNetworkOptions& o) { o.minLength = o.threshold = "?"; }},
        {"Montgomery: no SCA threshold", M::Montgomery,
         [](DeriveNetworkOptions& o) { o.threshold = ""; }},
        {"O'Callaghan and Mark: no slope, alpha or its threshold", M::OandM,
         [](DeriveNetworkOptions& o) { o.slopeName = o.alpha = o.threshold2 = ""; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host.clear();
        // All cases write to the same name, so the header of the previous case has to go or the
        // existence check below would pass without this run writing anything.
        fs::remove(dir / "net.dep");
        DeriveNetworkOptions o = entries(k.method);
        k.clearIt(o);
        EXPECT_TRUE(run(o));
        EXPECT_TRUE(accepted);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
        EXPECT_TRUE(exists("net.dep"));
        // The bare name typed as "net" comes back as the full path with its ending.
        EXPECT_EQ(o.outputName, (dir / "net.dep").string());
        ASSERT_FALSE(host.statusEvents.empty());
        EXPECT_EQ(host.statusEvents.front().text,
                  "Running: Derive stream network (pre-processing)");
        EXPECT_FALSE(host.statusVisible());
    }
}

TEST_F(DeriveNetworkRun, NamesAndOutputs) {
    // A bare name means the working directory and ".dep"; a path is used as
    // typed, and an upper-case ending names the same pair.
    TempDir other;
    struct Case {
        std::string output;
        fs::path written;
    } cases[] = {
        {"net", dir / "net.dep"},
        {"net.DEP", dir / "net.dep"},
        {(other / "far.dep").string(), other / "far.dep"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.output);
        DeriveNetworkOptions o = entries(NetworkMethod::OandM);
        o.outputName = k.output;
        // With threshold 3, the cells of the middle column holding 3 and 4 become channel. Counted
        // row by row in rows of three, these are indexes 7 and 10 of the expected list. The
        // minimum length of 0 keeps this two-cell channel from being erased.
        o.threshold = "3";
        o.minLength = "0";
        ASSERT_TRUE(run(o));
        EXPECT_TRUE(fs::exists(k.written));
        EXPECT_EQ(readDataFile(fs::path(k.written).replace_extension(".kuv")),
                  (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}));
    }
    // The DEM and SCA as full paths.
    DeriveNetworkOptions o = entries(NetworkMethod::OandM);
    o.demName = (dir / "dem.dep").string();
    o.scaName = (dir / "sca.dep").string();
    EXPECT_TRUE(run(o));
}

TEST_F(DeriveNetworkRun, AFailedMethodIsReported) {
    writeDem("small", Rows(2, std::vector<float>(3, 1.0f)));
    DeriveNetworkOptions o = entries(NetworkMethod::OandM);
    // The SCA has two rows against the DEM's four. The file exists, so the entry checks pass and
    // the mismatch comes up once the method has started.
    o.scaName = "small";
    EXPECT_FALSE(run(o));
    // Acceptance comes before the method's own failure, which then gives two messages: the
    // specific cause first, then the general one without icon or title.
    EXPECT_TRUE(accepted);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Rows and cols do not match.");
    EXPECT_EQ(host.messages[1].text,
              "An error has occurred during the execution of this sub-program.");
    EXPECT_EQ(host.messages[1].icon, MessageIcon::None);
    EXPECT_EQ(host.messages[1].title, "");
    EXPECT_FALSE(exists("net.dep"));
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(DeriveNetworkRun, TheThresholdMethodsRefuseACellSizeOfZero) {
    // Their pointer and stream lengths are measured in cells: a cell size of
    // 0 is refused before anything is written.
    writeDem("flatsca", kSca, 0.0);
    // The zero is in the SCA's header alone; the DEM is the usual one. Both thresholds are not
    // needed at once: OandM reads threshold and Montgomery reads alpha.
    for (NetworkMethod m : {NetworkMethod::OandM, NetworkMethod::Montgomery}) {
        SCOPED_TRACE(static_cast<int>(m));
        host.clear();
        DeriveNetworkOptions o = entries(m);
        o.scaName = "flatsca";
        o.threshold = "1";
        o.alpha = "1";
        EXPECT_FALSE(run(o));
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messageTexts().front(), kBadCellSize);
        EXPECT_FALSE(exists("net.dep") || exists("net.kuv"));
    }
}

TEST_F(DeriveNetworkRun, UnitsReachTheThresholdMethodsOnly) {
    // Decimetres turn the DEM's 1-unit steps into 0.1 m: the same pointers,
    // so the same network; a DEM at the ring only after the multiplier is
    // refused by the threshold methods alone.
    writeDem("high", {{9e6f, 8, 9}, {8, 7, 8}, {7, 6, 7}, {6, 5, 6}});
    DeriveNetworkOptions o = entries(NetworkMethod::OandM);
    o.demName = "high";
    o.unitFactor = 0.1;
    EXPECT_TRUE(run(o));
    o.unitFactor = 1.0;
    // Clears the messages of the first run so that front() is the refusal of the second.
    host.clear();
    EXPECT_FALSE(run(o));
    EXPECT_EQ(host.messageTexts().front(), kRingReached);
    // The same DEM goes through Douglas, which does not apply the limit that stopped OandM.
    DeriveNetworkOptions v = entries(NetworkMethod::Douglas);
    v.demName = "high";
    EXPECT_TRUE(run(v));
}

}  // namespace
}  // namespace kuv::test
