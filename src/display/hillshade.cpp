/*
 * Turns an elevation grid into shade bytes 0..100 and remembers which cache files this process has
 * written. computeRawShades passes the slopes of each cell to rawShade and reports the smallest
 * and largest result; stretchShades then needs those two numbers and rewrites the same buffer in
 * place, so the order is fixed. The registry is separate state shared through instance(): it ties
 * a normalised cache path to the contrast and base stamp used, and release() deletes a file only
 * if it has such a record.
 */
#include "display/hillshade.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "display/display_numbers.h"

namespace kuv {

namespace fs = std::filesystem;

double HillshadeConstants::A() {
    // With the shortened pi this is about 0.9999987, not exactly 1, and D() inherits the
    // difference. Each constant is worked out on its first call and then kept.
    static const double a = std::tan(45.0 * 3.14159 / 180.0);
    return a;
}
double HillshadeConstants::B() {
    static const double b = 1.0 / std::pow(2.0, 0.5);
    return b;
}
double HillshadeConstants::D() {
    static const double d = std::pow(A() * A() + B() * B(), 0.5);
    return d;
}
double HillshadeConstants::B2() {
    static const double b2 = B() * B();
    return b2;
}

// Example: p = 1, q = 0 gives s = 0.8165, ratio = 0.8165 / sqrt(0.5 + 0.6667) = 0.756, and 100 *
// (0.5 + 0.378) = 87.8, so the shade is 88.
int rawShade(float p, float q) {
    const double A = HillshadeConstants::A(), B = HillshadeConstants::B();
    const double D = HillshadeConstants::D(), B2 = HillshadeConstants::B2();
    double s = (A * static_cast<double>(p) + B * static_cast<double>(q)) / D;
    double ratio;
    // An undefined slope, such as 0/0 or one from a NaN elevation, takes the neutral shade 50. An
    // infinite s would make the formula inf/inf, so its limits are used instead: 100 or 0.
    if (std::isnan(s)) {
        ratio = 0.0;
    } else if (std::isinf(s)) {
        ratio = s > 0 ? 1.0 : -1.0;
    } else {
        ratio = s / std::sqrt(B2 + s * s);
    }
    double raw = std::nearbyint(100.0 * (0.5 + 0.5 * ratio));
    return static_cast<int>(std::clamp(raw, 0.0, 100.0));
}

void computeRawShades(const float* z, int cols, int rows, float gridRes, std::uint8_t* shades,
                      int& minRaw, int& maxRaw,
                      const std::function<void(float)>& afterInteriorRow) {
    // These start values lie outside 0..100, so the first shade replaces both. For an empty grid
    // they stay as they are, and max < min then makes stretchShades do nothing.
    minRaw = 999;
    maxRaw = -1;
    if (cols <= 0 || rows <= 0) return;
    // Each side of the 3 × 3 window has weights 1 + 2 + 1 = 4 and the sides lie two cells apart,
    // hence 8 cell sizes.
    const float denom = 8.0f * gridRes;
    const std::size_t w = static_cast<std::size_t>(cols);
    auto note = [&](std::size_t cell, int raw) {
        shades[cell] = static_cast<std::uint8_t>(raw);
        if (raw > maxRaw) maxRaw = raw;
        if (raw < minRaw) minRaw = raw;
    };
    // A cell with neighbours outside the grid: those take the centre value.
    auto edgeCell = [&](int i, int j) {
        // Standing in the centre value flattens the slope at the border. On a plane rising 1 per
        // cell eastwards with gridRes 1, an interior cell has p = 8/8 = 1, but a west edge cell
        // has p = 4/8 = 0.5.
        const float C = z[static_cast<std::size_t>(j) * w + static_cast<std::size_t>(i)];
        auto at = [&](int c, int r) {
            if (c < 0 || c >= cols || r < 0 || r >= rows) return C;
            return z[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)];
        };
        float NW = at(i - 1, j - 1), N = at(i, j - 1), NE = at(i + 1, j - 1);
        float W = at(i - 1, j), E = at(i + 1, j);
        float SW = at(i - 1, j + 1), S = at(i, j + 1), SE = at(i + 1, j + 1);
        float p = ((NE + 2.0f * E + SE) - (NW + 2.0f * W + SW)) / denom;
        float q = ((SW + 2.0f * S + SE) - (NW + 2.0f * N + NE)) / denom;
        note(static_cast<std::size_t>(j) * w + static_cast<std::size_t>(i), rawShade(p, q));
    };
    // Corners, then the side columns, then the top and bottom rows.
    edgeCell(0, 0);
    // In a grid one row or one column wide some of these calls hit the same cell twice. That does
    // no harm, as the result depends on z alone.
    edgeCell(0, rows - 1);
    edgeCell(cols - 1, 0);
    edgeCell(cols - 1, rows - 1);
    for (int j = 1; j <= rows - 2; ++j) {
        edgeCell(0, j);
        edgeCell(cols - 1, j);
    }
    for (int i = 1; i <= cols - 2; ++i) {
        edgeCell(i, 0);
        edgeCell(i, rows - 1);
    }
    // The interior, row by row.
    for (int j = 1; j <= rows - 2; ++j) {
        // All eight neighbours exist here, so the bounds tests of edgeCell are left out. The slope
        // formulas must stay the same as there, or a seam would show along the border.
        const float* up = z + static_cast<std::size_t>(j - 1) * w;
        const float* mid = up + w;
        const float* down = mid + w;
        std::uint8_t* out = shades + static_cast<std::size_t>(j) * w;
        for (int i = 1; i <= cols - 2; ++i) {
            float NW = up[i - 1], N = up[i], NE = up[i + 1];
            float W = mid[i - 1], E = mid[i + 1];
            float SW = down[i - 1], S = down[i], SE = down[i + 1];
            float p = ((NE + 2.0f * E + SE) - (NW + 2.0f * W + SW)) / denom;
            float q = ((SW + 2.0f * S + SE) - (NW + 2.0f * N + NE)) / denom;
            int raw = rawShade(p, q);
            out[i] = static_cast<std::uint8_t>(raw);
            if (raw > maxRaw) maxRaw = raw;
            if (raw < minRaw) minRaw = raw;
        }
        // The last interior row, j = rows - 2, reports exactly 1. With fewer than three rows there
        // is no call at all.
        if (afterInteriorRow)
            afterInteriorRow(static_cast<float>(j + 1) / static_cast<float>(rows - 1));
    }
}

void stretchShades(std::uint8_t* shades, std::size_t count, int contrast, int minRaw, int maxRaw) {
    // Besides a uniform grid, this catches the start values of an empty one and keeps the division
    // by range from being by zero.
    if (maxRaw <= minRaw) return;
    // The stretch depends only on the raw shade: one table for 0..100.
    std::uint8_t table[256];
    // Example: contrast 30 with raw shades 40..80 gives low 20 and span 80, so 40 becomes 20, 60
    // becomes 60 and 80 becomes 100. The largest raw shade ends at 100 whatever the contrast.
    const float low = static_cast<float>(50 - contrast);
    const float span = static_cast<float>(contrast + 50);
    const float range = static_cast<float>(maxRaw - minRaw);
    // Filling all 256 entries keeps the lookup in bounds for any byte; the clamp takes care of
    // values outside minRaw..maxRaw.
    for (int v = 0; v < 256; ++v) {
        float t = low + span * static_cast<float>(v - minRaw) / range;
        table[v] = static_cast<std::uint8_t>(display::roundClamp(display::roundEven(t), 0, 100));
    }
    for (std::size_t k = 0; k < count; ++k) shades[k] = table[shades[k]];
}

int contrastFromText(const std::string& text) {
    auto v = display::parseDisplayNumber(text);
    if (!v) return 30;
    // Values above 50 pass through. At 60, low in stretchShades is -10 and the darkest shades are
    // clamped to 0.
    return display::roundClamp(*v, 0, 255);
}

HillshadeCacheRegistry& HillshadeCacheRegistry::instance() {
    static HillshadeCacheRegistry registry;
    return registry;
}

// Works on the text alone, without the disk, so "a/./b" and "a/b" share a key even if no such file
// exists. Links are not followed, and a relative and an absolute path to one file remain two keys.
static std::string cacheKey(const fs::path& p) {
    return p.lexically_normal().string();
}

// Replacing in place keeps one record per key, which release() relies on when it erases a single
// entry.
void HillshadeCacheRegistry::recordWrite(const fs::path& cache, const Record& r) {
    std::string key = cacheKey(cache);
    for (auto& [k, rec] : records_)
        if (k == key) {
            rec = r;
            return;
        }
    records_.emplace_back(key, r);
}

// The pointer leads into the vector, so use it before the next recordWrite, release or clear.
const HillshadeCacheRegistry::Record* HillshadeCacheRegistry::find(const fs::path& cache) const {
    std::string key = cacheKey(cache);
    for (const auto& [k, rec] : records_)
        if (k == key) return &rec;
    return nullptr;
}

bool HillshadeCacheRegistry::release(const fs::path& cache) {
    std::string key = cacheKey(cache);
    auto it = std::find_if(records_.begin(), records_.end(),
                           [&](const auto& e) { return e.first == key; });
    if (it == records_.end()) return false;
    // The record goes first, so the cache is forgotten even if the removal fails. With the error
    // code the removal reports failure as false instead of throwing.
    records_.erase(it);
    std::error_code ec;
    return fs::remove(cache, ec);
}

}  // namespace kuv
