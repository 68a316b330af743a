// The water-surface scans that visit marked cells, with the tests on a
// cell's 3 × 3 block on SSE2 registers (part of every x86-64 processor):
// taken where speed::useSse2() holds, the same bits as the plain block tests
// of water_surface_rows.h.

#include "conditioning/water_surface_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kuv {

#if defined(__SSE2__)

namespace wsrows {

namespace {

// W and flats of three cells side by side, in lanes 0..2 (lane 3 is 0).
struct ThreeCells {
    __m128 w, f;
};
inline ThreeCells loadThree(const Cell* left) {
    const float* a = &left->w;
    const __m128 u = _mm_loadu_ps(a);
    const __m128 v = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a + 4));
    return {_mm_shuffle_ps(u, v, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm_shuffle_ps(u, v, _MM_SHUFFLE(3, 1, 3, 1))};
}
// The terrain of three cells side by side in lanes 0..2 of the row above
// a cell (i = 0), its own row (1) or the row below (2). Lane 3 of the first
// two is the next cell, at most the first of the next row; the row below
// reads nothing beyond the third, as the last row's ring ends the grid.
inline __m128 loadThreeTerrain(const float* left, int i) {
    if (i < 2) return _mm_loadu_ps(left);
    const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(left));
    return _mm_movelh_ps(lo, _mm_load_ss(left + 2));
}

// The neighbours whose W lies above their terrain and above `level`, from
// the block's rows of W.
inline BlockBits aboveFrom(const Block& b, const __m128 (&rowW)[3], float level) {
    const __m128 l = _mm_set1_ps(level);
    unsigned m[3];
    for (int i = 0; i < 3; ++i) {
        const __m128 z = loadThreeTerrain(b.z + b.left(i), i);
        m[i] = static_cast<unsigned>(
            _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(rowW[i], z), _mm_cmpgt_ps(rowW[i], l))));
    }
    return {m[0] & 7u, m[1] & 5u, m[2] & 7u};
}

struct Sse2Block {
    // cameToRest's pass; the marks it does not use take no instructions.
    static unsigned rising(const Block& b, float level, float unreached) {
        BlockBits unused;
        return cameToRest(b, level, unreached, unused);
    }

    // The marks and the rising neighbours from one pass over the block (its
    // W and terrain loaded once for both).
    static unsigned cameToRest(const Block& b, float level, float unreached, BlockBits& marks) {
        const __m128 l = _mm_set1_ps(level), u = _mm_set1_ps(unreached);
        unsigned m[3], rise[3];
        for (int i = 0; i < 3; ++i) {
            const std::size_t left = b.left(i);
            const __m128 w = loadThree(b.cells + left).w;
            const __m128 z = loadThreeTerrain(b.z + left, i);
            m[i] = static_cast<unsigned>(
                _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(w, z), _mm_cmpgt_ps(w, l))));
            rise[i] = static_cast<unsigned>(
                _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(w, u), _mm_cmpge_ps(z, l))));
        }
        marks = {m[0] & 7u, m[1] & 5u, m[2] & 7u};
        return neighbourBits(rise[0], rise[1], rise[2]);
    }

    static VisitStep visit(const Block& b, float zp, float w, float epsilon) {
        // Rows above, at and below the cell, columns c − 1..c + 1 in lanes
        // 0..2 (the cell itself is lane 1 of the middle row): W, flats and
        // the level W + flats + ε.
        alignas(16) float X[12], F[12], S[12];
        __m128 rowW[3];
        const __m128 e = _mm_set1_ps(epsilon), zv = _mm_set1_ps(zp);
        int dryLanes = 0;
        for (int i = 0; i < 3; ++i) {
            const ThreeCells t = loadThree(b.cells + b.left(i));
            const __m128 level = _mm_add_ps(_mm_add_ps(t.w, t.f), e);
            rowW[i] = t.w;
            _mm_store_ps(X + 4 * i, t.w);
            _mm_store_ps(F + 4 * i, t.f);
            _mm_store_ps(S + 4 * i, level);
            const int lanes = i == 1 ? 5 : 7;
            dryLanes |= (_mm_movemask_ps(_mm_cmpge_ps(zv, level)) & lanes) << (4 * i);
        }
        // The neighbours' W have not changed during the visit.
        if (dryLanes != 0)
            return {true, false, zp, 0.0f, aboveFrom(b, rowW, (zp + 0.0f) + epsilon)};
        // In the order NE, E, SE, S, SW, W, NW, N; the cell takes the
        // flats + ε of the last neighbour that lowers it, ε added once that
        // one is known.
        constexpr int lane[8] = {2, 6, 10, 9, 8, 4, 0, 1};
        float f = 0.0f;
        bool lowered = false;
        for (int k = 0; k < 8; ++k) {
            const bool lower = w > S[lane[k]];
            w = lower ? X[lane[k]] : w;
            f = lower ? F[lane[k]] : f;
            lowered |= lower;
        }
        if (!lowered) return {false, false, w, f, {0, 0, 0}};
        f += epsilon;
        return {false, true, w, f, aboveFrom(b, rowW, (w + f) + epsilon)};
    }
};

}  // namespace

}  // namespace wsrows

void WaterSurfaceScans::scansSse2(const StepHooks* hooks) {
    scans<wsrows::Sse2Block>(hooks);
}

#else

// Never taken without SSE2 (speed::useSse2() is false); the plain copy.
void WaterSurfaceScans::scansSse2(const StepHooks* hooks) {
    scans<wsrows::PlainBlock>(hooks);
}

#endif

}  // namespace kuv
