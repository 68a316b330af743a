#include "terrain/local_attributes.h"

#include <cmath>

#include "raster/neighbours.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"
#include "terrain/derivative_files.h"

namespace kuv {

namespace {

void rowProgress(const StepHooks& hooks, int done, int total) {
    if (hooks.progress)
        hooks.progress(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 1.0f);
}

// A ring-less result of the 3 × 3 attributes: value(z, neighbour pointer
// offsets) for every data cell of a grid with the 999999 ring.
template <class Rule>
BorderedGrid ringPass(const BorderedGrid& dem, const StepHooks& hooks, Rule&& rule) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out = terrain::ringlessGrid(cols, rows);
    const d8::Offsets off(dem.width());
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        float* o = out.rowPtr(r);
        for (int c = 1; c <= cols; ++c) o[c - 1] = rule(z + c, off);
        rowProgress(hooks, r, rows);
    }
    return out;
}

}  // namespace

double roundTo(double x, int decimals) {
    return roundToDecimals(x, decimals);
}

// ---- Single-cell pits, spikes and rounding ----

void depitGrid(BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    const d8::Offsets off(dem.width());
    for (int r = 2; r <= rows - 1; ++r) {
        float* row = dem.rowPtr(r);
        for (int c = 2; c <= cols - 1; ++c) {
            float* p = row + c;
            const float z = *p;
            float lowest = p[off[0]];
            bool pit = lowest > z;
            for (int k = 1; k < 8 && pit; ++k) {
                const float v = p[off[k]];
                pit = v > z;
                if (v < lowest) lowest = v;
            }
            if (pit) *p = lowest;
        }
        rowProgress(hooks, r, rows - 1);
    }
}

void removePeaksGrid(BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    const d8::Offsets off(dem.width());
    for (int r = 1; r <= rows; ++r) {
        float* row = dem.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            float* p = row + c;
            const float z = *p;
            float highest = p[off[0]];
            bool peak = highest < z;
            for (int k = 1; k < 8 && peak; ++k) {
                const float v = p[off[k]];
                peak = v < z;
                if (v > highest) highest = v;
            }
            if (peak) *p = highest;
        }
        rowProgress(hooks, r, rows);
    }
}

void roundGrid(BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int r = 1; r <= rows; ++r) {
        float* row = dem.rowPtr(r);
        for (int c = 1; c <= cols; ++c) row[c] = static_cast<float>(roundTo(row[c], 0));
        rowProgress(hooks, r, rows);
    }
}

// ---- 3 × 3 neighbourhood attributes ----

BorderedGrid downslopeCountGrid(const BorderedGrid& dem, const StepHooks& hooks) {
    return ringPass(dem, hooks, [](const float* p, const d8::Offsets& off) {
        const float z = *p;
        int n = 0;
        for (int k = 0; k < 8; ++k) n += p[off[k]] < z ? 1 : 0;
        return static_cast<float>(n);
    });
}

BorderedGrid upslopeCountGrid(const BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out = terrain::ringlessGrid(cols, rows);
    const d8::Offsets off(dem.width());
    for (int r = 1; r <= rows; ++r) {
        const float* row = dem.rowPtr(r);
        float* o = out.rowPtr(r);
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            const float* p = row + c;
            const float z = *p;
            int n = 0;
            if (!edgeRow && c > 1 && c < cols) {
                for (int k = 0; k < 8; ++k) n += p[off[k]] > z ? 1 : 0;
            } else {
                // Edge cells count their data neighbours only.
                for (int k = 0; k < 8; ++k) {
                    const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                    if (nc < 1 || nc > cols || nr < 1 || nr > rows) continue;
                    n += p[off[k]] > z ? 1 : 0;
                }
            }
            o[c - 1] = static_cast<float>(n);
        }
        rowProgress(hooks, r, rows);
    }
    return out;
}

BorderedGrid avgDownslopeChangeGrid(const BorderedGrid& dem, const StepHooks& hooks) {
    return ringPass(dem, hooks, [](const float* p, const d8::Offsets& off) {
        const float z = *p;
        int n = 0;
        float s = 0.0f;
        // A neighbour that is not lower adds 0, which leaves the sum's bits.
        for (int k = 0; k < 8; ++k) {
            const float v = p[off[k]];
            const bool lower = v < z;
            n += lower ? 1 : 0;
            s += lower ? z - v : 0.0f;
        }
        return n > 0 ? s / static_cast<float>(n) : 0.0f;
    });
}

BorderedGrid maxDownslopeChangeGrid(const BorderedGrid& dem, const StepHooks& hooks) {
    return ringPass(dem, hooks, [](const float* p, const d8::Offsets& off) {
        const float z = *p;
        // The largest positive drop, or 0 when no neighbour is lower.
        float m = 0.0f;
        for (int k = 0; k < 8; ++k) {
            const float d = z - p[off[k]];
            m = d > m ? d : m;
        }
        return m;
    });
}

// ---- 5 × 5 window ----

namespace {

// Calls cell(z, window) for every data cell, where window(visit) visits the
// elevations of the cell's 5 × 5 window clipped at the image's edges, rows
// north to south and columns west to east. Interior cells skip the clipping.
template <class Cell>
BorderedGrid windowPass(const BorderedGrid& dem, const StepHooks& hooks, Cell&& cell) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid out = terrain::ringlessGrid(cols, rows);
    for (int r = 1; r <= rows; ++r) {
        float* o = out.rowPtr(r);
        const bool innerRow = r >= 3 && r <= rows - 2;
        for (int c = 1; c <= cols; ++c) {
            const bool inner = innerRow && c >= 3 && c <= cols - 2;
            const int r0 = inner ? r - 2 : std::max(1, r - 2);
            const int r1 = inner ? r + 2 : std::min(rows, r + 2);
            const int c0 = inner ? c - 2 : std::max(1, c - 2);
            const int c1 = inner ? c + 2 : std::min(cols, c + 2);
            const auto window = [&](auto&& visit) {
                for (int wr = r0; wr <= r1; ++wr) {
                    const float* row = dem.rowPtr(wr);
                    for (int wc = c0; wc <= c1; ++wc) visit(row[wc]);
                }
            };
            const int n = (r1 - r0 + 1) * (c1 - c0 + 1);
            o[c - 1] = cell(dem.rowPtr(r)[c], n, window);
        }
        rowProgress(hooks, r, rows);
    }
    return out;
}

template <class Window>
float windowMean(int n, const Window& window) {
    float sum = 0.0f;
    window([&](float v) { sum += v; });
    return sum / static_cast<float>(n);
}

}  // namespace

BorderedGrid windowStDevGrid(const BorderedGrid& dem, const StepHooks& hooks) {
    return windowPass(dem, hooks, [](float, int n, const auto& window) {
        const float mean = windowMean(n, window);
        if (n < 2) return 0.0f;
        double ss = 0.0;
        window([&](float v) {
            const double d = static_cast<double>(v - mean);
            ss += d * d;
        });
        return static_cast<float>(roundTo(std::sqrt(ss / static_cast<double>(n - 1)), 1));
    });
}

BorderedGrid diffFromMeanGrid(const BorderedGrid& dem, const StepHooks& hooks) {
    return windowPass(dem, hooks,
                      [](float z, int n, const auto& window) { return z - windowMean(n, window); });
}

// ---- Depressions through the fill worker ----

// ---- Composite relief model ----

namespace {

// The elevation class of z: the first j of 1..31 with
// zMin + (j − 1)·w ≤ z < zMin + j·w, else 32 when zMin + 31·w ≤ z ≤ zMax.
// Each upper bound is the next class's lower bound (the same expression),
// so the bounds are non-decreasing and at most one class matches; it is
// found from an estimate and checked with the very comparisons of the rule.
int reliefClass(float z, float zMin, float zMax, float w) {
    const auto lower = [&](int j) { return zMin + static_cast<float>(j - 1) * w; };
    int j = 1;
    if (w > 0.0f) {
        const float estimate = (z - zMin) / w;
        j = estimate >= 0.0f && estimate < 40.0f ? static_cast<int>(estimate) + 1 : 1;
        if (j > 32) j = 32;
    }
    while (j > 1 && z < lower(j)) --j;
    while (j <= 31 && !(z < lower(j + 1))) ++j;
    if (j <= 31 && lower(j) <= z && z < lower(j + 1)) return j;
    if (zMin + 31.0f * w <= z && z <= zMax) return 32;
    return 0;
}

}  // namespace

BorderedGrid compositeReliefGrid(const BorderedGrid& dem, float cellSize, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid shading = terrain::ringlessGrid(cols, rows);
    const float g8 = 8.0f * cellSize;
    const double k = 1.0 / std::sqrt(2.0);
    const double kLength = std::sqrt(k * k + k * k);
    for (int r = 1; r <= rows; ++r) {
        const float* up = dem.rowPtr(r - 1);
        const float* row = dem.rowPtr(r);
        const float* down = dem.rowPtr(r + 1);
        float* s = shading.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float z = row[c];
            // A neighbour on the ring takes the cell's own elevation.
            const auto at = [z](float n) { return n == kRingValue ? z : n; };
            const float NE = at(up[c + 1]), E = at(row[c + 1]), SE = at(down[c + 1]),
                        S = at(down[c]), SW = at(down[c - 1]), W = at(row[c - 1]),
                        NW = at(up[c - 1]), N = at(up[c]);
            const float pp = ((NE + 2.0f * E + SE) - (NW + 2.0f * W + SW)) / g8;
            const float qq = ((SW + 2.0f * S + SE) - (NW + 2.0f * N + NE)) / g8;
            const double slope =
                (static_cast<double>(pp) * k + static_cast<double>(qq) * k) / kLength;
            const double shade = 0.5 + 0.5 * slope / std::sqrt(k * k + slope * slope);
            s[c - 1] = static_cast<float>(roundTo(shade, 3));
        }
        rowProgress(hooks, r, rows);
    }
    float zMin = 99999999.0f, zMax = -99999999.0f, shadeMin = 99.0f, shadeMax = -99.0f;
    for (int r = 1; r <= rows; ++r) {
        const float* row = dem.rowPtr(r);
        const float* s = shading.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (row[c] < zMin) zMin = row[c];
            if (row[c] > zMax) zMax = row[c];
            if (s[c - 1] < shadeMin) shadeMin = s[c - 1];
            if (s[c - 1] > shadeMax) shadeMax = s[c - 1];
        }
    }
    if (hooks.caption) hooks.caption("Running: composite relief model (Pass 2 of 2)");
    const float w = (zMax - zMin) / 32.0f;
    BorderedGrid& out = shading;  // each cell is read before it is replaced
    for (int r = 1; r <= rows; ++r) {
        const float* row = dem.rowPtr(r);
        float* o = out.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const float z = row[c];
            const float f = static_cast<float>(
                roundTo((o[c - 1] - shadeMin + 0.015f) / (shadeMax - shadeMin + 0.03f), 3));
            const int n = reliefClass(z, zMin, zMax, w);
            o[c - 1] = static_cast<float>(n) + f;
        }
        rowProgress(hooks, r, rows);
    }
    return shading;
}

// ---- Landform classification ----

namespace {

constexpr double kLandformPi = 3.141592654;

}  // namespace

float landformCode(float prof, float plan, float slope) {
    const bool converging = plan <= 0.0f;
    if (prof < -0.1f) return converging ? 1.0f : 2.0f;
    if (prof > 0.1f) return converging ? 3.0f : 4.0f;
    if (slope > 3.0f) return converging ? 5.0f : 6.0f;
    return 7.0f;
}

namespace {

// The class of a value under a rule that is monotone in it (rounding,
// then comparing with fixed bounds), when the value itself is dear to
// compute and a cheap one lies within a relative 1e-12 of it: the rule at
// both ends of that interval; when both ends agree, the value inside has the
// same class. Otherwise, and when the cheap value is not finite, the dear
// value is computed.
template <class Rule, class Exact>
int classWithin(double cheap, const Rule& rule, const Exact& exact) {
    if (std::isfinite(cheap)) {
        const double t = std::fabs(cheap) * 1e-12;
        const int lo = rule(cheap - t);
        if (lo == rule(cheap + t)) return lo;
    }
    return rule(exact());
}

// The rounded profile curvature's band: 0 below -0.1, 2 above 0.1, else 1.
int profileBand(double profCurv) {
    const float prof = static_cast<float>(roundTo(profCurv, 3));
    return prof < -0.1f ? 0 : prof > 0.1f ? 2 : 1;
}
// Whether the rounded plan curvature is 0 or below (converging).
int converging(double planCurv) {
    return static_cast<float>(roundTo(planCurv, 3)) <= 0.0f ? 1 : 0;
}

}  // namespace

BorderedGrid landformGrid(const BorderedGrid& dem, float cellSize, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid codes = terrain::ringlessGrid(cols, rows);
    const double g = cellSize;
    const double toDegrees = 180.0 / kLandformPi;
    // The slope in degrees, rounded to 0.1, is above 3 exactly when it is
    // above 3.05; below tan²(3.04°) of the squared gradient it is not, above
    // tan²(3.06°) it is, by a margin no rounding of atan or sqrt comes near.
    // Between the two the slope itself is computed.
    const double gentle = std::pow(std::tan(3.04 / toDegrees), 2.0);
    const double steep = std::pow(std::tan(3.06 / toDegrees), 2.0);
    const auto slopeAboveThree = [&](double G) {
        if (G < gentle) return false;
        if (G > steep) return true;
        return static_cast<float>(roundTo(std::atan(std::sqrt(G)) * toDegrees, 1)) > 3.0f;
    };
    // G^1.5 is G·sqrt(G) within a few units in the last place, far inside
    // classWithin's interval, as long as neither underflows nor overflows.
    const auto ordinary = [](double G) { return G > 1e-100 && G < 1e100; };
    for (int r = 1; r <= rows; ++r) {
        const float* up = dem.rowPtr(r - 1);
        const float* row = dem.rowPtr(r);
        const float* down = dem.rowPtr(r + 1);
        float* out = codes.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            const double z = row[c];
            const double NE = up[c + 1], E = row[c + 1], SE = down[c + 1], S = down[c],
                         SW = down[c - 1], W = row[c - 1], NW = up[c - 1], N = up[c];
            const bool outE = row[c + 1] == kRingValue, outW = row[c - 1] == kRingValue,
                       outN = up[c] == kRingValue, outS = down[c] == kRingValue;
            const bool anyOutside = outE || outW || outN || outS || up[c + 1] == kRingValue ||
                                    down[c + 1] == kRingValue || down[c - 1] == kRingValue ||
                                    up[c - 1] == kRingValue;
            double p = 0.0, q = 0.0;
            // Where both neighbours on an axis lie outside the DEM, the
            // axis has no difference.
            if (outE && outW)
                p = 0.0;
            else if (outE)
                p = (z - W) / (2.0 * g);
            else if (outW)
                p = (E - z) / (2.0 * g);
            else
                p = (E - W) / (2.0 * g);
            if (outN && outS)
                q = 0.0;
            else if (outN)
                q = (z - S) / (2.0 * g);
            else if (outS)
                q = (N - z) / (2.0 * g);
            else
                q = (N - S) / (2.0 * g);
            const double G = p * p + q * q;
            // Without curvatures (an edge cell, or no gradient) both are 0:
            // the profile band is the middle one and the cell converges.
            if (anyOutside || G == 0.0) {
                out[c - 1] = slopeAboveThree(G) ? 5.0f : 7.0f;
                continue;
            }
            const double zxx = (E - 2.0 * z + W) / (g * g);
            const double zyy = (N - 2.0 * z + S) / (g * g);
            const double zxy = (NE + SW - NW - SE) / (4.0 * g * g);
            const double planTop = -(q * q * zxx - 2.0 * p * q * zxy + p * p * zyy);
            const double profTop = -(p * p * zxx + 2.0 * p * q * zxy + q * q * zyy);
            const bool cheapPowers = ordinary(G);
            const double rootG = std::sqrt(G), rootG1 = std::sqrt(1.0 + G);
            const int band = classWithin(
                cheapPowers ? profTop / (G * ((1.0 + G) * rootG1)) * toDegrees : NAN, profileBand,
                [&] { return profTop / (G * std::pow(1.0 + G, 1.5)) * toDegrees; });
            const auto convergingCell = [&] {
                return classWithin(cheapPowers ? planTop / (G * rootG) * toDegrees : NAN,
                                   converging,
                                   [&] { return planTop / std::pow(G, 1.5) * toDegrees; }) == 1;
            };
            // The classes of landformCode: the profile band first, then the
            // slope within the middle band, then the plan curvature's sign.
            float code;
            if (band == 0)
                code = convergingCell() ? 1.0f : 2.0f;
            else if (band == 2)
                code = convergingCell() ? 3.0f : 4.0f;
            else if (slopeAboveThree(G))
                code = convergingCell() ? 5.0f : 6.0f;
            else
                code = 7.0f;
            out[c - 1] = code;
        }
        rowProgress(hooks, r, rows);
    }
    // The classes are decided in the one pass above; the second pass's
    // status is still shown, as the tool's texts have it.
    if (hooks.caption) hooks.caption("Running: Landform Classification (Pass 2 of 2)");
    return codes;
}

std::string landformKeyText() {
    static const char* const names[7] = {"Convergent Footslope",
                                         "Divergent Footslope",
                                         "Convergent Shoulder",
                                         "Divergent Shoulder",
                                         "Convergent Backslope",
                                         "Divergent Backslope",
                                         "Level"};
    std::string text = "Landform Classification Key\r\n\r\n";
    for (int k = 0; k < 7; ++k) text += std::to_string(k + 1) + "\t" + names[k] + "\r\n";
    text += "\r\n";
    text +=
        "Based on Pennock, Zebarth and de Jong (1987) Landform classification and soil "
        "distribution in hummocky terrain, Saskatchewan, Canada. Geoderma 40: 297-315";
    return text;
}

// ---- Strahler confluence rule ----

void checkConfluenceSO(int row, int col, const BorderedGrid& matSM, const BorderedGrid& matMask,
                       float maskValue, const PointerGrid& matrixFlow, ConfluenceState& state) {
    // North-west, north, north-east, west, east, south-west, south, south-east.
    static constexpr int order[8] = {6, 7, 0, 5, 1, 4, 3, 2};
    float values[8];
    float maximum = -99.0f;
    for (int i = 0; i < 8; ++i) {
        const int k = order[i];
        const int c = col + d8::dc[k], r = row + d8::dr[k];
        const bool drainsIn = matrixFlow(c, r) == d8::inflowCode[k] && matMask(c, r) == maskValue;
        values[i] = drainsIn ? matSM(c, r) : 0.0f;
        if (values[i] > maximum) maximum = values[i];
    }
    int equal = 0;
    for (float v : values) equal += v == maximum ? 1 : 0;
    if (static_cast<float>(state.orderLevel) < maximum) {
        state.resultFlag = 0;
        return;
    }
    const float own = matSM(col, row);
    if (equal == 1 && own == 0.0f) {
        state.resultFlag = 1;
        state.resultOrder = maximum;
    } else if (equal > 1 && own <= static_cast<float>(state.orderLevel)) {
        state.resultFlag = 1;
        state.resultOrder = maximum + 1.0;
    } else if (equal > 1) {
        state.resultFlag = 0;
    }
}

}  // namespace kuv
