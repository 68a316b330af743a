#pragma once
// The Rho8 pointer's row rule, included by its plain copy
// (d8_rho8_pointer.cpp) and its AVX2 copy (d8_rho8_pointer_avx2.cpp). The
// function has internal linkage, so each file keeps its own compilation.

#include "raster/neighbours.h"

namespace kuv {

namespace {

// The Rho8 rule for one row of `count` cells: cell j has elevation zc[j],
// its northern and southern rows are zn and zs, its random number rv[j]
// (rv null: 0). Every slope is formed and the steepest chosen by selects,
// so that the loop runs on vectors.
[[gnu::always_inline]] inline void rho8RowRule(const float* __restrict zn,
                                               const float* __restrict zc,
                                               const float* __restrict zs,
                                               const float* __restrict rv, int count, float g,
                                               float* __restrict out) {
    for (int j = 0; j < count; ++j) {
        const float centre = zc[j];
        // Everything in single precision: the diagonal distance (2 - r) cell
        // sizes and every slope.
        const float diagonal = (2.0f - (rv ? rv[j] : 0.0f)) * g;
        const float s[8] = {
            (zn[j + 1] - centre) / diagonal, (zc[j + 1] - centre) / g,
            (zs[j + 1] - centre) / diagonal, (zs[j] - centre) / g,
            (zs[j - 1] - centre) / diagonal, (zc[j - 1] - centre) / g,
            (zn[j - 1] - centre) / diagonal, (zn[j] - centre) / g,
        };
        float lowest = s[0];
        for (int k = 1; k < 8; ++k) lowest = s[k] < lowest ? s[k] : lowest;
        // The last of equally steep neighbours wins.
        float code = 0.0f;
        for (int k = 0; k < 8; ++k) code = s[k] == lowest ? static_cast<float>(d8::code[k]) : code;
        out[j] = lowest < 0.0f ? code : 0.0f;
    }
}

}  // namespace

void rho8RowAvx2(const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
                 const float* __restrict rv, int count, float g, float* __restrict out);

}  // namespace kuv
