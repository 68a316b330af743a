// The flow routing run procedure: checks, the passes over the DEM, the
// routing engine driven with the tool's status texts, and the images.

#include "hydrology/run_flow_routing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "hydrology/flow_outputs.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// A number that is finite in single precision ("1e39" is not).
bool isNumber(const std::string& text) {
    const std::optional<double> v = parseNumber(text);
    return v && std::isfinite(static_cast<float>(*v));
}

float numberOr0(const std::string& text) {
    const std::optional<double> v = parseNumber(text);
    return v ? static_cast<float>(*v) : 0.0f;
}

// Clears the status label when the run ends, however it ends.
struct StatusScope {
    StatusScope() { host().setStatus("Running: Flow Algorithms"); }
    ~StatusScope() { host().clearStatus(); }
};

// The least and greatest interior value of a grid (NaN cells skipped), and
// whether any interior cell is not finite.
template <class At>
void interiorRange(int rows, int cols, At at, float& lo, float& hi, bool& notFinite) {
    lo = std::numeric_limits<float>::infinity();
    hi = -std::numeric_limits<float>::infinity();
    notFinite = false;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float v = at(c, r);
            if (v < lo) lo = v;
            if (v > hi) hi = v;
            if (!std::isfinite(v)) notFinite = true;
        }
}

// interiorRange of a ringed grid over blocks of rows on the cores, each
// block's range combined in row order; with `invert` every interior value v
// then becomes top - v (after its block's range is taken).
void interiorRangeThenInvert(BorderedGrid& grid, int rows, int cols, bool invert, float top,
                             float& lo, float& hi, bool& notFinite) {
    struct Block {
        float lo, hi;
        bool notFinite;
    };
    // Blocks of at least 4 stripCells() cells, so that a small grid goes to few
    // threads.
    const long long blocks = std::min<long long>(
        {static_cast<long long>(rows), 4LL * speed::threadCount(),
         std::max<long long>(1, static_cast<long long>(rows) * cols / (4 * stripCells()))});
    std::vector<Block> found(static_cast<std::size_t>(std::max<long long>(blocks, 0)));
    auto blockRow = [&](long long b) { return static_cast<int>(rows * b / blocks) + 1; };
    speed::forEachStrip(blocks, 1, [&](long long first, long long end) {
        for (long long b = first; b < end; ++b) {
            const int r0 = blockRow(b), r1 = blockRow(b + 1);
            Block& k = found[static_cast<std::size_t>(b)];
            interiorRange(
                r1 - r0, cols, [&](int c, int r) { return grid(c, r0 - 1 + r); }, k.lo, k.hi,
                k.notFinite);
            if (invert)
                for (int r = r0; r < r1; ++r) {
                    float* row = grid.rowPtr(r);
                    for (int c = 1; c <= cols; ++c) row[c] = top - row[c];
                }
        }
    });
    lo = std::numeric_limits<float>::infinity();
    hi = -std::numeric_limits<float>::infinity();
    notFinite = false;
    for (const Block& k : found) {
        if (k.lo < lo) lo = k.lo;
        if (k.hi > hi) hi = k.hi;
        notFinite = notFinite || k.notFinite;
    }
}

bool runActive = false;

// The status texts of one method: the text of each step of an
// accumulation (empty: none), and whether the pulls of speed mode show the
// percentage of cells done.
struct StepTexts {
    const char* begin;
    const char* cutLevels;
    const char* accumulate;
    const char* finished;
    bool percent;
};

StepTexts stepTexts(FlowAlgorithm algorithm) {
    switch (algorithm) {
        case FlowAlgorithm::FD8:
        case FlowAlgorithm::FRho8:
            return {"", "Running: FD8 (pre-processing)", "Running: FD8", "", false};
        case FlowAlgorithm::ADRA:
            return {"", "Running: ADRA (pre-processing)", "Running: ADRA",
                    "Running: ADRA (writing file)", false};
        case FlowAlgorithm::FD8Quinn:
            return {"", "Running: FD8-Quinn (pre-processing)", "Running: FD8-Quinn",
                    "Running: FD8-Quinn (writing file)", false};
        case FlowAlgorithm::DInfinity:
            return {"Running: Dinf (pre-processing)", "", "Running: Dinf",
                    "Running: Dinf (writing file)", true};
        case FlowAlgorithm::D8:
        case FlowAlgorithm::Rho8:
        case FlowAlgorithm::MonteCarlo:
            break;
    }
    return {"", "", "Running: D8", "Running: D8 (writing file)", false};
}

}  // namespace

RoutingHooks flowRoutingHooks(FlowAlgorithm algorithm, bool optimizeForMemory) {
    const StepTexts texts = stepTexts(algorithm);
    // The percentage last shown; a text equal to it is not sent again.
    auto shown = std::make_shared<long long>(-1);
    RoutingHooks hooks;
    hooks.step = [texts, shown](RoutingStep step) {
        const char* text = "";
        switch (step) {
            case RoutingStep::Begin:
                text = texts.begin;
                break;
            case RoutingStep::CutLevels:
                text = texts.cutLevels;
                break;
            case RoutingStep::Accumulate:
                text = texts.accumulate;
                *shown = -1;
                break;
            case RoutingStep::Finished:
                text = texts.finished;
                break;
        }
        if (*text != '\0') host().setStatusCaption(text);
    };
    if (texts.percent && !optimizeForMemory) {
        const std::string name = texts.accumulate;
        hooks.startCellDone = [name, shown](std::int32_t cellsDone, double cellCount) {
            const long long percent = static_cast<long long>(
                roundToDecimals(static_cast<double>(cellsDone) / cellCount * 100.0, 0));
            if (percent != *shown) {
                *shown = percent;
                host().setStatusCaption(name + " (" + std::to_string(percent) + "%)");
            }
        };
    }
    hooks.progress = [](float fraction) { host().progress(fraction); };
    return hooks;
}

std::optional<float> exponentFromText(const std::string& text) {
    if (text.empty()) return 10.0f;
    const std::optional<double> v = parseNumber(text);
    if (!v) return std::nullopt;
    // A value beyond the single-precision range is no usable number, as for
    // FD8-Quinn and mass accumulation (1e40 is refused, not taken as 100).
    float mu = static_cast<float>(*v);
    if (!std::isfinite(mu)) return std::nullopt;
    if (mu > 100.0f) mu = 100.0f;
    return mu;
}

namespace {

// The hooks of a context replaced by ones that only note each call, for
// work that runs where the host must not be called; tell() then makes the
// noted calls through the hooks that were there, in order.
class HeldHooks {
  public:
    explicit HeldHooks(RoutingContext& ctx) : ctx_(ctx), saved_(ctx.hooks) {
        RoutingHooks& h = ctx.hooks;
        if (saved_.step) h.step = [this](RoutingStep s) { note({Call::Step, s, 0, 0, 0.0, 0.0f}); };
        if (saved_.level)
            h.level = [this](int level, int levels) {
                note({Call::Level, RoutingStep::Begin, level, levels, 0.0, 0.0f});
            };
        if (saved_.startCellDone)
            h.startCellDone = [this](std::int32_t done, double count) {
                note({Call::StartCell, RoutingStep::Begin, done, 0, count, 0.0f});
            };
        if (saved_.progress)
            h.progress = [this](float f) {
                note({Call::Progress, RoutingStep::Begin, 0, 0, 0.0, f});
            };
    }
    ~HeldHooks() { restore(); }
    HeldHooks(const HeldHooks&) = delete;
    HeldHooks& operator=(const HeldHooks&) = delete;

    // The context's own hooks back.
    void restore() { ctx_.hooks = saved_; }
    void tell() const {
        for (const Noted& n : noted_) {
            switch (n.call) {
                case Call::Step:
                    saved_.step(n.step);
                    break;
                case Call::Level:
                    saved_.level(n.a, n.b);
                    break;
                case Call::StartCell:
                    saved_.startCellDone(n.a, n.count);
                    break;
                case Call::Progress:
                    saved_.progress(n.fraction);
                    break;
            }
        }
    }

  private:
    enum class Call { Step, Level, StartCell, Progress };
    struct Noted {
        Call call;
        RoutingStep step;
        std::int32_t a, b;
        double count;
        float fraction;
    };
    void note(const Noted& n) { noted_.push_back(n); }

    RoutingContext& ctx_;
    RoutingHooks saved_;
    std::vector<Noted> noted_;
};

// One run of the tool over checked options.
class FlowRun {
  public:
    FlowRun(const FlowRoutingOptions& options, const fs::path& asciiDEM,
            const ImageHeader& demHeader, RoutingContext& ctx)
        : options_(options), asciiDEM_(asciiDEM), demHeader_(demHeader), ctx_(ctx) {}

    // One pass over the DEM read for it: the pointer file when it is wanted,
    // and with `area` the area, named as dispersal area with `dispersal`
    // (the pass then routes the inverted surface).
    // The pass may take the DEM's grid for its own use.
    bool routePass(BorderedGrid& matrixB, bool area, bool dispersal) {
        dispersal_ = dispersal;
        switch (options_.algorithm) {
            case FlowAlgorithm::D8:
            case FlowAlgorithm::Rho8: {
                // The codes are kept in bytes (the pointer file is written
                // from them) and the areas made in the DEM's grid, which the
                // pass no longer reads once the pointer is made.
                const FlowAlgorithm named = options_.algorithm;
                PointerGrid codes;
                if (named == FlowAlgorithm::Rho8) {
                    ctx_.randomField =
                        drawRandomField(ctx_.totalCol, ctx_.totalRow, host().random());
                    codes = createPointerRho8Codes(ctx_, matrixB, ctx_.randomField);
                } else {
                    codes = createPointerD8Codes(ctx_, matrixB);
                }
                // The codes are let go before the area is written.
                if (!options_.pointerFile) {
                    if (!area) return true;
                    BorderedGrid areas = D8CA(ctx_, codes, std::move(matrixB));
                    codes.release();
                    return writeAreas(std::move(areas), named);
                }
                if (!area) return writePointerCodes(codes, named, {});
                // The areas are made while the pointer file is written. What
                // their hooks would tell the host is held back and told once
                // the file is in place, or dropped when it could not be
                // written, so that the host hears what it heard when the
                // steps ran in turn.
                BorderedGrid areas;
                std::exception_ptr failure;
                HeldHooks held(ctx_);
                const bool written = writePointerCodes(codes, named, [&] {
                    try {
                        areas = D8CA(ctx_, codes, std::move(matrixB));
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
                held.restore();
                if (!written) return false;
                held.tell();
                if (failure) std::rethrow_exception(failure);
                codes.release();
                return writeAreas(std::move(areas), named);
            }
            case FlowAlgorithm::FD8:
            case FlowAlgorithm::FRho8: {
                const FlowAlgorithm named = options_.algorithm;
                if (named == FlowAlgorithm::FRho8)
                    ctx_.randomField =
                        drawRandomField(ctx_.totalCol, ctx_.totalRow, host().random());
                else
                    ctx_.randomField.release();  // r = 0 everywhere
                if (options_.pointerFile &&
                    !writeFlowImage(named == FlowAlgorithm::FRho8
                                        ? createFRho8Pointer(ctx_, matrixB, ctx_.randomField)
                                        : createPointer(ctx_, matrixB),
                                    pointerSuffix(named)))
                    return false;
                if (!area) return true;
                BorderedGrid matrixCatchArea = catchArea(ctx_, matrixB);
                host().setStatusCaption("Running: FD8 (writing file)");
                return writeAreas(std::move(matrixCatchArea), named);
            }
            case FlowAlgorithm::ADRA:
            case FlowAlgorithm::FD8Quinn: {
                if (options_.pointerFile && !writeFlowImage(createPointer(ctx_, matrixB),
                                                            pointerSuffix(options_.algorithm)))
                    return false;
                if (!area) return true;
                return options_.algorithm == FlowAlgorithm::ADRA
                           ? catchArea_ADRA(ctx_, matrixB, asciiDEM_, demHeader_,
                                            options_.pointerFile)
                           : catchArea_Quinn(ctx_, matrixB, asciiDEM_, demHeader_,
                                             options_.pointerFile);
            }
            case FlowAlgorithm::DInfinity: {
                BorderedGrid matrixFlow = createDinfPointer(ctx_, matrixB);
                if (!writePointerCopy(matrixFlow, FlowAlgorithm::DInfinity)) return false;
                return !area || writeAreas(DinfCA(ctx_, matrixFlow), FlowAlgorithm::DInfinity);
            }
            case FlowAlgorithm::MonteCarlo:
                break;
        }
        return true;
    }

    // The Monte Carlo pass over the DEM held (row, column).
    bool monteCarloPass(const LegacyGrid<float>& dem, bool dispersal) {
        dispersal_ = dispersal;
        std::optional<LegacyGrid<float>> area = randField(
            ctx_, dem, host().random(),
            [&](const BorderedGrid& p) { return writePointerCopy(p, FlowAlgorithm::D8); });
        if (!area) return false;
        for (int r = 1; r <= ctx_.totalRow; ++r)
            for (int c = 1; c <= ctx_.totalCol; ++c)
                (*area)(r, c) = areaOutputValue(static_cast<double>((*area)(r, c)), ctx_.outputType,
                                                ctx_.lnOutput, ctx_.gridRes);
        fs::path out = flowOutputPath(
            asciiDEM_, areaSuffix(FlowAlgorithm::MonteCarlo, ctx_.outputType, dispersal_));
        return writeLegacyImage<float>(templ(), *area, out, 1, ctx_.totalRow, 1, ctx_.totalCol,
                                       "float");
    }

  private:
    // Every image takes the lines of the DEM's header as read with the DEM.
    HeaderTemplate templ() const { return {asciiDEM_, demHeader_}; }
    // Writes a block-mode image under the working directory, DEM base name
    // and suffix.
    bool writeFlowImage(BorderedGrid&& grid, const std::string& suffix) {
        fs::path out = flowOutputPath(asciiDEM_, suffix);
        return writeImage(templ(), std::move(grid), out, 1, ctx_.totalRow, 1, ctx_.totalCol,
                          "float");
    }
    // The pointer file of a grid the pass goes on using, when it is wanted.
    bool writePointerCopy(const BorderedGrid& matrixFlow, FlowAlgorithm named) {
        if (!options_.pointerFile) return true;
        BorderedGrid copy = matrixFlow;
        return writeFlowImage(std::move(copy), pointerSuffix(named));
    }
    // The pointer file of byte codes: each row's codes as single-precision
    // values, the bits of the single-precision pointer grid, written as they
    // are made.
    // `alongside` runs while the file is written (writeImageRows).
    bool writePointerCodes(const PointerGrid& codes, FlowAlgorithm named,
                           const std::function<void()>& alongside) {
        fs::path out = flowOutputPath(asciiDEM_, pointerSuffix(named));
        std::vector<float> row(static_cast<std::size_t>(std::max(ctx_.totalCol, 0)));
        return writeImageRows(
            templ(), out, ctx_.totalRow, ctx_.totalCol,
            [&](int r) {
                const std::uint8_t* from = codes.rowPtr(r + 1) + 1;
                for (std::size_t c = 0; c < row.size(); ++c) row[c] = static_cast<float>(from[c]);
                return row.data();
            },
            "float", alongside);
    }
    // Converts the areas of a pass and writes them under the pass's name.
    bool writeAreas(BorderedGrid&& area, FlowAlgorithm named) {
        convertAreas(ctx_, area);
        return writeFlowImage(std::move(area), areaSuffix(named, ctx_.outputType, dispersal_));
    }

    const FlowRoutingOptions& options_;
    const fs::path& asciiDEM_;
    const ImageHeader& demHeader_;
    RoutingContext& ctx_;
    bool dispersal_ = false;
};

}  // namespace

namespace {

// The refusals of a run, all before anything is written: the DEM, the
// outputs asked for, the number boxes the method reads (into `ctx`, read
// once) and the DEM's header. False after the message.
bool acceptEntries(const FlowRoutingOptions& options, const fs::path& asciiDEM, RoutingContext& ctx,
                   ImageHeader& header) {
    const bool checkCA = options.catchmentArea;
    const bool chkDA = options.dispersalArea;
    const FlowAlgorithm alg = options.algorithm;
    if (!fileExists(asciiDEM)) {
        showDemMissing();
        return false;
    }
    const bool areaWanted = checkCA || chkDA;
    if (areaWanted && options.outputType == AreaOutputType::None)
        return refuse(kTitleError, flowtext::kNoOutputType);
    if (alg == FlowAlgorithm::ADRA && chkDA) return refuse(kTitleWarning, flowtext::kAdraDispersal);
    if (alg == FlowAlgorithm::FD8Quinn && chkDA)
        return refuse(kTitleWarning, flowtext::kQuinnDispersal);
    if (!chkDA && !options.pointerFile && !checkCA)
        return refuse(kTitleErrorLowerHas, flowtext::kNoOutput);
    if (alg == FlowAlgorithm::MonteCarlo && options.rmsErrorText.empty())
        return refuse(kTitleErrorLowerHas, flowtext::kNoRmsError);

    // The parameters of the selected method, read once; the number boxes it
    // will read are checked before anything is written.
    ctx.optimizeForMemory = options.optimizeForMemory;
    ctx.outputType = options.outputType;
    ctx.lnOutput = options.lnOutput;
    ctx.hooks = flowRoutingHooks(alg, options.optimizeForMemory);
    if (alg == FlowAlgorithm::MonteCarlo) {
        const std::optional<double> sigma = parseNumber(options.rmsErrorText);
        if (!sigma || !(static_cast<float>(*sigma) > 0.0f) ||
            !std::isfinite(static_cast<float>(*sigma)))
            return refuse(kTitleErrorLowerHas, flowtext::kBadRmsError);
        ctx.rmsError = static_cast<float>(*sigma);
    }
    if (alg == FlowAlgorithm::FD8 || alg == FlowAlgorithm::FRho8) {
        const std::optional<float> mu = exponentFromText(options.exponentText);
        if (areaWanted && !mu) return refuse(kTitleErrorLowerHas, flowtext::kBadExponent);
        ctx.pVal = mu.value_or(10.0f);
    }
    if (alg == FlowAlgorithm::FD8Quinn) {
        if (areaWanted && !isNumber(options.exponentText))
            return refuse(kTitleErrorLowerHas, flowtext::kBadExponent);
        if (areaWanted && !isNumber(options.channelThresholdText))
            return refuse(kTitleErrorLowerHas, flowtext::kBadThreshold);
        ctx.pVal = numberOr0(options.exponentText);
        if (ctx.pVal > 100.0f) ctx.pVal = 100.0f;
        ctx.CIT = numberOr0(options.channelThresholdText);
    }
    if (alg == FlowAlgorithm::ADRA) {
        if (areaWanted && (!isNumber(options.lowerBoundText) || !isNumber(options.upperBoundText)))
            return refuse(kTitleErrorLowerHas, flowtext::kBadBounds);
        ctx.LB = numberOr0(options.lowerBoundText);
        ctx.UB = numberOr0(options.upperBoundText);
        ctx.sigmoidTransition = options.sigmoidTransition;
        ctx.createStreams = options.createStreamsFile;
    }
    if (!readInputHeader(asciiDEM, header)) return false;
    return !refuseCellSize(header);
}

// The passes over the DEM: one for catchment or dispersal area (or the
// pointer alone), two when both areas are asked for.
bool routePasses(FlowRoutingOptions& options, const fs::path& asciiDEM, RoutingContext& ctx,
                 const ImageHeader& header) {
    // The area boxes as the passes set them: a catchment pass sees checkCA
    // set and chkDA clear, a dispersal pass both set.
    bool& checkCA = options.catchmentArea;
    bool& chkDA = options.dispersalArea;
    const FlowAlgorithm alg = options.algorithm;
    ctx.totalCol = header.cols;
    ctx.totalRow = header.rows;
    ctx.gridRes = header.gridRes;
    const int totalCol = ctx.totalCol, totalRow = ctx.totalRow;
    const float headerMax = header.max;
    const double unitFactor = options.unitFactor;
    const int passes = checkCA && chkDA ? 2 : 1;

    // The surfaces the passes route must stay below the ring: the DEM for a
    // catchment pass (and for the pointer alone), (header maximum - z) for a
    // dispersal pass (a header maximum that is not finite reaches it too).
    auto reachesRing = [&](float lo, float hi) {
        return ((passes == 2 || !chkDA) && hi >= kRingValue) ||
               (chkDA && !(std::isfinite(headerMax) && headerMax - lo < kRingValue));
    };
    // The area boxes as each pass leaves them: a dispersal-only run routes
    // the inverted surface under the dispersal names; a run with both areas
    // routes the DEM under the catchment names first, then the inverted
    // surface under the dispersal names.
    auto setPassBoxes = [&](int pass) {
        if (passes == 1 && chkDA) {
            checkCA = true;
        } else if (passes == 2 && pass == 1) {
            chkDA = false;
        } else if (pass == 2) {
            checkCA = true;
            chkDA = true;
        }
    };

    // Each pass makes its DEM grid from the header: a data file that does
    // not hold its cells is refused before any is made.
    if (!checkDataFile(asciiDEM, header)) return false;
    FlowRun run(options, asciiDEM, header, ctx);
    try {
        for (int pass = 1; pass <= passes; ++pass) {
            const bool invert = (passes == 1 && chkDA) || pass == 2;
            float lo = 0.0f, hi = 0.0f;
            bool notFinite = false;
            if (alg == FlowAlgorithm::MonteCarlo) {
                // The hidden option holds its DEM by (row, column) and inverts
                // it in that layout.
                LegacyGrid<float> dem(totalRow, totalCol);
                if (!readLegacyImage<float>(asciiDEM, dem, kRingValue, unitFactor, totalRow,
                                            totalCol))
                    return false;
                interiorRange(
                    totalRow, totalCol, [&](int c, int r) { return dem(r, c); }, lo, hi, notFinite);
                if (pass == 1 && (notFinite || reachesRing(lo, hi))) return showRingReached();
                if (invert)
                    for (int r = 1; r <= totalRow; ++r)
                        for (int c = 1; c <= totalCol; ++c) dem(r, c) = headerMax - dem(r, c);
                setPassBoxes(pass);
                if (!run.monteCarloPass(dem, chkDA)) return false;
                continue;
            }
            // The read sets every cell (the interior, then the ring).
            BorderedGrid matrixB = BorderedGrid::withRingUnset(totalCol, totalRow);
            if (!readImage(asciiDEM, matrixB, 0, totalRow + 1, 0, totalCol + 1, totalCol,
                           kRingValue, unitFactor))
                return false;
            interiorRangeThenInvert(matrixB, totalRow, totalCol, invert, headerMax, lo, hi,
                                    notFinite);
            if (pass == 1 && (notFinite || reachesRing(lo, hi))) return showRingReached();
            setPassBoxes(pass);
            if (!run.routePass(matrixB, checkCA, chkDA)) return false;
        }
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return false;
    }
    return true;
}

}  // namespace

bool runFlowRouting(FlowRoutingOptions& options, const std::function<void()>& onAccepted) {
    // A run lets the interface repaint; a second run cannot start meanwhile.
    RunGuard guard(runActive);
    if (!guard.entered()) return false;
    const fs::path asciiDEM = resolveName(options.demName, ".dep");
    RoutingContext ctx;
    ImageHeader header;
    if (!acceptEntries(options, asciiDEM, ctx, header)) return false;

    if (onAccepted) onAccepted();
    StatusScope status;
    host().processEvents();
    // A run that fails after its first image puts back what it replaced.
    RunOutputs outputs;
    if (!routePasses(options, asciiDEM, ctx, header)) return false;
    outputs.keep();
    return true;
}

}  // namespace kuv
