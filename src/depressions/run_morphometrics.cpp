#include "depressions/run_morphometrics.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <system_error>

#include "depressions/depression_bottoms.h"
#include "depressions/depression_info.h"
#include "depressions/depression_levels.h"
#include "depressions/depression_measures.h"
#include "depressions/depression_names.h"
#include "depressions/depression_nesting.h"
#include "depressions/depression_watersheds.h"
#include "depressions/glyph_pointer.h"
#include "depressions/pit_fill.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"
#include "raster/run_outputs.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace velm {

namespace {

ScopedFreeSpace::Query& freeSpaceQuery() {
    static ScopedFreeSpace::Query query;
    return query;
}

}  // namespace

fs::space_info freeSpace(const fs::path& folder) {
    if (freeSpaceQuery()) return freeSpaceQuery()(folder);
    std::error_code ec;
    const fs::space_info info = fs::space(folder, ec);
    if (ec) {
        constexpr std::uintmax_t kAll = std::numeric_limits<std::uintmax_t>::max();
        return {kAll, kAll, kAll};
    }
    return info;
}

std::uintmax_t reservedSpace(std::uintmax_t capacity) {
    const std::uintmax_t share = capacity / 20 + (capacity % 20 != 0 ? 1 : 0);
    return std::max<std::uintmax_t>(share, 2'000'000'000);
}

ScopedFreeSpace::ScopedFreeSpace(Query query) : saved_(std::move(freeSpaceQuery())) {
    freeSpaceQuery() = std::move(query);
}

ScopedFreeSpace::~ScopedFreeSpace() {
    freeSpaceQuery() = std::move(saved_);
}

std::uintmax_t levelBytes(const MorphometricsRun& run) {
    // An image: its data file of single-precision cells and its header,
    // the DEM's header with room for longer minimum and maximum texts.
    std::error_code ec;
    const std::uintmax_t header = fs::file_size(run.demHeader, ec);
    const std::uintmax_t image =
        static_cast<std::uintmax_t>(run.totalRow) * static_cast<std::uintmax_t>(run.totalCol) * 4 +
        (ec ? 0 : header) + 1024;
    // An information file line holds 13 columns of at most 15 digits and a
    // sign or a word, and their separators.
    const std::uintmax_t dif =
        256 + 2 * static_cast<std::uintmax_t>(std::max<std::int32_t>(run.totalDepressNum, 1)) * 256;
    const std::uintmax_t images = run.loopNum == 1 ? 3 : 2;
    return images * image + image + dif;
}

bool writeLabelImage(const MorphometricsRun& run, const DepressionLabels& grid,
                     const std::string& suffix) {
    if (static_cast<std::int64_t>(run.depressNum) - 1 > kMaxImageId)
        return refuse(kTitleError,
                      "The DEM has more depressions than an image can number (16,777,216).");
    fs::path out = depressionImagePath(run.workingDirectory, run.baseName, suffix);
    return writeLegacyImage({run.demHeader, run.demInfo}, grid, out, 1, run.totalRow, 1,
                            run.totalCol, "float");
}

LabelWrites writeLabelImages(const MorphometricsRun& run, const std::vector<LabelImage>& images) {
    LabelWrites w;
    if (static_cast<std::int64_t>(run.depressNum) - 1 > kMaxImageId) {
        refuse(kTitleError, "The DEM has more depressions than an image can number (16,777,216).");
        w.refused = true;
        return w;
    }
    for (const LabelImage& image : images) {
        fs::path out = depressionImagePath(run.workingDirectory, run.baseName, image.suffix);
        prepareLegacyOutputName(out);
        w.paths.push_back(out);
    }
    w.faults.assign(images.size(), LegacyWriteFault::None);
    const HeaderTemplate templ(run.demHeader, run.demInfo);
    speed::forEachStrip(static_cast<long long>(images.size()), 1, [&](long long a, long long b) {
        for (long long k = a; k < b; ++k)
            w.faults[k] = writeLegacyImageQuietly(templ, *images[k].grid, w.paths[k], 1,
                                                  run.totalRow, 1, run.totalCol, "float");
    });
    return w;
}

bool LabelWrites::report(const MorphometricsRun& run) const {
    if (refused) return false;
    for (std::size_t k = 0; k < faults.size(); ++k)
        if (faults[k] != LegacyWriteFault::None) {
            reportLegacyWriteFault(faults[k], run.demHeader, paths[k]);
            return false;
        }
    return true;
}

bool watershed(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
               const GlyphGrid& matrixFlow, const DepressionLabels& matrixDep) {
    labelWatersheds(run, matrixWtSd, matrixFlow, matrixDep);
    return writeLabelImage(run, matrixWtSd, watershedSuffix(run.loopNum));
}

bool depExtent(const MorphometricsRun& run, DepressionLabels& matrixDepExtent,
               const ElevationGrid& matrixB, const DepressionLabels& matrixWtSd,
               DepressInfoTable& matrixDepressInfo) {
    markDepExtent(run, matrixDepExtent, matrixB, matrixWtSd, matrixDepressInfo);
    return writeLabelImage(run, matrixDepExtent, extentSuffix(run.loopNum));
}

bool combineNestedWatersheds(const MorphometricsRun& run, DepressionLabels& matrixWtSd,
                             const DepressInfoTable& matrixDepressInfo) {
    relabelNestedWatersheds(run, matrixWtSd, matrixDepressInfo);
    return writeLabelImage(run, matrixWtSd, watershedSuffix(run.loopNum + 1));
}

}  // namespace velm

namespace {

// A cell at the ring value or above, or one that is not finite: a NaN or
// infinite cell would give NaN volumes and infinite depths in the .dif.
bool reachesRing(const ElevationGrid& dem) {
    static_assert(kRingValue == 999999.0);
    std::atomic<bool> reached{false};
    speed::forEachRowStrip(dem.rows(), [&](int first, int end) {
        for (int r = first + 1; r <= end && !reached.load(std::memory_order_relaxed); ++r) {
            const double* z = dem.data() + dem.index(r, 1);
            bool any = false;
            for (int c = 0; c < dem.cols(); ++c) any |= reachesRingOrNotFinite(z[c]);
            if (any) reached = true;
        }
    });
    return reached;
}

// Megabytes with one decimal, rounded up or down.
std::string megabytes(std::uintmax_t bytes, bool up) {
    const std::uintmax_t tenths = (bytes + (up ? 99999 : 0)) / 100000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Removes an image pair if it is there; true when it was.
bool removeImage(const fs::path& header) {
    const fs::path h = outputHeaderPath(header);
    std::error_code ec;
    const bool there = fs::exists(h, ec) || fs::exists(dataPathOf(h), ec);
    fs::remove(h, ec);
    fs::remove(dataPathOf(h), ec);
    return there;
}

// Whether the working directory has room for the level run.loopNum with the
// reserve kept free after it; when it has not, says so. The whole levels
// written so far stay; the files of an earlier run under the same name that
// would not belong with them (its information file, its combined image and
// its images of this level and above) are removed.
bool roomForLevel(const MorphometricsRun& run, RunOutputs& outputs, const fs::path& difPath) {
    const std::uintmax_t needed = velm::levelBytes(run);
    const fs::space_info space = velm::freeSpace(run.workingDirectory);
    const std::uintmax_t reserve = velm::reservedSpace(space.capacity);
    const std::uintmax_t free = space.available;
    if (free >= needed && free - needed >= reserve) return true;
    const std::int32_t k = run.loopNum;
    std::string text = "There is not enough free space in " + run.workingDirectory.string() +
                       " for level " + std::to_string(k) + " of the depressions: it needs " +
                       megabytes(needed, true) + ", and " + megabytes(reserve, true) +
                       " are kept free for other programs; " + megabytes(free, false) +
                       " are free.";
    if (k == 1) {
        text += " Nothing was written.";
    } else {
        text += " The run stopped after level " + std::to_string(k - 1) + "; the images of level" +
                (k > 2 ? "s 1 to " + std::to_string(k - 1) : std::string(" 1")) +
                " are kept, the information file and the combined depression image are not "
                "written.";
        std::error_code ec;
        fs::remove(difPath, ec);
        const auto image = [&](const std::string& suffix) {
            return depressionImagePath(run.workingDirectory, run.baseName, suffix);
        };
        removeImage(image(kAllDepsSuffix));
        for (std::int32_t j = k;; ++j) {
            const bool extent = removeImage(image(extentSuffix(j)));
            const bool watershed = removeImage(image(watershedSuffix(j + 1)));
            if (!extent && !watershed) break;
        }
        outputs.keep();
    }
    return refuse(kTitleError, text);
}

bool analyse(const fs::path& asciiDEM, const ImageHeader& header,
             const DepressionMorphometricsOptions& options) {
    Host& h = host();
    RunOutputs outputs;
    MorphometricsRun run;
    run.totalRow = header.rows;
    run.totalCol = header.cols;
    run.gridRes = header.gridRes;
    run.workingDirectory = h.workingDirectory();
    run.baseName = depressionBaseName(asciiDEM);
    run.demHeader = asciiDEM;
    run.demInfo = header;

    if (!checkDataFile(asciiDEM, header)) return false;
    ElevationGrid matrixB(run.totalRow, run.totalCol);
    if (!readLegacyImage(asciiDEM, matrixB, kRingValue, conversionFactorFor(options.unit),
                         run.totalRow, run.totalCol))
        return false;
    if (reachesRing(matrixB)) return showRingReached();

    // The image writer's warning, once for each character kind it would
    // replace; every image is then named with the replacements made.
    fs::path probe = run.workingDirectory / (run.baseName + ".dep");
    checkOutputName(probe, kLegacyNameCharacters);

    if (options.removeSinglePixelPits) pitFill(matrixB);
    GlyphGrid matrixFlow;
    velm::createPointer(run, matrixB, matrixFlow);
    DepressionLabels matrixDep;
    velm::depBottom(run, matrixDep, matrixFlow);
    DepressionLabels matrixWtSd;
    if (!roomForLevel(run, outputs, depressInfoPath(asciiDEM))) return false;
    velm::labelWatersheds(run, matrixWtSd, matrixFlow, matrixDep);
    matrixFlow.release();
    // The level-1 labels, which every level's overflow links read, and
    // which level 1 writes as base_WtrShd1 beside its own images.
    const DepressionLabels firstOrderLabels = matrixWtSd;

    // Level 1 measures every depression; each later level only the nested
    // depressions the level before created, through the buckets of their
    // cells. Only level-1 depressions can be exterior.
    DepressInfoTable matrixDepressInfo;
    depressInfoFile(run, matrixDepressInfo);
    velm::interiorDep(matrixDep, matrixDepressInfo);
    matrixDep.release();
    velm::WatershedBuckets buckets(run, matrixWtSd);
    DepressionLabels matrixDepExtent;
    DepressionLabels combined(run.totalRow, run.totalCol, 0);
    std::int32_t first = 1;
    velm::LabelWrites allDepsWrite;
    do {
        if (run.loopNum > 1 && !roomForLevel(run, outputs, depressInfoPath(asciiDEM))) return false;
        h.setStatusCaption(std::string(kMorphometricsStatus) + " (level " +
                           std::to_string(run.loopNum) + ")");
        const std::int32_t last = run.depressNum;
        buckets.findOutlets(run, matrixWtSd, matrixB, matrixDepressInfo, first, last);
        buckets.markExtents(run, matrixDepExtent, matrixB, matrixDepressInfo, first, last);
        // The combined image shows the lowest level covering each cell.
        const std::vector<std::int32_t>& cells = buckets.extentCells();
        speed::forEachStrip(static_cast<long long>(cells.size()), 1 << 16,
                            [&](long long a, long long b) {
                                for (long long k = a; k < b; ++k) {
                                    const std::int32_t cell = cells[k];
                                    if (combined.data()[cell] == 0)
                                        combined.data()[cell] = matrixDepExtent.data()[cell];
                                }
                            });
        buckets.measure(run, matrixB, matrixDepressInfo, first, last);
        velm::drainWhere(run, firstOrderLabels, matrixWtSd, matrixB, matrixDepressInfo);
        velm::nestedDepChecker(run, matrixDepressInfo);
        buckets.merge(run, matrixWtSd, matrixDepressInfo);
        // The level's images side by side: its extent and its relabelled
        // watersheds (after the first watersheds at level 1), and after the
        // last level the combined image, whose fault is told after the
        // information file's.
        const bool lastLevel = run.depressNum == run.previousDepressNum;
        std::vector<velm::LabelImage> images;
        if (run.loopNum == 1) images.push_back({&firstOrderLabels, watershedSuffix(1)});
        images.push_back({&matrixDepExtent, extentSuffix(run.loopNum)});
        images.push_back({&matrixWtSd, watershedSuffix(run.loopNum + 1)});
        if (lastLevel) images.push_back({&combined, kAllDepsSuffix});
        velm::LabelWrites writes = velm::writeLabelImages(run, images);
        if (lastLevel && !writes.refused && writes.faults.back() != LegacyWriteFault::None) {
            allDepsWrite.faults.assign(1, writes.faults.back());
            allDepsWrite.paths.assign(1, writes.paths.back());
            writes.faults.pop_back();
            writes.paths.pop_back();
        }
        if (!writes.report(run)) return false;
        for (std::int32_t id = run.previousDepressNum; id < run.depressNum; ++id)
            matrixDepressInfo.push_back(newDepressInfo(id, run.loopNum + 1));
        first = run.previousDepressNum;
        ++run.loopNum;
    } while (run.depressNum != run.previousDepressNum);

    const double cellArea = static_cast<double>(run.gridRes) * static_cast<double>(run.gridRes);
    for (std::size_t i = 1; i < matrixDepressInfo.size(); ++i) {
        DepressInfo& d = matrixDepressInfo[i];
        if (!d.mergedFlag) d.nestedIn = NestedLink::notApplicable();
        d.depressionArea = roundToDecimals(d.depressionArea * cellArea, 2);
    }
    if (!printDepressInfoFile(matrixDepressInfo, asciiDEM)) return false;
    if (!allDepsWrite.report(run)) return false;
    outputs.keep();
    return true;
}

// The run's files can be written before the first is: the information file
// and the images of the first level and of all levels (the later levels'
// images lie in the same folder).
bool checkOutputs(const fs::path& asciiDEM) {
    const fs::path folder = host().workingDirectory();
    const std::string base = depressionBaseName(asciiDEM);
    if (!RunOutputs::checkFile(depressInfoPath(asciiDEM))) return false;
    for (const std::string& suffix :
         {watershedSuffix(1), extentSuffix(1), std::string(kAllDepsSuffix)})
        if (!RunOutputs::checkImage(depressionImagePath(folder, base, suffix))) return false;
    return true;
}

}  // namespace

bool runDepressionMorphometrics(DepressionMorphometricsOptions& options,
                                const std::function<void()>& onAccepted) {
    const fs::path asciiDEM = resolveName(options.demName, ".dep");
    if (!fileExists(asciiDEM)) {
        showDemMissing();
        return false;
    }
    ImageHeader header;
    if (!readInputHeader(asciiDEM, header)) return false;
    if (refuseCellSize(header)) return false;
    if (!checkOutputs(asciiDEM)) return false;

    if (onAccepted) onAccepted();
    StatusForRun status(kMorphometricsStatus);
    return withMemoryGuard([&] { return analyse(asciiDEM, header, options); });
}

}  // namespace kuv
