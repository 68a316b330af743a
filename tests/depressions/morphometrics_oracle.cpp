/*
 * Runs the morphometrics twice over in slow, direct form and builds the small grids that feed it.
 * Grids here count cells from 1 and carry a ring outside the interior, so loops that look at eight
 * neighbours need no edge test. plainPointer gives every cell a flow glyph, relabellingBottoms
 * numbers the groups of '0' cells left over, and frontierWatersheds climbs the glyphs from those
 * groups; each takes the result of the one before. plainRun drives the whole sequence from a DEM
 * on disk, using plainNestedDepChecker for the nesting, and shares one run state whose counters
 * decide when the levels end.
 */
#include "morphometrics_oracle.h"

#include <string>

#include "depressions/depression_bottoms.h"
#include "depressions/depression_info.h"
#include "depressions/depression_measures.h"
#include "depressions/depression_names.h"
#include "depressions/depression_nesting.h"
#include "depressions/depression_watersheds.h"
#include "depressions/glyph_pointer.h"
#include "depressions/pit_fill.h"
#include "depressions/run_morphometrics.h"
#include "host/recording_host.h"
#include "raster/image_header.h"
#include "raster/legacy_image_io.h"
#include "raster/neighbours.h"
#include "raster/rounding.h"

namespace kuv::test {

MorphometricsRun runFor(int rows, int cols, float gridRes) {
    MorphometricsRun run;
    run.totalRow = rows;
    run.totalCol = cols;
    run.gridRes = gridRes;
    return run;
}

// Needs at least one row, since the width comes from rows[0]; each later row must be at least that
// long or the copy reads past its end.
ElevationGrid elevationsOf(const Rows& rows) {
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
    ElevationGrid g(nr, nc, kRingValue);
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c) g(r, c) = static_cast<double>(rows[r - 1][c - 1]);
    return g;
}

GlyphGrid glyphsOf(const std::vector<const char*>& text) {
    const int nr = static_cast<int>(text.size());
    // The first string sets the width for all, so a shorter string further down would be read
    // beyond its terminator.
    const int nc = static_cast<int>(std::string(text[0]).size());
    GlyphGrid g(nr, nc, kRingGlyph);
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c) g(r, c) = text[r - 1][c - 1];
    return g;
}

std::vector<std::vector<std::int32_t>> labelRows(const DepressionLabels& grid) {
    std::vector<std::vector<std::int32_t>> out(grid.rows());
    for (int r = 1; r <= grid.rows(); ++r)
        for (int c = 1; c <= grid.cols(); ++c) out[r - 1].push_back(grid(r, c));
    return out;
}

std::vector<std::string> glyphRows(const GlyphGrid& grid) {
    std::vector<std::string> out(grid.rows());
    for (int r = 1; r <= grid.rows(); ++r)
        for (int c = 1; c <= grid.cols(); ++c) out[r - 1] += grid(r, c);
    return out;
}

GlyphGrid plainPointer(const MorphometricsRun& run, const ElevationGrid& matrixB) {
    const int rows = run.totalRow, cols = run.totalCol;
    GlyphGrid flow(rows, cols, kRingGlyph);
    ElevationGrid slope(rows, cols, kRingValue);
    const double g = run.gridRes;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            double s[8];
            for (int k = 0; k < 8; ++k) {
                // Slope is rise over distance, so falling is negative. With gridRes 2, a neighbour
                // 3 lower gives -1.5 straight on but only about -1.06 diagonally, over 2.8284.
                const double d = d8::isDiagonal(k) ? 1.4142 * g : g;
                s[k] = (matrixB(r + d8::dr[k], c + d8::dc[k]) - matrixB(r, c)) / d;
            }
            double m = s[0];
            for (int k = 1; k < 8; ++k)
                if (s[k] < m) m = s[k];
            slope(r, c) = m;
            // A cell without a strictly lower neighbour stays '0'. Where several neighbours share
            // the steepest fall, the loop below overwrites the glyph each time, so the last
            // direction wins; the level pass breaks ties the other way.
            flow(r, c) = '0';
            if (m < 0)
                for (int k = 0; k < 8; ++k)
                    if (s[k] == m) flow(r, c) = kGlyph[k];
        }
    // Each pass counts the cells still '0' when it reaches them. Two equal counts in a row mean
    // the earlier pass resolved nothing, so another would change nothing either. Three cells
    // resolved one a pass count 3, 2, 1, 0, 0 and then stop.
    long previous = 0;
    for (;;) {
        long count = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (flow(r, c) != '0') continue;
                ++count;
                double best = 0;
                for (int k = 0; k < 8; ++k) {
                    const int nr = r + d8::dr[k], nc = c + d8::dc[k];
                    if (matrixB(nr, nc) - matrixB(r, c) != 0) continue;
                    // A neighbour can pass its direction on only if it has one, and not if it
                    // drains into this cell, as the two would then point at each other.
                    if (flow(nr, nc) == '0' || flow(nr, nc) == backGlyph(k)) continue;
                    // The strict comparison leaves ties with the first direction found. Glyphs set
                    // here are seen by later cells of the same pass, so the scan order is part of
                    // the result.
                    if (k == 0 || slope(nr, nc) < best) {
                        flow(r, c) = kGlyph[k];
                        best = slope(nr, nc);
                    }
                }
                // The cell takes over the slope of the neighbour it follows, so cells further into
                // the flat compare the falls at its exits rather than their own zero gradient.
                slope(r, c) = best;
            }
        if (count == previous) break;
        previous = count;
    }
    return flow;
}

// Works in three steps: provisional labels column by column, merges row by row, then renumbering
// without gaps. Both scan orders and the order of the neighbour lists decide which label survives,
// and so the final ids.
DepressionLabels relabellingBottoms(MorphometricsRun& run, const GlyphGrid& matrixFlow) {
    const int rows = run.totalRow, cols = run.totalCol;
    DepressionLabels label(rows, cols, kRingLabel);
    const auto bottom = [&](int r, int c) {
        return r >= 1 && r <= rows && c >= 1 && c <= cols && matrixFlow(r, c) == '0';
    };
    std::int32_t depressNum = 1;
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) {
            if (!bottom(r, c)) {
                label(r, c) = 0;
                continue;
            }
            // Going down each column from the west, these four neighbours are already labelled.
            // The first that is a bottom gives its label; any disagreement among the others is
            // left to the merge pass.
            const int look[4][2] = {{r - 1, c}, {r - 1, c - 1}, {r, c - 1}, {r + 1, c - 1}};
            std::int32_t l = 0;
            for (const auto& n : look)
                if (bottom(n[0], n[1])) {
                    l = label(n[0], n[1]);
                    break;
                }
            label(r, c) = l ? l : depressNum++;
        }
    // The highest label handed out, kept because depressNum drops with each merge while the labels
    // in the grid still reach this far.
    const std::int32_t opened = depressNum - 1;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (!bottom(r, c)) continue;
            const std::int32_t own = label(r, c);
            const int look[4][2] = {{r - 1, c + 1}, {r - 1, c}, {r - 1, c - 1}, {r, c - 1}};
            for (const auto& n : look) {
                if (!bottom(n[0], n[1]) || label(n[0], n[1]) == own) continue;
                const std::int32_t to = label(n[0], n[1]);
                // Rewriting every cell of the old label makes that label vanish, so taking one
                // from depressNum keeps it one above the number of labels left.
                for (int rr = 1; rr <= rows; ++rr)
                    for (int cc = 1; cc <= cols; ++cc)
                        if (label(rr, cc) == own) label(rr, cc) = to;
                --depressNum;
                break;
            }
        }
    // Closes the gaps left by merges while keeping label order. If 1, 2 and 4 remain of four
    // opened, they become 1, 2 and 3, and depressNum has gone from 5 to 4.
    std::vector<std::int32_t> id(static_cast<std::size_t>(opened) + 1, 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (bottom(r, c)) id[label(r, c)] = 1;
    std::int32_t n = 0;
    for (std::int32_t l = 1; l <= opened; ++l)
        if (id[l]) id[l] = ++n;
    DepressionLabels dep(rows, cols, kRingLabel);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) dep(r, c) = bottom(r, c) ? id[label(r, c)] : 0;
    run.depressNum = depressNum;
    run.previousDepressNum = run.totalDepressNum;
    run.totalDepressNum += n;
    return dep;
}

DepressionLabels frontierWatersheds(const MorphometricsRun& run, const GlyphGrid& matrixFlow,
                                    const DepressionLabels& matrixDep) {
    const int rows = run.totalRow, cols = run.totalCol;
    DepressionLabels ws(rows, cols, kRingLabel);
    // The grid was created full of the ring label; the interior must start at 0 so that cells no
    // bottom reaches are left unlabelled.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) ws(r, c) = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (matrixDep(r, c) == 0) continue;
            const std::int32_t l = matrixDep(r, c);
            ws(r, c) = l;
            std::vector<std::pair<int, int>> frontier{{r, c}};
            while (!frontier.empty()) {
                std::vector<std::pair<int, int>> next;
                for (auto [fr, fc] : frontier)
                    for (int k = 0; k < 8; ++k) {
                        const int nr = fr + d8::dr[k], nc = fc + d8::dc[k];
                        // A neighbour belongs upstream when its glyph points back at this cell.
                        // Having one glyph, it can be entered from one cell only, so growth from a
                        // '0' seed cannot circle and no visited marks are needed.
                        if (matrixFlow(nr, nc) != backGlyph(k)) continue;
                        ws(nr, nc) = l;
                        next.emplace_back(nr, nc);
                    }
                frontier.swap(next);
            }
        }
    return ws;
}

void plainNestedDepChecker(MorphometricsRun& run, DepressInfoTable& matrixDepressInfo) {
    const std::int32_t depressNum = run.depressNum;
    std::int32_t newId = depressNum;
    // Unmerged depressions are decided afresh at each level, since their drain may now lead
    // elsewhere; merged ones keep the parent they were given.
    for (std::int32_t i = 1; i < depressNum; ++i)
        if (!matrixDepressInfo[i].mergedFlag) matrixDepressInfo[i].nestedIn = NestedLink{};
    const auto unresolved = [&](std::int32_t i) {
        return matrixDepressInfo[i].nestedIn.kind == NestedLink::Kind::Unresolved;
    };
    // Holds each depression's place in the current chain, counted from 1, with 0 for not in it.
    // Only the chain's own entries are cleared afterwards, ready for the next start.
    std::vector<std::int32_t> position(static_cast<std::size_t>(depressNum), 0);
    std::vector<std::int32_t> chain;
    for (std::int32_t s = 1; s < depressNum; ++s) {
        if (!unresolved(s)) continue;
        chain.assign(1, s);
        position[s] = 1;
        std::int32_t cur = s;
        for (;;) {
            const DepressInfo& d = matrixDepressInfo[cur];
            const DrainLink next = d.drainsTo;
            // The range test also guards the lookup in position below, which has no entry for ids
            // from depressNum on.
            if (d.edgeType == EdgeType::Exterior || next.kind != DrainLink::Kind::Depression ||
                next.id < 1 || next.id >= depressNum) {
                matrixDepressInfo[s].nestedIn = NestedLink::in(s);
                break;
            }
            const std::int32_t at = position[next.id];
            if (at == 0) {
                chain.push_back(next.id);
                position[next.id] = static_cast<std::int32_t>(chain.size());
                cur = next.id;
                continue;
            }
            // Where the cycle begins in the chain. For 5, 7, 9 and back to 7, at is 2 and first is
            // 1: 7 and 9 merge under newId if both are unresolved, and 5 is nested in itself.
            const std::size_t first = static_cast<std::size_t>(at - 1);
            bool fresh = true;
            for (std::size_t e = first; e < chain.size(); ++e) fresh &= unresolved(chain[e]);
            if (at == 1 || fresh) {
                for (std::size_t e = first; e < chain.size(); ++e) {
                    matrixDepressInfo[chain[e]].mergedFlag = true;
                    matrixDepressInfo[chain[e]].nestedIn = NestedLink::in(newId);
                }
                ++newId;
            }
            for (std::size_t e = 0; e < first; ++e)
                matrixDepressInfo[chain[e]].nestedIn = NestedLink::in(chain[e]);
            break;
        }
        for (std::int32_t e : chain) position[e] = 0;
    }
    // With depressNum 10 and two cycles found, the new ids are 10 and 11 and depressNum becomes
    // 12. Without a cycle both counters are equal, which is what ends the loop in plainRun.
    run.previousDepressNum = depressNum;
    run.depressNum = newId;
}

Rows randomFlatDem(std::mt19937& gen, int rows, int cols, int levels) {
    std::uniform_int_distribution<int> level(0, levels - 1);
    std::uniform_int_distribution<int> block(1, 6);
    Rows out(rows, std::vector<float>(cols, 0.0f));
    // The step down is drawn apart from the block heights, so blocks may be partly overwritten by
    // the next band, or leave rows uncovered at 0. Changing the number or order of draws changes
    // this DEM and all later ones from the same generator.
    for (int r = 0; r < rows; r += block(gen)) {
        for (int c = 0; c < cols;) {
            const int h = block(gen), w = block(gen);
            const float z = static_cast<float>(level(gen));
            for (int rr = r; rr < rows && rr < r + h; ++rr)
                for (int cc = c; cc < cols && cc < c + w; ++cc) out[rr][cc] = z;
            c += w;
        }
    }
    // Some flats drained along their south edge only.
    if (level(gen) % 2 == 0)
        for (int c = 0; c < cols; ++c) out[rows - 1][c] = -1.0f;
    return out;
}

Rows eastStaircase(int pits) {
    Rows dem(5, std::vector<float>(2 * pits + 1, 190));
    for (std::size_t c = 0; c < dem[0].size(); ++c) dem[0][c] = dem[4][c] = 200;
    dem[2][0] = 200;
    for (int i = 0; i < pits; ++i) {
        dem[2][1 + 2 * i] = static_cast<float>(1 + i % 3);
        // For two pits the passes are 11 and 10.5, above floors of 1 and 2. With 340 pits the
        // first pass is 180, still under the side walls of 190.
        dem[2][2 + 2 * i] = 10.0f + 0.5f * static_cast<float>(pits - i);
    }
    return dem;
}

bool plainRun(RecordingHost& host, const std::filesystem::path& dem,
              const std::filesystem::path& out, bool pits) {
    ImageHeader header;
    if (!readHeader(dem, header)) return false;
    MorphometricsRun run = runFor(header.rows, header.cols, header.gridRes);
    run.workingDirectory = out;
    run.baseName = depressionBaseName(dem);
    run.demHeader = dem;
    run.demInfo = header;
    ElevationGrid matrixB(run.totalRow, run.totalCol);
    if (!readLegacyImage(dem, matrixB, kRingValue, 1.0, run.totalRow, run.totalCol)) return false;
    if (pits) pitFill(matrixB);
    GlyphGrid matrixFlow;
    velm::createPointer(run, matrixB, matrixFlow);
    DepressionLabels matrixDep, matrixWtSd, matrixNDC, matrixDepExtent;
    velm::depBottom(run, matrixDep, matrixFlow);
    if (!velm::watershed(run, matrixWtSd, matrixFlow, matrixDep)) return false;
    // A copy is needed because matrixWtSd is combined further at each level, while drainWhere
    // wants the first-level labels beside the current ones.
    const DepressionLabels firstOrder = matrixWtSd;
    DepressInfoTable info;
    DepressionLabels combined(run.totalRow, run.totalCol, 0);
    do {
        velm::watershedEdge(run, matrixNDC, matrixWtSd);
        // The table is built once, before the steps that fill it; later levels only append to it.
        if (run.loopNum == 1) depressInfoFile(run, info);
        velm::interiorDep(matrixDep, info);
        velm::findOutlet(run, matrixNDC, matrixB, info);
        if (!velm::depExtent(run, matrixDepExtent, matrixB, matrixWtSd, info)) return false;
        // The lowest level keeps a cell: one first covered by depression 3 stays 3 when a later
        // parent's extent covers it too.
        for (int r = 1; r <= run.totalRow; ++r)
            for (int c = 1; c <= run.totalCol; ++c)
                if (matrixDepExtent(r, c) > 0 && combined(r, c) == 0)
                    combined(r, c) = matrixDepExtent(r, c);
        velm::catchmentArea(run, matrixWtSd, info);
        velm::depressVol(run, matrixDepExtent, matrixB, info);
        velm::drainWhere(run, firstOrder, matrixWtSd, matrixB, info);
        // Comes after drainWhere because it follows the drain links, and before the combining,
        // which works from the nesting it records.
        plainNestedDepChecker(run, info);
        if (!velm::combineNestedWatersheds(run, matrixWtSd, info)) return false;
        // Appends one entry for each id just created, in order, so that an entry's index in the
        // table stays equal to its id.
        for (std::int32_t id = run.previousDepressNum; id < run.depressNum; ++id)
            info.push_back(newDepressInfo(id, run.loopNum + 1));
        ++run.loopNum;
    } while (run.depressNum != run.previousDepressNum);
    // Widened to double before multiplying, so the product is not rounded to float. Areas are
    // scaled only after the last level: 7 at resolution 2 becomes 28.
    const double g2 = static_cast<double>(run.gridRes) * static_cast<double>(run.gridRes);
    for (std::size_t i = 1; i < info.size(); ++i) {
        if (!info[i].mergedFlag) info[i].nestedIn = NestedLink::notApplicable();
        info[i].depressionArea = roundToDecimals(info[i].depressionArea * g2, 2);
    }
    // The table printer is given no output directory, so the host's is switched for that call and
    // put back before either outcome is returned.
    const std::filesystem::path before = host.workingDirectory();
    host.setWorkingDirectory(out);
    const bool written = printDepressInfoFile(info, dem);
    host.setWorkingDirectory(before);
    return written && velm::writeLabelImage(run, combined, kAllDepsSuffix);
}

}  // namespace kuv::test
