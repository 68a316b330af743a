// The parts of the routing engine that every method shares: the output
// values of areas and the Monte Carlo area, which drives the D8 routing.

#include "hydrology/routing_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/host.h"  // uniformSingle
#include "hydrology/monte_carlo_errors.h"
#include "hydrology/routing_engine_rows.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"

namespace kuv {

RoutingContext routingContext(int totalCol, int totalRow, float gridRes) {
    RoutingContext ctx;
    ctx.totalCol = totalCol;
    ctx.totalRow = totalRow;
    ctx.gridRes = gridRes;
    return ctx;
}

namespace {
long long fewestStripCells = 1LL << 18;
}  // namespace

long long stripCells() {
    return fewestStripCells;
}

ScopedStripCells::ScopedStripCells(long long cells) : saved_(fewestStripCells) {
    fewestStripCells = std::max<long long>(1, cells);
}

ScopedStripCells::~ScopedStripCells() {
    fewestStripCells = saved_;
}

float areaOutputValue(double cells, AreaOutputType type, bool ln, float gridRes) {
    if (cells <= 0.0) return 0.0f;
    const double g = static_cast<double>(gridRes);
    const double g2 = std::pow(g, 2.0);
    double v;
    switch (type) {
        case AreaOutputType::TotalArea:
            v = cells * g2;
            break;
        case AreaOutputType::SpecificArea:
            v = cells * g2 / g;
            break;
        default:
            v = cells;
            break;
    }
    if (ln) v = std::log(v);
    return static_cast<float>(roundToDecimals(v, 2));
}

namespace {

// areaOutputValue over a row, in the AVX2 copy where the processor has it
// (routing_engine_avx2.cpp).
void areaOutputRow(float* row, int n, AreaOutputType type, double g, double g2) {
    if (speed::useAvx2()) return areaOutputRowAvx2(row, n, type, g, g2);
    areaOutputRowRule(row, n, type, g, g2);
}

}  // namespace

void convertAreas(const RoutingContext& ctx, BorderedGrid& matrixCatchArea) {
    const double g = static_cast<double>(ctx.gridRes);
    const double g2 = std::pow(g, 2.0);
    // Each cell's value depends on the cell alone: strips of rows go to the
    // cores.
    speed::forEachRowStrip(
        ctx.totalRow,
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                float* row = matrixCatchArea.rowPtr(r);
                if (ctx.lnOutput) {
                    for (int c = 1; c <= ctx.totalCol; ++c)
                        row[c] = areaOutputValue(static_cast<double>(row[c]), ctx.outputType, true,
                                                 ctx.gridRes);
                } else {
                    areaOutputRow(row + 1, ctx.totalCol, ctx.outputType, g, g2);
                }
            }
        },
        static_cast<int>(std::max<long long>(1, stripCells() / std::max(ctx.totalCol, 1))));
}

std::optional<LegacyGrid<float>> randField(
    RoutingContext& ctx, const LegacyGrid<float>& matrixB, std::mt19937& generator,
    const std::function<bool(const BorderedGrid&)>& eachPointer) {
    const int totalRow = ctx.totalRow, totalCol = ctx.totalCol;
    const ErrorTable table = buildErrorTable(ctx.rmsError);
    BorderedGrid perturbedDEM = BorderedGrid::withRing(totalCol, totalRow, kFlowRing);
    std::vector<float> areaSum(
        static_cast<std::size_t>(totalRow) * static_cast<std::size_t>(totalCol), 0.0f);
    // The generator (the host's) was seeded once for the run; every
    // realisation goes on drawing from it. The realisations are counted apart from
    // loopNum, which the memory mode of D8CA uses as its level counter.
    for (int realisation = 1; realisation < 101; ++realisation) {
        ctx.loopNum = realisation;
        for (int r = 1; r <= totalRow; ++r) {
            float* row = perturbedDEM.rowPtr(r);
            for (int c = 1; c <= totalCol; ++c) {
                const float e = sampleError(table, errorQuantile(uniformSingle(generator)));
                const float z = matrixB(r, c) + e;
                row[c] = static_cast<float>(roundToDecimals(static_cast<double>(z), 3));
            }
        }
        const BorderedGrid matrixFlow = createPointerD8(ctx, perturbedDEM);
        if (eachPointer && !eachPointer(matrixFlow)) return std::nullopt;
        const BorderedGrid area = D8CA(ctx, matrixFlow);
        std::size_t i = 0;
        for (int r = 1; r <= totalRow; ++r) {
            const float* row = area.rowPtr(r);
            for (int c = 1; c <= totalCol; ++c) areaSum[i++] += row[c];
        }
    }
    ctx.loopNum = 101;
    LegacyGrid<float> matrixCatchArea(totalRow, totalCol);
    std::size_t i = 0;
    for (int r = 1; r <= totalRow; ++r)
        for (int c = 1; c <= totalCol; ++c) matrixCatchArea(r, c) = areaSum[i++] / 100.0f;
    return matrixCatchArea;
}

}  // namespace kuv
