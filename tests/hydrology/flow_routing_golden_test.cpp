// Every output file of the flow routing tool and of the calculator's D8
// contributing area, byte for byte, against recorded FNV-1a hashes.
//
// Each method runs in both modes with every output (pointer, catchment,
// dispersal, each output type, with and without the logarithm) on three
// DEMs: the benchmarks' synthetic DEM (pits and flats), a seeded rough DEM
// and a serpentine valley whose flow path is long enough for memory mode to
// cut it into several levels. A change of any byte of any header or data
// file changes the hash of its group. What the runs showed through the host
// (status texts, progress values, messages, event-loop turns) is hashed per
// group as well. With KUV_GOLDEN_LIST set to a file name, the hash of every
// single file is written there too.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/flow_outputs.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "support/synthetic_dem.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

std::uint64_t fnv1a(const std::string& bytes, std::uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    std::ostringstream s;
    s << std::hex << std::setw(16) << std::setfill('0') << v;
    return s.str();
}

struct GoldenDem {
    const char* name;
    BorderedGrid dem;
    double cellSize;
};

std::vector<GoldenDem> goldenDems() {
    return {{"synthetic", bench::syntheticDem(48, 3), 10.0},
            {"rough", test::roughDem(41, 33, 17), 2.5},
            {"serpentine", test::serpentineDem(61, 40), 1.0}};
}

struct Golden : ::testing::Test {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    std::map<std::string, std::string> files;  // group/file -> hash of that file
    std::map<std::string, std::uint64_t> groups;
    std::map<std::string, std::uint64_t> events;

    Golden() { h.setWorkingDirectory(dir.path()); }

    // Hashes and removes every file of the working directory but the DEM's,
    // adding them to `group` in name order.
    void collect(const std::string& group, const std::string& run) {
        std::map<std::string, std::string> found;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n == "dem.dep" || n == "dem.kuv") continue;
            found[n] = test::readTextFile(e.path());
        }
        auto [it, fresh] = groups.try_emplace(group, 14695981039346656037ull);
        for (const auto& [n, bytes] : found) {
            it->second = fnv1a(n, it->second);
            it->second = fnv1a(bytes, it->second);
            files[group + "/" + run + "/" + n] = hex(fnv1a(bytes));
            fs::remove(dir / n);
        }
        std::string shown;
        for (const auto& e : h.statusEvents) shown += std::to_string(e.kind) + e.text + "\n";
        for (float v : h.progressValues) shown += std::to_string(v) + ",";
        for (const auto& m : h.messages)
            shown += std::to_string(static_cast<int>(m.icon)) + m.title + m.text + "\n";
        shown += std::to_string(h.eventPumps);
        auto [ev, freshEvents] = events.try_emplace(group, 14695981039346656037ull);
        ev->second = fnv1a(shown, ev->second);
        h.clear();
    }
};

const char* modeName(bool memory) {
    return memory ? "memory" : "speed";
}

TEST_F(Golden, EveryOutputOfEveryMethodIsByteForByteAsRecorded) {
    using A = FlowAlgorithm;
    using T = AreaOutputType;
    struct Variant {
        const char* name;
        bool pointer, catchment, dispersal;
        T type;
        bool ln;
        double unitFactor;
    };
    const std::vector<Variant> variants = {
        {"all SCA", true, true, true, T::SpecificArea, false, kMeters},
        {"all UCA ln", true, true, true, T::TotalArea, true, kMeters},
        {"catchment NUE", false, true, false, T::UpslopeElements, false, kMeters},
        {"catchment NUE ln", false, true, false, T::UpslopeElements, true, kMeters},
        {"dispersal UCA feet", false, false, true, T::TotalArea, false, kFeet},
        {"pointer", true, false, false, T::SpecificArea, false, kDecimeters},
    };
    const std::vector<A> methods = {A::D8, A::Rho8, A::FD8, A::FRho8, A::DInfinity, A::MonteCarlo};
    for (const GoldenDem& g : goldenDems()) {
        test::writeImageFile(dir / "dem.dep", g.dem.cols(), g.dem.rows(), test::interior(g.dem),
                             g.cellSize);
        for (A alg : methods)
            for (bool memory : {false, true}) {
                const std::string group = methodCode(alg) + " " + modeName(memory);
                for (const Variant& v : variants) {
                    // The hidden option writes no pointer of its own; two
                    // variants keep its hundred realisations short.
                    if (alg == A::MonteCarlo && v.name != variants[0].name &&
                        v.name != variants[4].name)
                        continue;
                    FlowRoutingOptions o;
                    o.demName = "dem";
                    o.algorithm = alg;
                    o.optimizeForMemory = memory;
                    o.pointerFile = v.pointer && alg != A::MonteCarlo;
                    o.catchmentArea = v.catchment;
                    o.dispersalArea = v.dispersal;
                    o.outputType = v.type;
                    o.lnOutput = v.ln;
                    o.unitFactor = v.unitFactor;
                    o.exponentText = alg == A::FRho8 ? "1.5" : "6";
                    o.rmsErrorText = "0.5";
                    h.seedRandom(12345);
                    ASSERT_TRUE(runFlowRouting(o)) << group << " " << v.name << " " << g.name;
                    collect(group, std::string(g.name) + " " + v.name);
                }
            }
        // The pointer files of the two drivers whose areas are not built yet.
        for (A alg : {A::ADRA, A::FD8Quinn}) {
            FlowRoutingOptions o;
            o.demName = "dem";
            o.algorithm = alg;
            o.pointerFile = true;
            o.catchmentArea = false;
            ASSERT_TRUE(runFlowRouting(o));
            collect(methodCode(alg) + " pointer", g.name);
        }
        // The calculator's D8 area: every output type, with and without ln.
        for (bool memory : {false, true})
            for (const char* type : {"UCA", "SCA", "NUE", "other"})
                for (bool ln : {false, true}) {
                    ASSERT_TRUE(calcD8ContribArea(dir / "dem.dep", dir / "out.dep", type, 0.305f,
                                                  memory, ln));
                    collect(std::string("calc ") + modeName(memory),
                            std::string(g.name) + " " + type + (ln ? " ln" : ""));
                }
    }

    if (const char* list = std::getenv("KUV_GOLDEN_LIST")) {
        std::ofstream out(list);
        for (const auto& [name, hash] : files) out << hash << "  " << name << "\n";
        for (const auto& [name, hash] : groups) out << hex(hash) << "  [" << name << "]\n";
        for (const auto& [name, hash] : events) out << hex(hash) << "  [" << name << " events]\n";
    }

    const std::map<std::string, std::string> expected = {
        {"ADRA pointer", "441c783ab90e723a"}, {"D8 memory", "939af3ee9e336fc9"},
        {"D8 speed", "939af3ee9e336fc9"},     {"Dinf memory", "9ef2e99852026124"},
        {"Dinf speed", "9ef2e99852026124"},   {"FD8 memory", "d27580aaceadebe9"},
        {"FD8 speed", "d27580aaceadebe9"},    {"FD8Quinn pointer", "455f47129e781bd8"},
        {"FRho8 memory", "0c13aba1428b11f2"}, {"FRho8 speed", "0c13aba1428b11f2"},
        {"MCS memory", "c06c691b9baefa69"},   {"MCS speed", "c06c691b9baefa69"},
        {"Rho8 memory", "52609fd8fcef34b2"},  {"Rho8 speed", "52609fd8fcef34b2"},
        {"calc memory", "c11fb51c9dbc3cd4"},  {"calc speed", "c11fb51c9dbc3cd4"},
    };
    const std::map<std::string, std::string> expectedEvents = {
        {"ADRA pointer", "01740409bb697082"}, {"D8 memory", "3d8e2ce58016a7c2"},
        {"D8 speed", "8e6c56c4d2777992"},     {"Dinf memory", "6d8e1bc3af907e83"},
        {"Dinf speed", "8973e6d844c83323"},   {"FD8 memory", "c76bd721de43f63f"},
        {"FD8 speed", "9c0a8ef568a10549"},    {"FD8Quinn pointer", "01740409bb697082"},
        {"FRho8 memory", "c76bd721de43f63f"}, {"FRho8 speed", "9c0a8ef568a10549"},
        {"MCS memory", "e5c909eda30cbfa9"},   {"MCS speed", "844af9b3e1365459"},
        {"Rho8 memory", "3d8e2ce58016a7c2"},  {"Rho8 speed", "8e6c56c4d2777992"},
        {"calc memory", "3faec41244260d5d"},  {"calc speed", "b511cb1d1ff5f465"},
    };
    for (const auto& [table, got] : {std::pair{&expected, &groups}, {&expectedEvents, &events}}) {
        for (const auto& [name, hash] : *got) {
            const auto it = table->find(name);
            EXPECT_TRUE(it != table->end() && it->second == hex(hash))
                << "{\"" << name << "\", \"" << hex(hash) << "\"},";
        }
        EXPECT_EQ(table->size(), got->size());
    }
}

}  // namespace
}  // namespace kuv
