/*
 * Computes shaded relief by estimating each cell's east and south gradients from its eight
 * neighbours, projecting them on the light's direction and squeezing the result into 0 to 1.
 */
#include "terrain/shaded_relief.h"

#include <cmath>
#include <cstddef>

#include "host/host.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "terrain/derivative_files.h"

namespace kuv {

namespace {

struct Light {
    double t, k, norm;  // east and south components of the light, √(t² + k²)
    // Eight cell sizes: the weights 1 + 2 + 1 of a side times the two cells between opposite
    // sides.
    float eightG;

    float brightness(float ne, float e, float se, float s, float sw, float w, float nw,
                     float n) const {
        // With cells of 10, a plane rising 1 per cell eastward gives p = (4 + 4) / 80 = 0.1 and q
        // = 0; at 45° the brightness is about 0.557.
        const float p = ((ne + 2.0f * e + se) - (nw + 2.0f * w + sw)) / eightG;
        const float q = ((sw + 2.0f * s + se) - (nw + 2.0f * n + ne)) / eightG;
        const double rise = (p * t + q * k) / norm;
        return static_cast<float>(0.5 + 0.5 * rise / std::sqrt(0.5 + rise * rise));
    }
};

}  // namespace

BorderedGrid shadedReliefGrid(const BorderedGrid& dem, float cellSize, double sunAltitude) {
    const double t = std::tan(sunAltitude * terrain::kPi / 180.0);
    const double k = 1.0 / std::sqrt(2.0);
    const Light light{t, k, std::sqrt(t * t + k * k), 8.0f * cellSize};
    const std::ptrdiff_t w = dem.width();

    BorderedGrid out = terrain::ringlessGrid(dem.cols(), dem.rows());
    auto edge = [&](const float* z) {
        const float centre = z[0];
        auto at = [&](std::ptrdiff_t offset) {
            const float v = z[offset];
            return v == kRingValue ? centre : v;
        };
        return light.brightness(at(1 - w), at(1), at(1 + w), at(w), at(w - 1), at(-1), at(-1 - w),
                                at(-w));
    };
    // Reads without the ring test, so all eight neighbours must hold data.
    auto interior = [&](const float* z) {
        return light.brightness(z[1 - w], z[1], z[1 + w], z[w], z[w - 1], z[-1], z[-1 - w], z[-w]);
    };
    terrain::cellPass(dem, out, edge, interior);
    return out;
}

}  // namespace kuv
