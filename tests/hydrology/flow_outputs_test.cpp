// Names and values of the flow routing outputs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/flow_outputs.h"
#include "hydrology/monte_carlo_errors.h"
#include "hydrology/routing_engine.h"

namespace kuv {
namespace {

// The suffix is built from the method's code and a three-letter type code. For dispersal the
// catchment codes change: UCA becomes UDA, SCA becomes SDA and NUE becomes NDE.
// AreaOutputType::None is named like upslope elements, so it gives NUE or NDE and no error.
TEST(FlowOutputs, AreaAndPointerNames) {
    using A = FlowAlgorithm;
    using T = AreaOutputType;
    struct Case {
        A alg;
        T type;
        bool dispersal;
        const char* suffix;
    };
    for (Case c : {Case{A::D8, T::TotalArea, false, "_D8_UCA.dep"},
                   Case{A::D8, T::SpecificArea, true, "_D8_SDA.dep"},
                   Case{A::Rho8, T::UpslopeElements, true, "_Rho8_NDE.dep"},
                   Case{A::FD8, T::SpecificArea, false, "_FD8_SCA.dep"},
                   Case{A::FRho8, T::TotalArea, true, "_FRho8_UDA.dep"},
                   Case{A::DInfinity, T::None, false, "_Dinf_NUE.dep"},
                   Case{A::MonteCarlo, T::None, true, "_MCS_NDE.dep"},
                   Case{A::FD8Quinn, T::TotalArea, false, "_FD8Quinn_UCA.dep"},
                   Case{A::ADRA, T::UpslopeElements, false, "_ADRA_NUE.dep"}})
        EXPECT_EQ(areaSuffix(c.alg, c.type, c.dispersal), c.suffix);
    // The pointer suffixes follow no single pattern. D8, Rho8 and Dinf have an underscore before
    // pntr, FD8, FRho8 and ADRA have none, and FD8Quinn writes Pntr with a capital. Joining a
    // method code and a fixed ending would therefore give wrong names for some methods.
    const std::vector<std::pair<A, const char*>> pointers = {{A::D8, "_D8_pntr.dep"},
                                                             {A::Rho8, "_Rho8_pntr.dep"},
                                                             {A::FD8, "_FD8pntr.dep"},
                                                             {A::FRho8, "_FRho8pntr.dep"},
                                                             {A::FD8Quinn, "_FD8QuinnPntr.dep"},
                                                             {A::ADRA, "_ADRApntr.dep"},
                                                             {A::DInfinity, "_Dinf_pntr.dep"}};
    for (auto [alg, suffix] : pointers) EXPECT_EQ(pointerSuffix(alg), suffix);
}

TEST(FlowOutputs, OutputsGoToTheWorkingDirectoryUnderTheBaseName) {
    RecordingHost h;
    ScopedHost scope(h);
    h.setWorkingDirectory("/work/dir");
    // The folder of the DEM is dropped and its extension is removed whatever its case, so
    // hills.DEP leaves hills.
    EXPECT_EQ(flowOutputPath("/elsewhere/hills.DEP", "_D8_SCA.dep"),
              std::filesystem::path("/work/dir/hills_D8_SCA.dep"));
    // Only the last extension goes, so a dot inside the base name survives.
    EXPECT_EQ(demBaseName("/a/b.c.dep"), "b.c");
}

TEST(FlowOutputs, AreaValuesByTypeAndLogarithm) {
    using T = AreaOutputType;
    struct Case {
        double cells;
        T type;
        bool ln;
        float g;
        float value;
    };
    // One cell of size 0.5 has a total area of 0.25, whose logarithm is -1.386, and a specific
    // area of 0.25 / 0.5 = 0.5, whose logarithm is -0.693. Three cells of size 30 give 3 × 900 =
    // 2700 in total and 2700 / 30 = 90 as specific area.
    for (Case c :
         {Case{1, T::TotalArea, true, 0.5f, -1.39f}, Case{1, T::SpecificArea, true, 0.5f, -0.69f},
          Case{1, T::UpslopeElements, true, 0.5f, 0.0f}, Case{1, T::None, false, 0.5f, 1.0f},
          Case{3, T::SpecificArea, false, 30.0f, 90.0f},
          Case{3, T::TotalArea, false, 30.0f, 2700.0f},
          Case{2.345, T::UpslopeElements, false, 1.0f, 2.35f},  // just above the half
          Case{2.125, T::UpslopeElements, false, 1.0f, 2.12f},  // exact half goes to even
          Case{2.375, T::UpslopeElements, false, 1.0f, 2.38f},
          Case{0, T::UpslopeElements, true, 1.0f, 0.0f},  // never ln 0
          Case{0, T::TotalArea, false, 2.0f, 0.0f}})
        EXPECT_EQ(areaOutputValue(c.cells, c.type, c.ln, c.g), c.value)
            << c.cells << " " << static_cast<int>(c.type) << " " << c.ln;
}

// The output value as the rule states it, with the library's rounding.
float plainOutputValue(double cells, AreaOutputType type, bool ln, float gridRes) {
    // This comes before the logarithm, which has no finite value at 0. It also turns -0 and
    // negative counts into +0. NaN fails the comparison, passes on and stays NaN.
    if (cells <= 0.0) return 0.0f;
    const double g = gridRes;
    // Specific area is multiplied by g² and then divided by g. The shorter cells × g can differ in
    // the last bits, and the grid test compares bits.
    double v = type == AreaOutputType::TotalArea      ? cells * std::pow(g, 2.0)
               : type == AreaOutputType::SpecificArea ? cells * std::pow(g, 2.0) / g
                                                      : cells;
    if (ln) v = std::log(v);
    // Under the default rounding mode nearbyint takes halves to the even neighbour: 2.125 becomes
    // 212.5, then 212, then 2.12, while 2.375 becomes 237.5, then 238, then 2.38. Narrowing to
    // float comes last, so the rounding is done in double.
    return static_cast<float>(std::nearbyint(v * 100.0) / 100.0);
}

// A whole grid converted at once gives, bit for bit, each cell's value by
// the rule: halves, values whose hundredfold passes 2^52, zeros of both
// signs, negatives, NaN and infinities, in every type, with and without
// the logarithm.
TEST(FlowOutputs, ConvertedGridsHoldEachCellsValue) {
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 -3.0f,
                                 1.0f,
                                 2.125f,
                                 2.375f,
                                 2.345f,
                                 0.005f,
                                 0.015f,
                                 1e6f,
                                 1.6e7f,
                                 3e12f,
                                 1e30f,
                                 3e38f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // The fixed seed makes a failure repeatable. A value with an odd number of eighths, such as
    // 0.125, is an exact half once multiplied by 100.
    std::mt19937 gen(5);
    for (int i = 0; i < 300; ++i)
        values.push_back(static_cast<float>(gen() % 100000) / 8.0f);  // many exact halves
    // With a cell size of 1234.567, hundredfold total areas from 2^52 to
    // 2^53, where doubles are whole numbers one apart.
    for (int i = 0; i < 64; ++i) values.push_back(3e7f + static_cast<float>(gen() % 29000000));
    const int cols = static_cast<int>(values.size());
    using T = AreaOutputType;
    for (T type : {T::TotalArea, T::SpecificArea, T::UpslopeElements, T::None})
        for (bool ln : {false, true})
            for (float g : {1.0f, 0.5f, 30.0f, 0.305f, 1234.567f, 1e20f}) {
                RoutingContext ctx = routingContext(cols, 2, g);
                ctx.outputType = type;
                ctx.lnOutput = ln;
                BorderedGrid grid = BorderedGrid::withRing(cols, 2, 0.0f);
                // Both rows hold the same values, so the conversion has to treat a second row
                // exactly as the first.
                for (int r = 1; r <= 2; ++r)
                    for (int c = 1; c <= cols; ++c) grid(c, r) = values[c - 1];
                convertAreas(ctx, grid);
                for (int r = 1; r <= 2; ++r)
                    for (int c = 1; c <= cols; ++c) {
                        const double cells = values[c - 1];
                        const float want = plainOutputValue(cells, type, ln, g);
                        // The bit patterns are compared because NaN is unequal to itself as a
                        // float, while -0 and +0 are equal and would hide a wrong sign.
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(grid(c, r)),
                                  std::bit_cast<std::uint32_t>(want))
                            << cells << " type " << static_cast<int>(type) << " ln " << ln << " g "
                            << g;
                        // The single-cell function is held to the same expected bits, which ties
                        // it to the whole-grid conversion.
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(areaOutputValue(cells, type, ln, g)),
                                  std::bit_cast<std::uint32_t>(want));
                    }
            }
}

TEST(MonteCarloErrors, TableAndSamplerForSigma1) {
    // Classes run from index 1 to 161 in steps of 0.05 sigma, from -4 to 4 sigma, so index 81 is
    // the centre: -4 + 80 × 0.05 = 0.
    const ErrorTable t = buildErrorTable(1.0f);
    EXPECT_EQ(t.value[1], -4.0f);
    EXPECT_EQ(t.value[81], 0.0f);
    EXPECT_EQ(t.value[161], 4.0f);
    EXPECT_EQ(t.share[161], 1.0f);
    // A sample is one of the class values and is not interpolated. The quantile 0.5 gives -0.05,
    // the class just below the centre, and not 0.
    EXPECT_EQ(sampleError(t, 0.005), -2.6f);
    EXPECT_EQ(sampleError(t, 0.5), -0.05f);
    EXPECT_EQ(sampleError(t, 0.999), 3.05f);
    // The generator's smallest and largest values give those quantiles.
    EXPECT_DOUBLE_EQ(errorQuantile(0.0f), 0.005);
    // 0.99999994f is the largest float below 1. The quantiles thus stop at 0.005 and 0.999, and
    // for sigma 1 the errors at these ends are -2.6 and 3.05, well inside the table's ±4.
    EXPECT_DOUBLE_EQ(errorQuantile(0.99999994f), 0.999);
    // The shares are cumulative, so they may stay level from one class to the next but must not
    // fall.
    for (int i = 2; i <= 161; ++i) EXPECT_GE(t.share[i], t.share[i - 1]);
}

// With sigma 0.05 the class step is 0.0025, finer than the three decimals kept, so neighbouring
// classes cannot all be evenly spaced. The ends still fall on ±4 × 0.05 = ±0.2.
TEST(MonteCarloErrors, ClassValuesAreRoundedToThreeDecimals) {
    const ErrorTable t = buildErrorTable(0.05f);
    EXPECT_EQ(t.value[1], -0.2f);
    EXPECT_EQ(t.value[2], -0.198f);  // -0.2 + 0.0025 to three decimals, half to even
    EXPECT_EQ(t.value[161], 0.2f);
}

}  // namespace
}  // namespace kuv
