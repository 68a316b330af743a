/*
 * fuzzyMembership overwrites each interior cell with the grade fuzzyGrade gives it, so the input
 * values are gone afterwards and a second call would grade grades.
 */
#include "analysis/fuzzy_membership.h"

namespace kuv {

namespace {

// 1 / (1 + q²) with q in single precision, the rest in double.
float jShape(float q) {
    const double qd = static_cast<double>(q);
    return static_cast<float>(1.0 / (1.0 + qd * qd));
}

}  // namespace

float fuzzyGrade(float z, FuzzyModel model, float b1, float d1, float b2, float d2) {
    // The comparison is strict, so z = b1 + d1 already has grade 1.
    if (model != FuzzyModel::Upper && z < b1 + d1) {
        // Returning here also keeps the division below from dividing by zero.
        if (d1 == 0.0f) return 0.0f;  // below a crisp b1
        // With b1 = 10 and d1 = 5, z = 10 gives q = -1 and 0.5; z = 5 gives q = -2 and 0.2.
        return jShape((z - b1 - d1) / d1);
    }
    if (model != FuzzyModel::Lower && z > b2 - d2) {
        if (d2 == 0.0f) return 0.0f;  // above a crisp b2
        return jShape((z - b2 + d2) / d2);
    }
    return 1.0f;
}

void fuzzyMembership(BorderedGrid& grid, FuzzyModel model, float b1, float d1, float b2, float d2,
                     bool percentages, const std::function<void(int row, int rows)>& rowDone) {
    const int rows = grid.rows();
    const int cols = grid.cols();
    for (int r = 1; r <= rows; ++r) {
        float* p = grid.rowPtr(r) + 1;
        for (int c = 0; c < cols; ++c) {
            const float g = fuzzyGrade(p[c], model, b1, d1, b2, d2);
            p[c] = percentages ? g * 100.0f : g;
        }
        if (rowDone) rowDone(r, rows);
    }
    grid.setRing(0.0f);
}

}  // namespace kuv
