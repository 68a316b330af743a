// The flow routing run procedure and the routing procedures that write the
// pointer and area images.

#include "hydrology/flow_routing.h"

#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <optional>

#include "host/host.h"
#include "hydrology/flow_outputs.h"
#include "hydrology/monte_carlo_errors.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/number_text.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

void refuse(const char* title, const char* text) {
    host().message(MessageIcon::Exclamation, title, text);
}

bool isNumber(const std::string& text) {
    return parseNumber(text).has_value();
}

// Clears the status label when the run ends, however it ends.
struct StatusScope {
    StatusScope() { host().setStatus("Running: Flow Algorithms"); }
    ~StatusScope() { host().clearStatus(); }
};

// The least and greatest interior value of a grid (NaN cells skipped).
template <class At>
void interiorRange(int rows, int cols, At at, float& lo, float& hi) {
    // Starting from the infinities lets the first number replace both bounds. A grid holding only
    // NaN keeps lo at plus and hi at minus infinity, which no upper-limit test on them can trip.
    lo = std::numeric_limits<float>::infinity();
    hi = -std::numeric_limits<float>::infinity();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // The accessor takes column first, then row; callers wrap grids indexed the other way
            // round in a lambda that swaps the two.
            const float v = at(c, r);
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
}

// Shared by all FlowRouting objects, since a second run would come from a new object started by an
// event handled during the first.
bool runActive = false;

}  // namespace

// The two area boxes are copied back because the passes change them: a dispersal-only run that
// reaches its pass returns with both set.
bool runFlowRouting(FlowRoutingOptions& options, const std::function<void()>& onAccepted) {
    FlowRouting run(options);
    const bool ok = run.doYourThing(onAccepted);
    options.catchmentArea = run.checkCA;
    options.dispersalArea = run.chkDA;
    return ok;
}

// Empty text means 10, and anything above 100 is cut to 100, so "250" gives 100. The cut comes
// before the finite test, so a positive infinity is accepted as 100, while NaN and minus infinity
// are refused. Text that does not parse leaves mu untouched.
bool FlowRouting::exponentFromText(float& mu) const {
    if (options.exponentText.empty()) {
        mu = 10.0f;
        return true;
    }
    const std::optional<double> v = parseNumber(options.exponentText);
    if (!v) return false;
    mu = static_cast<float>(*v);
    if (mu > 100.0f) mu = 100.0f;
    // A value beyond the single-precision range below zero weighs no slope.
    return std::isfinite(mu);
}

// Works in three stages: check the settings, read the header, then run one or two passes over the
// DEM. Nothing is written and onAccepted is not called until the first two stages have succeeded.
// False can still come after onAccepted, when a pass fails or memory runs out.
bool FlowRouting::doYourThing(const std::function<void()>& onAccepted) {
    // A run lets the interface repaint; a second run cannot start meanwhile.
    if (runActive) return false;
    // The flag is set only after the test above, and Release is built only then, so a call turned
    // away there cannot clear the flag of the run in progress. The destructor clears it on every
    // later return and when an exception unwinds.
    runActive = true;
    struct Release {
        ~Release() { runActive = false; }
    } release;

    const FlowAlgorithm alg = options.algorithm;
    const fs::path asciiDEM = resolveName(options.demName, ".dep");
    if (!fileExists(asciiDEM)) {
        refuse(flowtext::kErrorTitle, flowtext::kNoDem);
        return false;
    }
    const bool areaWanted = checkCA || chkDA;
    if (areaWanted && options.outputType == AreaOutputType::None) {
        refuse(flowtext::kErrorTitle, flowtext::kNoOutputType);
        return false;
    }
    if (alg == FlowAlgorithm::ADRA && chkDA) {
        refuse(flowtext::kWarningTitle, flowtext::kAdraDispersal);
        return false;
    }
    if (alg == FlowAlgorithm::FD8Quinn && chkDA) {
        refuse(flowtext::kWarningTitle, flowtext::kQuinnDispersal);
        return false;
    }
    if (!chkDA && !options.pointerFile && !checkCA) {
        refuse(flowtext::kErrorTitleLower, flowtext::kNoOutput);
        return false;
    }
    if (alg == FlowAlgorithm::MonteCarlo && options.rmsErrorText.empty()) {
        refuse(flowtext::kErrorTitleLower, flowtext::kNoRmsError);
        return false;
    }
    // The number boxes the selected method will read, before anything is
    // written.
    if (alg == FlowAlgorithm::MonteCarlo) {
        const std::optional<double> sigma = parseNumber(options.rmsErrorText);
        // The test is made on the float, as randField uses it: a tiny double such as 1e-60 becomes
        // zero and is refused. Writing it as a negated "greater than" also refuses NaN.
        if (!sigma || !(static_cast<float>(*sigma) > 0.0f) ||
            !std::isfinite(static_cast<float>(*sigma))) {
            refuse(flowtext::kErrorTitleLower, flowtext::kBadRmsError);
            return false;
        }
    }
    // These boxes matter only to the area calculations, so a run that wants just a pointer file is
    // not stopped by them. The value put in mu is dropped here; catchArea reads the text again.
    if (areaWanted) {
        float mu = 0.0f;
        if ((alg == FlowAlgorithm::FD8 || alg == FlowAlgorithm::FRho8) && !exponentFromText(mu)) {
            refuse(flowtext::kErrorTitleLower, flowtext::kBadExponent);
            return false;
        }
        if (alg == FlowAlgorithm::FD8Quinn) {
            if (!isNumber(options.exponentText)) {
                refuse(flowtext::kErrorTitleLower, flowtext::kBadExponent);
                return false;
            }
            if (!isNumber(options.channelThresholdText)) {
                refuse(flowtext::kErrorTitleLower, flowtext::kBadThreshold);
                return false;
            }
        }
        if (alg == FlowAlgorithm::ADRA &&
            (!isNumber(options.lowerBoundText) || !isNumber(options.upperBoundText))) {
            refuse(flowtext::kErrorTitleLower, flowtext::kBadBounds);
            return false;
        }
    }
    ImageHeader header;
    if (!readHeader(asciiDEM, header)) {
        host().message(MessageIcon::None, flowtext::kErrorTitle, flowtext::kNotRead);
        return false;
    }
    // The negated comparison catches a NaN cell size together with zero and negative ones.
    if (!(header.gridRes > 0.0f) || !std::isfinite(header.gridRes)) {
        refuse(flowtext::kErrorTitle, flowtext::kBadCellSize);
        return false;
    }

    // An empty std::function throws when called, hence the test. From here on the run counts as
    // accepted, so checks that need no grid belong above this line.
    if (onAccepted) onAccepted();
    StatusScope status;
    host().processEvents();

    totalCol = header.cols;
    totalRow = header.rows;
    gridRes = header.gridRes;
    const float headerMax = header.max;
    const double unitFactor = options.unitFactor;
    // Two passes are needed only when both areas are wanted, because each area is routed over its
    // own surface.
    const int passes = checkCA && chkDA ? 2 : 1;

    // The surfaces the passes route must stay below the ring: the DEM for a
    // catchment pass (and for the pointer alone), (header maximum - z) for a
    // dispersal pass.
    auto reachesRing = [&](float lo, float hi) {
        // The highest cell of the inverted surface comes from the lowest cell of the DEM, so that
        // side tests lo. With a header maximum of 500 and a lowest cell of 20, the inverted
        // surface peaks at 480.
        return ((passes == 2 || !chkDA) && hi >= kFlowRing) ||
               (chkDA && headerMax - lo >= kFlowRing);
    };
    // The area boxes as each pass leaves them: a dispersal-only run routes
    // the inverted surface under the dispersal names; a run with both areas
    // routes the DEM under the catchment names first, then the inverted
    // surface under the dispersal names.
    auto setPassBoxes = [&](int pass) {
        // routePass computes an area on checkCA, while chkDA picks the dispersal code for the file
        // name. A dispersal pass therefore needs both set, and the catchment pass of a double run
        // needs chkDA off.
        if (passes == 1 && chkDA) {
            checkCA = true;
        } else if (passes == 2 && pass == 1) {
            chkDA = false;
        } else if (pass == 2) {
            checkCA = true;
            chkDA = true;
        }
    };

    try {
        for (int pass = 1; pass <= passes; ++pass) {
            // The DEM is read afresh in each pass, so the second pass inverts original heights and
            // not a grid the first one has worked on.
            const bool invert = (passes == 1 && chkDA) || pass == 2;
            float lo = 0.0f, hi = 0.0f;
            if (alg == FlowAlgorithm::MonteCarlo) {
                // The hidden option holds its DEM by (row, column) and inverts
                // it in that layout.
                LegacyGrid<float> dem(totalRow, totalCol);
                if (!readLegacyImage<float>(asciiDEM, dem, kFlowRing, unitFactor, totalRow,
                                            totalCol))
                    return false;
                interiorRange(
                    totalRow, totalCol, [&](int c, int r) { return dem(r, c); }, lo, hi);
                // Both surfaces are tested in the first pass, before any output. The test must
                // come before setPassBoxes, which clears chkDA in the first of two passes and
                // would switch off the dispersal half of the test.
                if (pass == 1 && reachesRing(lo, hi)) {
                    refuse(flowtext::kErrorTitle, flowtext::kRingReached);
                    return false;
                }
                if (invert)
                    for (int r = 1; r <= totalRow; ++r)
                        for (int c = 1; c <= totalCol; ++c) dem(r, c) = headerMax - dem(r, c);
                setPassBoxes(pass);
                LegacyGrid<float> area(totalRow, totalCol);
                if (!randField(asciiDEM, dem, area)) return false;
                continue;
            }
            BorderedGrid matrixB = BorderedGrid::withRing(totalCol, totalRow);
            if (!readImage(asciiDEM, matrixB, 0, totalRow + 1, 0, totalCol + 1, totalCol, kFlowRing,
                           unitFactor))
                return false;
            interiorRange(
                totalRow, totalCol, [&](int c, int r) { return matrixB(c, r); }, lo, hi);
            if (pass == 1 && reachesRing(lo, hi)) {
                refuse(flowtext::kErrorTitle, flowtext::kRingReached);
                return false;
            }
            // Only interior cells are turned over; the ring stays as the read left it. With a
            // header maximum of 500, heights 480 and 300 become 20 and 200, so the higher cell is
            // now the lower one and flow runs the opposite way.
            if (invert) {
                for (int r = 1; r <= totalRow; ++r) {
                    float* row = matrixB.rowPtr(r);
                    for (int c = 1; c <= totalCol; ++c) row[c] = headerMax - row[c];
                }
            }
            setPassBoxes(pass);
            if (!routePass(matrixB, asciiDEM)) return false;
        }
    } catch (const std::bad_alloc&) {
        // By the time this handler runs, unwinding has destroyed the grids of the failed pass, so
        // their memory is free again for the message. Output from an earlier pass is not removed.
        refuse(flowtext::kErrorTitle, flowtext::kNoMemory);
        return false;
    }
    return true;
}

// Routes one surface, which the caller has already inverted for a dispersal pass, and stops at the
// first step that fails. The area boxes must have been set by setPassBoxes. Monte Carlo runs go
// through randField instead and do not reach this switch.
bool FlowRouting::routePass(BorderedGrid& matrixB, const fs::path& asciiDEM) {
    switch (options.algorithm) {
        case FlowAlgorithm::D8: {
            // The pointer grid is built even when no pointer file is wanted, because D8CA
            // accumulates along it.
            BorderedGrid matrixFlow;
            if (!createPointerD8(matrixB, asciiDEM, matrixFlow)) return false;
            if (checkCA) return D8CA(asciiDEM, matrixFlow);
            return true;
        }
        case FlowAlgorithm::FD8:
        case FlowAlgorithm::FRho8: {
            // The field is drawn anew in each pass, before both the pointer and the area step. For
            // FD8 any earlier field is dropped.
            if (options.algorithm == FlowAlgorithm::FRho8)
                drawRandomField();
            else
                randomField.release();  // r = 0 everywhere
            // Here the pointer grid serves the file alone: catchArea works from matrixB itself. It
            // can be skipped when no file is wanted, and its block ends before the area grid is
            // allocated.
            if (options.pointerFile) {
                BorderedGrid matrixFlow;
                const bool ok = options.algorithm == FlowAlgorithm::FRho8
                                    ? createFRho8Pointer(matrixB, matrixFlow, asciiDEM, randomField)
                                    : createPointer(matrixB, matrixFlow, asciiDEM);
                if (!ok) return false;
            }
            if (checkCA) {
                BorderedGrid matrixCatchArea;
                return catchArea(matrixB, matrixCatchArea, asciiDEM);
            }
            return true;
        }
        case FlowAlgorithm::ADRA:
        case FlowAlgorithm::FD8Quinn: {
            if (options.pointerFile) {
                BorderedGrid matrixFlow;
                if (!createPointer(matrixB, matrixFlow, asciiDEM)) return false;
            }
            if (checkCA) {
                BorderedGrid channels = BorderedGrid::withRing(totalCol, totalRow);
                BorderedGrid matrixCatchArea = BorderedGrid::withRing(totalCol, totalRow);
                return options.algorithm == FlowAlgorithm::ADRA
                           ? catchArea_ADRA(matrixB, matrixCatchArea, asciiDEM, channels)
                           : catchArea_Quinn(matrixB, matrixCatchArea, asciiDEM, channels);
            }
            return true;
        }
        case FlowAlgorithm::Rho8: {
            drawRandomField();
            BorderedGrid matrixFlow;
            if (!createPointerRho8(matrixB, randomField, asciiDEM, matrixFlow)) return false;
            // After setPassBoxes, chkDA is never set without checkCA, so this comes to the same
            // condition as in the D8 case.
            if (chkDA || checkCA) return D8CA(asciiDEM, matrixFlow);
            return true;
        }
        case FlowAlgorithm::DInfinity:
            return createDinfPointer(matrixB, asciiDEM);
        case FlowAlgorithm::MonteCarlo:
            break;
    }
    return true;
}

// Takes the grid over, so a caller that still needs its contents must pass a copy. The bounds
// 1..totalRow and 1..totalCol keep the ring out of the file.
bool FlowRouting::writeFlowImage(const fs::path& asciiDEM, BorderedGrid&& grid,
                                 const std::string& suffix) {
    fs::path out = flowOutputPath(asciiDEM, suffix);
    return writeImage(asciiDEM, std::move(grid), out, 1, totalRow, 1, totalCol, "float");
}

// Converts in place, so it must run exactly once and only after accumulation has finished: a
// second call would convert values that are already converted. The ring cells are left alone.
void FlowRouting::convertAreas(BorderedGrid& matrixCatchArea) const {
    for (int r = 1; r <= totalRow; ++r) {
        float* row = matrixCatchArea.rowPtr(r);
        for (int c = 1; c <= totalCol; ++c)
            row[c] = areaOutputValue(static_cast<double>(row[c]), options.outputType,
                                     options.lnOutput, gridRes);
    }
}

// Always fills matrixFlow for the caller, whether or not a file is written. The write consumes its
// grid, so it gets a copy and the original stays whole for D8CA.
bool FlowRouting::createPointerD8(const BorderedGrid& matrixB, const fs::path& asciiDEM,
                                  BorderedGrid& matrixFlow) {
    d8PointerSweep(matrixB, matrixFlow);
    if (!options.pointerFile) return true;
    BorderedGrid copy = matrixFlow;
    return writeFlowImage(asciiDEM, std::move(copy), pointerSuffix(FlowAlgorithm::D8));
}

bool FlowRouting::createPointerRho8(const BorderedGrid& matrixB, const Grid<float>& field,
                                    const fs::path& asciiDEM, BorderedGrid& matrixFlow) {
    rho8PointerSweep(matrixB, field, matrixFlow);
    if (!options.pointerFile) return true;
    BorderedGrid copy = matrixFlow;
    return writeFlowImage(asciiDEM, std::move(copy), pointerSuffix(FlowAlgorithm::Rho8));
}

// Accumulates along the pointers, then the method decides what becomes of the result. D8 and Rho8
// convert and write it, while Monte Carlo keeps it in memory for randField to sum.
bool FlowRouting::D8CA(const fs::path& asciiDEM, const BorderedGrid& matrixFlow) {
    BorderedGrid matrixCatchArea;
    d8Accumulate(matrixFlow, matrixCatchArea);
    // The areas are handed over unconverted, because randField averages them first and converts
    // the mean. The move replaces whatever d8RawArea held.
    if (options.algorithm == FlowAlgorithm::MonteCarlo) {
        d8RawArea = std::move(matrixCatchArea);
        return true;
    }
    if (options.algorithm != FlowAlgorithm::D8 && options.algorithm != FlowAlgorithm::Rho8)
        return true;
    convertAreas(matrixCatchArea);
    return writeFlowImage(asciiDEM, std::move(matrixCatchArea),
                          areaSuffix(options.algorithm, options.outputType, chkDA));
}

// The three methods that come here share one mask sweep and differ only in the file name. The grid
// is moved into the write, so matrixFlow must not be used by the caller afterwards.
bool FlowRouting::createPointer(const BorderedGrid& matrixB, BorderedGrid& matrixFlow,
                                const fs::path& asciiDEM) {
    fd8MaskSweep(matrixB, matrixFlow);
    const FlowAlgorithm named = options.algorithm == FlowAlgorithm::FD8 ? FlowAlgorithm::FD8
                                : options.algorithm == FlowAlgorithm::FD8Quinn
                                    ? FlowAlgorithm::FD8Quinn
                                    : FlowAlgorithm::ADRA;
    return writeFlowImage(asciiDEM, std::move(matrixFlow), pointerSuffix(named));
}

// The random field is accepted but not read, since it changes the size of a diagonal slope and not
// its sign. With r = 0.5 the distance is sqrt(1.5), about 1.22 cells instead of 1.41, and a lower
// neighbour is still lower.
bool FlowRouting::createFRho8Pointer(const BorderedGrid& matrixB, BorderedGrid& matrixFlow,
                                     const fs::path& asciiDEM, const Grid<float>&) {
    fd8MaskSweep(matrixB, matrixFlow);
    return writeFlowImage(asciiDEM, std::move(matrixFlow), pointerSuffix(FlowAlgorithm::FRho8));
}

// Serves both FD8 and FRho8, reading the heights directly and not a pointer grid. The order is
// accumulate, convert, write; the raw areas are gone once convertAreas has run.
bool FlowRouting::catchArea(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                            const fs::path& asciiDEM) {
    float mu = 10.0f;
    if (!exponentFromText(mu)) {
        refuse(flowtext::kErrorTitleLower, flowtext::kBadExponent);
        return false;
    }
    fd8Accumulate(matrixB, matrixCatchArea, mu);
    host().setStatusCaption("Running: FD8 (writing file)");
    convertAreas(matrixCatchArea);
    const FlowAlgorithm named =
        options.algorithm == FlowAlgorithm::FRho8 ? FlowAlgorithm::FRho8 : FlowAlgorithm::FD8;
    return writeFlowImage(asciiDEM, std::move(matrixCatchArea),
                          areaSuffix(named, options.outputType, chkDA));
}

// Unlike the mask pointers, this grid is needed after the write, because DinfCA accumulates along
// it. The file therefore gets a copy, and a failed write ends the pass before any area is
// computed.
bool FlowRouting::createDinfPointer(const BorderedGrid& matrixB, const fs::path& asciimatrixB) {
    BorderedGrid matrixFlow;
    dinfPointerSweep(matrixB, matrixFlow);
    if (options.pointerFile) {
        BorderedGrid copy = matrixFlow;
        if (!writeFlowImage(asciimatrixB, std::move(copy), pointerSuffix(FlowAlgorithm::DInfinity)))
            return false;
    }
    if (checkCA) return DinfCA(asciimatrixB, matrixFlow);
    return true;
}

bool FlowRouting::DinfCA(const fs::path& asciiDEM, const BorderedGrid& matrixFlow) {
    BorderedGrid matrixCatchArea;
    dinfAccumulate(matrixFlow, matrixCatchArea);
    convertAreas(matrixCatchArea);
    return writeFlowImage(asciiDEM, std::move(matrixCatchArea),
                          areaSuffix(FlowAlgorithm::DInfinity, options.outputType, chkDA));
}

// Adds a random error to every height, routes the result by D8 and sums the raw areas, a hundred
// times over, then writes the mean. Both legacy grids are indexed (row, column), while the D8
// steps use bordered grids.
bool FlowRouting::randField(const fs::path& asciiDEM, const LegacyGrid<float>& matrixB,
                            LegacyGrid<float>& matrixCatchArea) {
    const std::optional<double> sigmaText = parseNumber(options.rmsErrorText);
    // Text that does not parse becomes zero, so the single test below refuses it along with
    // negative, NaN and infinite values before the table is built.
    const float sigma = sigmaText ? static_cast<float>(*sigmaText) : 0.0f;
    if (!(sigma > 0.0f) || !std::isfinite(sigma)) {
        refuse(flowtext::kErrorTitleLower, flowtext::kBadRmsError);
        return false;
    }
    const ErrorTable table = buildErrorTable(sigma);
    // The ring value is filled in once. The loop overwrites interior cells only, so the ring
    // survives from one realisation to the next.
    BorderedGrid perturbedDEM = BorderedGrid::withRing(totalCol, totalRow, kFlowRing);
    std::vector<float> areaSum(
        static_cast<std::size_t>(totalRow) * static_cast<std::size_t>(totalCol), 0.0f);
    // The host's generator was seeded once for the run; every realisation
    // goes on drawing from it. The realisations are counted apart from
    // loopNum, which the memory mode of D8CA uses as its level counter.
    for (int realisation = 1; realisation < 101; ++realisation) {
        loopNum = realisation;
        for (int r = 1; r <= totalRow; ++r) {
            float* row = perturbedDEM.rowPtr(r);
            for (int c = 1; c <= totalCol; ++c) {
                // Each cell takes one draw, in row order. Changing the loop order or adding a draw
                // would shift which random number each cell gets, and so change the result for a
                // given seed.
                const float e = sampleError(table, errorQuantile(host().rnd()));
                const float z = matrixB(r, c) + e;
                // Rounding to three decimals can create ties: 5.0001 and 5.0004 both become 5.000,
                // and then neither cell is lower than the other.
                row[c] = static_cast<float>(roundToDecimals(static_cast<double>(z), 3));
            }
        }
        BorderedGrid matrixFlow;
        if (!createPointerD8(perturbedDEM, asciiDEM, matrixFlow)) return false;
        if (!D8CA(asciiDEM, matrixFlow)) return false;
        // The sums lie row by row without a ring, so this loop and the averaging loop must visit
        // the cells in the same order for i to match.
        std::size_t i = 0;
        for (int r = 1; r <= totalRow; ++r) {
            const float* row = d8RawArea.rowPtr(r);
            for (int c = 1; c <= totalCol; ++c) areaSum[i++] += row[c];
        }
        // Freed here so that the raw areas of one realisation are not still held while the next
        // one is accumulated.
        d8RawArea.release();
    }
    loopNum = 101;
    std::size_t i = 0;
    for (int r = 1; r <= totalRow; ++r)
        for (int c = 1; c <= totalCol; ++c) {
            // The divisor must match the number of realisations, 1 to 100. The mean is taken
            // before conversion because a logarithm would not average alike: areas 1 and 100 have
            // the mean 50.5, whose natural log is 3.92, while the mean of their logs is 2.30.
            const float m = areaSum[i++] / 100.0f;
            matrixCatchArea(r, c) = areaOutputValue(static_cast<double>(m), options.outputType,
                                                    options.lnOutput, gridRes);
        }
    // chkDA, as setPassBoxes left it, decides whether the name carries a catchment or a dispersal
    // code.
    fs::path out =
        flowOutputPath(asciiDEM, areaSuffix(FlowAlgorithm::MonteCarlo, options.outputType, chkDA));
    return writeLegacyImage<float>(asciiDEM, matrixCatchArea, out, 1, totalRow, 1, totalCol,
                                   "float");
}

}  // namespace kuv
