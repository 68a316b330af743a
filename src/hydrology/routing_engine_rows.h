#pragma once
// The area conversion's row rule, included by its plain copy
// (routing_engine.cpp) and its AVX2 copy (routing_engine_avx2.cpp). The rule
// has internal linkage, so each file keeps its own compilation.

#include "hydrology/routing_engine.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

// The rounded output value of a cell count v already in the output unit; 0
// for a count of 0 or less.
inline float roundedArea(double cells, double v) {
    const float out = static_cast<float>(nearestEven(v * 100.0) / 100.0);
    return cells <= 0.0 ? 0.0f : out;
}

// areaOutputValue over n cells without the logarithm, the choices made
// once: each loop has no call and no branch, so it runs on vectors.
[[gnu::always_inline]] inline void areaOutputRowRule(float* row, int n, AreaOutputType type,
                                                     double g, double g2) {
    switch (type) {
        case AreaOutputType::TotalArea:
            for (int c = 0; c < n; ++c) {
                const double cells = static_cast<double>(row[c]);
                row[c] = roundedArea(cells, cells * g2);
            }
            break;
        case AreaOutputType::SpecificArea:
            for (int c = 0; c < n; ++c) {
                const double cells = static_cast<double>(row[c]);
                row[c] = roundedArea(cells, cells * g2 / g);
            }
            break;
        default:
            for (int c = 0; c < n; ++c) {
                const double cells = static_cast<double>(row[c]);
                row[c] = roundedArea(cells, cells);
            }
            break;
    }
}

}  // namespace

void areaOutputRowAvx2(float* row, int n, AreaOutputType type, double g, double g2);

}  // namespace kuv
