/*
 * Settles rainfall against the storage of each depression, passes the surplus down the drains-to
 * links, and uses the result to find what feeds an outlet and to raise flooded cells.
 * cascadeRunoff builds the runoff table that connectedToOutlet and depressFill read, so it has to
 * run before them; both take a balance of 0 or more as full. markWatersheds turns one flag per
 * depression, the form connectedToOutlet returns, into a cell mask. depressFill asks waterLevel
 * for the level of a partly filled depression. Depression ids index the tables directly, and row 0
 * stays unused.
 */
#include "depressions/ddnm_flooding.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "depressions/outlet_ids.h"
#include "raster/row_strips.h"

namespace kuv::ddnm {

namespace {

// Nested depressions start no cascade or outlet walk and are not flooded, but a walk may still
// pass through one as a receiver.
bool notNested(const DifLine& d) {
    return d.nestedIn.kind == DifLink::Kind::NotApplicable;
}
bool drainsExterior(const DifLine& d) {
    return d.drainsTo.kind == DifLink::Kind::Exterior;
}

}  // namespace

RunoffTable cascadeRunoff(double rainfall, const std::vector<DifLine>& matrixDepressInfo) {
    const std::vector<DifLine>& rows = matrixDepressInfo;
    const std::size_t size = rows.size();
    RunoffTable run(size);
    for (std::size_t i = 1; i < size; ++i) {
        RunoffRow& r = run[i];
        r.balance = rainfall * rows[i].watershedArea - rows[i].depressionVolume;
        // An exterior depression's balance moves to overflow whatever its sign, while an interior
        // one draining "exterior" keeps a deficit as its balance.
        if ((r.balance > 0 && drainsExterior(rows[i])) || rows[i].edgeType == EdgeType::Exterior) {
            r.overflow = r.balance;
            r.balance = 0;
        }
    }
    std::vector<std::uint32_t> visited(size, 0);
    for (std::size_t i = 1; i < size; ++i) {
        const DifLine& d = rows[i];
        if (!(run[i].balance > 0) || drainsExterior(d) || d.edgeType != EdgeType::Interior ||
            !notNested(d))
            continue;
        // Taking the whole balance here leaves the source at 0, which is full. A depression
        // emptied by an earlier cascade is at 0 too and fails the test above, so its surplus is
        // not sent twice.
        double excess = run[i].balance;
        run[i].overflow += excess;
        run[i].balance = 0;
        // The source's id serves as the visited mark, so the marks need no clearing between
        // cascades; ids start at 1 and cannot match the initial 0.
        const auto mark = static_cast<std::uint32_t>(i);
        visited[i] = mark;
        std::int32_t receiver = linkedRow(d.drainsTo, size);
        for (std::size_t step = 0; receiver && step < size; ++step) {
            const auto k = static_cast<std::size_t>(receiver);
            if (visited[k] == mark) break;  // a cycle: the water stays where it is
            visited[k] = mark;
            // The receiver's deficit is filled first and only the rest travels on. With 50
            // arriving at a balance of -30, 20 goes on and is added to its overflow; with 20
            // arriving, the balance becomes -10 and the cascade ends.
            run[k].balance += excess;
            excess = run[k].balance;
            if (!(excess > 0)) break;
            run[k].overflow += excess;
            run[k].balance = 0;
            receiver = linkedRow(rows[k].drainsTo, size);
        }
    }
    return run;
}

std::vector<std::uint8_t> connectedToOutlet(const RunoffTable& matRunoff,
                                            const std::vector<DifLine>& matrixDepressInfo,
                                            std::int32_t outletId) {
    const std::vector<DifLine>& rows = matrixDepressInfo;
    const std::size_t size = rows.size();
    std::vector<std::uint8_t> connected(size, 0);
    if (outletId < 1 || static_cast<std::size_t>(outletId) >= size) return connected;
    // The test applies to the start and to each depression walked through, but not to the outlet,
    // which may be exterior or only partly filled.
    const auto passes = [&](std::size_t k) {
        return matRunoff[k].balance >= 0 && rows[k].edgeType != EdgeType::Exterior &&
               !drainsExterior(rows[k]);
    };
    std::vector<std::uint32_t> visited(size, 0);
    for (std::size_t k = 1; k < size; ++k) {
        if (static_cast<std::int32_t>(k) == outletId) {
            connected[k] = 1;
            continue;
        }
        if (!passes(k) || !notNested(rows[k])) continue;
        const auto mark = static_cast<std::uint32_t>(k);
        std::size_t current = k;
        for (std::size_t step = 0; step < size; ++step) {
            visited[current] = mark;
            if (!passes(current)) break;
            const auto next = static_cast<std::size_t>(linkedRow(rows[current].drainsTo, size));
            if (!next || visited[next] == mark) break;
            // Compared before the next round would apply passes to it, so the outlet's own state
            // cannot block the connection.
            if (static_cast<std::int32_t>(next) == outletId) {
                connected[k] = 1;
                break;  // walking on past the outlet changes nothing
            }
            current = next;
        }
    }
    return connected;
}

void markWatersheds(const LegacyGrid<int>& watersheds, std::vector<std::uint8_t>& pending,
                    LegacyGrid<std::uint8_t>& matOutletCA) {
    // Finds are kept apart from pending until the scan ends; clearing a flag at its first cell
    // would leave the rest of that watershed unmarked.
    std::vector<std::uint8_t> found(pending.size(), 0);
    const int rows = watersheds.rows(), cols = watersheds.cols();
    const std::size_t labels = pending.size();
    const std::uint8_t* wanted = pending.data();
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = watersheds.index(r, 0);
        const int* row = watersheds.data() + i0;
        // The offset computed for watersheds is reused here, so both grids must have the same
        // shape. Cells are only ever set to 1, so marks from earlier calls remain.
        std::uint8_t* mask = matOutletCA.data() + i0;
        for (int c = 1; c <= cols; ++c) {
            const int k = row[c];
            if (k < 1 || static_cast<std::size_t>(k) >= labels || !wanted[k]) continue;
            mask[c] = 1;
            found[static_cast<std::size_t>(k)] = 1;
        }
    }
    for (std::size_t k = 0; k < pending.size(); ++k)
        if (found[k]) pending[k] = 0;
}

double waterLevel(const std::vector<double>& elevations, double cellArea, double stored,
                  double ceiling) {
    // W(L) = cellArea × Σ (L − e_i) over e_i ≤ L grows with L; between e_k
    // and e_{k+1} it is cellArea × (k L − P_k). The largest k whose
    // W(e_k) ≤ S holds the level.
    double prefix = 0, best = 0;
    std::size_t bestK = 0;
    for (std::size_t i = 0; i < elevations.size(); ++i) {
        // For elevations 1, 2, 4 with cell area 1 and 3 stored, the volumes needed to reach each
        // cell are 0, 1 and 5. The loop stops at the third with k = 2 and prefix 3, and the level
        // is (3 + 3) / 2 = 3.
        prefix += elevations[i];
        const double k = static_cast<double>(i + 1);
        if (cellArea * (k * elevations[i] - prefix) <= stored) {
            bestK = i + 1;
            best = prefix;
        } else {
            break;
        }
    }
    // Reached with no cells or a negative stored volume, where dividing by bestK would be a
    // division by zero.
    if (bestK == 0) return ceiling;
    const double level = (stored / cellArea + best) / static_cast<double>(bestK);
    return std::min(level, ceiling);
}

bool depressFill(const LegacyGrid<int>& matrixDepExtent, LegacyGrid<double>& matrixB,
                 const LegacyGrid<double>& matrixB_2, const std::vector<DifLine>& matrixDepressInfo,
                 int j, LegacyGrid<std::uint8_t>& matrixFlatAreas, const RunoffTable& matRunoff,
                 double gridRes, std::int32_t& badId) {
    const std::vector<DifLine>& rows = matrixDepressInfo;
    const std::size_t size = rows.size();
    const int totalRow = matrixDepExtent.rows(), totalCol = matrixDepExtent.cols();
    // One row-major scan gathers the extent cells, refusing ids the file
    // does not list at this level; a counting sort then buckets them by
    // depression, each bucket in row-major order. The strips of the scan
    // run on the cores; their finds are taken in row order, as one scan
    // finds them.
    using Found = std::vector<std::pair<std::size_t, std::int32_t>>;
    std::vector<std::pair<int, Found>> strips;
    {
        std::mutex joining;
        speed::forEachRowStrip(
            totalRow,
            [&](int first, int end) {
                Found part;
                for (int r = first + 1; r <= end; ++r) {
                    const std::size_t i0 = matrixDepExtent.index(r, 0);
                    const int* row = matrixDepExtent.data() + i0;
                    for (int c = 1; c <= totalCol; ++c)
                        if (row[c] != 0)
                            part.emplace_back(i0 + static_cast<std::size_t>(c), row[c]);
                }
                const std::lock_guard<std::mutex> lock(joining);
                strips.emplace_back(first, std::move(part));
            },
            16);
    }
    // Strips join in whatever order their threads finish. Sorting by first row restores row-major
    // order, which fixes both the bucket order and which bad id is reported.
    std::sort(strips.begin(), strips.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::size_t> start(size + 1, 0);
    for (const auto& strip : strips)
        for (const auto& [cell, d] : strip.second) {
            // The check covers all extent cells before matrixB or matrixFlatAreas is written, so a
            // refusal leaves both untouched.
            if (d < 1 || static_cast<std::size_t>(d) >= size ||
                rows[static_cast<std::size_t>(d)].nestingLevel != static_cast<double>(j)) {
                badId = d;
                return false;
            }
            ++start[static_cast<std::size_t>(d) + 1];
        }
    // Counts sit one slot up, so the running sum turns them into bounds: depression d owns cells
    // start[d] up to, not including, start[d + 1]. Ids 2, 1, 2 in a table of size 3 give 0, 0, 1,
    // 3.
    for (std::size_t k = 1; k <= size; ++k) start[k] += start[k - 1];
    std::vector<std::size_t> cells(start[size]);
    {
        // Write cursors are a copy because start is still needed as the bucket bounds below.
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (auto& strip : strips) {
            for (const auto& [cell, d] : strip.second)
                cells[fill[static_cast<std::size_t>(d)]++] = cell;
            strip.second = {};
        }
    }
    strips = {};
    const double cellArea = gridRes * gridRes;
    double* b = matrixB.data();
    const double* b2 = matrixB_2.data();
    std::uint8_t* flat = matrixFlatAreas.data();
    // Each depression writes only its own cells and reads matrixB_2 alone,
    // so the depressions split over the cores.
    speed::forEachStrip(static_cast<long long>(size) - 1, 64, [&](long long first, long long end) {
        std::vector<double> elevations;
        // Strips count from 0 with an exclusive end, so adding 1 to first and including end covers
        // ids 1 to size - 1.
        for (auto d = static_cast<std::size_t>(first) + 1; d <= static_cast<std::size_t>(end);
             ++d) {
            if (start[d] == start[d + 1]) continue;
            const DifLine& dep = rows[d];
            if (!notNested(dep) || dep.edgeType == EdgeType::Exterior) continue;
            const double balance = matRunoff[d].balance;
            if (balance >= 0) {
                for (std::size_t e = start[d]; e < start[d + 1]; ++e) {
                    b[cells[e]] = dep.outletElevation;
                    flat[cells[e]] = 1;
                }
                continue;
            }
            const double volume = dep.depressionVolume;
            // The balance is negative here, so this is the water held. A volume of 100 with
            // balance -40 holds 60 and is flooded; with -95 it holds 5, not above a tenth, and its
            // cells stay as they are.
            const double stored = volume + balance;
            if (!(volume > 0) || !(stored / volume > 0.1)) continue;
            elevations.clear();
            for (std::size_t e = start[d]; e < start[d + 1]; ++e)
                elevations.push_back(b2[cells[e]]);
            std::sort(elevations.begin(), elevations.end());
            const double level = waterLevel(elevations, cellArea, stored, dep.outletElevation);
            for (std::size_t e = start[d]; e < start[d + 1]; ++e)
                if (b2[cells[e]] <= level) {
                    b[cells[e]] = level;
                    flat[cells[e]] = 1;
                }
        }
    });
    return true;
}

}  // namespace kuv::ddnm
